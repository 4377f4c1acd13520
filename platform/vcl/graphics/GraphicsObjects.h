// The class library's font, pen and brush: plain value holders with a change event. A canvas
// picks up their changes before its next drawing call (each change bumps Revision()).
#pragma once

#include "platform/vcl/graphics/Gdi.h"

#include <functional>
#include <string>

class TGraphicsObject;
// Events carry the sender first; the sender here is the changed object.
using TGraphicsNotifyEvent = std::function<void(TGraphicsObject* sender)>;

class TGraphicsObject {
public:
    virtual ~TGraphicsObject() = default;
    TGraphicsNotifyEvent OnChange;
    // Counts changes; a canvas compares it with the value it last applied.
    unsigned Revision() const { return revision_; }

protected:
    void Changed();
    // Stores a new value and reports the change; an equal value changes nothing.
    template <typename T, typename V> void Update(T& field, const V& value) {
        if (field == value)
            return;
        field = value;
        Changed();
    }

private:
    unsigned revision_ = 1;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles (the class library's Set<TFontStyle>).
class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle s : styles)
            bits_ |= Bit(s);
    }
    constexpr bool Contains(TFontStyle s) const { return (bits_ & Bit(s)) != 0; }
    constexpr TFontStyles& operator<<(TFontStyle s) {
        bits_ |= Bit(s);
        return *this;
    }
    constexpr TFontStyles& operator>>(TFontStyle s) {
        bits_ &= ~Bit(s);
        return *this;
    }
    constexpr TFontStyles operator+(const TFontStyles& o) const {
        return FromBits(bits_ | o.bits_);
    }
    constexpr TFontStyles operator-(const TFontStyles& o) const {
        return FromBits(bits_ & ~o.bits_);
    }
    constexpr TFontStyles operator*(const TFontStyles& o) const {
        return FromBits(bits_ & o.bits_);
    }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr unsigned Bits() const { return bits_; }
    static constexpr TFontStyles FromBits(unsigned b) {
        TFontStyles s;
        s.bits_ = b & 0xF;
        return s;
    }
    friend constexpr bool operator==(const TFontStyles& a, const TFontStyles& b) {
        return a.bits_ == b.bits_;
    }

private:
    static constexpr unsigned Bit(TFontStyle s) { return 1u << static_cast<unsigned>(s); }
    unsigned bits_ = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TFontQuality {
    fqDefault,
    fqDraft,
    fqProof,
    fqNonAntialiased,
    fqAntialiased,
    fqClearType,
    fqClearTypeNatural
};
using TFontCharset = BYTE;

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    void Assign(const TFont* source);
    void Assign(const TFont& source) { Assign(&source); }

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    // Points at PixelsPerInch; Height is pixels (negative: character height, the usual form).
    int Size() const;
    void SetSize(int points);
    int Height() const { return height_; }
    void SetHeight(int pixels);
    int PixelsPerInch() const { return ppi_; }
    void SetPixelsPerInch(int ppi);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s);
    TFontCharset Charset() const { return charset_; }
    void SetCharset(TFontCharset c);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch p);
    TFontQuality Quality() const { return quality_; }
    void SetQuality(TFontQuality q);
    int Orientation() const { return orientation_; }
    void SetOrientation(int tenthsOfDegree);

    // A font handle for these settings, owned by the font (valid until the next change).
    HFONT Handle();
    // Takes the settings of a font handle (the handle stays the caller's).
    void SetHandle(HFONT font);
    LOGFONTA ToLogFont() const;
    QFont ToQFont() const;

private:
    std::string name_ = "Tahoma";
    int height_ = -11;
    int ppi_ = 96;
    TColor color_ = clWindowText;
    TFontStyles style_;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
    TFontQuality quality_ = fqDefault;
    int orientation_ = 0;
    HFONT handle_ = nullptr;
    unsigned handleRevision_ = 0;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    ~TPen() override;
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    void Assign(const TPen* source);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    int Width() const { return width_; }
    void SetWidth(int w);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle s);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode m);
    // The matching GDI raster mode (R2_xxx).
    int Rop2() const;
    HPEN Handle();
    LOGPEN ToLogPen() const;

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
    HPEN handle_ = nullptr;
    unsigned handleRevision_ = 0;
};

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    void Assign(const TBrush* source);
    TColor Color() const { return color_; }
    // A colour on a clear brush makes it solid, as in the class library.
    void SetColor(TColor c);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle s);
    HBRUSH Handle();
    LOGBRUSH ToLogBrush() const;

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    HBRUSH handle_ = nullptr;
    unsigned handleRevision_ = 0;
};

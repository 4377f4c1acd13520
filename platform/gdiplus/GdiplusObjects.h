// The GDI+ drawing objects over Qt: brushes, pens, paths, regions, fonts, string formats,
// images and image attributes. Failures are kept as each object's last status.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>

#include <memory>
#include <string>
#include <vector>

class TGraphic;
class TBitmap;

namespace Gdiplus {

// Image has to be declared here because TextureBrush takes a pointer to it long before the class
// is defined below; Graphics stays a pointer throughout this header.
class Graphics;
class Image;

// Abstract paint source. Pens and text drawing do not look at the concrete type: they ask for
// ToQBrush and go on with the Qt value, so a new kind of brush has to supply Clone, GetType and
// ToQBrush and nothing else.
class Brush {
public:
    virtual ~Brush() = default;
    // The overrides in this header return a new heap object of their own type, so a caller holding
    // only a Brush pointer can copy it without knowing the class. The caller owns the result and
    // deletes it through the virtual destructor.
    virtual Brush* Clone() const = 0;
    virtual BrushType GetType() const = 0;
    Status GetLastStatus() const { return lastStatus_; }
    // The brush in the coordinates it was made for.
    virtual QBrush ToQBrush() const = 0;

protected:
    // Mutable so that const methods such as ToQBrush or GetColor are able to record a failure.
    mutable Status lastStatus_ = Ok;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& color) : color_(color) {}
    // Builds the copy from the colour alone, so its last status starts at Ok. The gradient and
    // texture brushes clone through their copy constructors and carry the status over.
    Brush* Clone() const override { return new SolidBrush(color_); }
    BrushType GetType() const override { return BrushTypeSolidColor; }
    Status GetColor(Color* c) const;
    Status SetColor(const Color& c) {
        color_ = c;
        return Ok;
    }
    QBrush ToQBrush() const override;

private:
    Color color_;
};

class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2);
    LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2);
    LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2,
                        LinearGradientMode mode);
    LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2,
                        LinearGradientMode mode);
    // A floating-point fourth argument selects the angle overloads, while a LinearGradientMode
    // value matches the mode overloads exactly. The type of that argument alone decides between
    // the two meanings.
    LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, REAL angle,
                        BOOL isAngleScalable = FALSE);
    Brush* Clone() const override { return new LinearGradientBrush(*this); }
    BrushType GetType() const override { return BrushTypeLinearGradient; }
    Status SetLinearColors(const Color& c1, const Color& c2);
    Status GetLinearColors(Color* colors) const;
    Status SetWrapMode(WrapMode mode) {
        wrap_ = mode;
        return Ok;
    }
    WrapMode GetWrapMode() const { return wrap_; }
    // Relative positions (0..1) and factors of the second colour.
    Status SetBlend(const REAL* factors, const REAL* positions, INT count);
    Status SetInterpolationColors(const Color* colors, const REAL* positions, INT count);
    Status GetRectangle(RectF* rect) const;
    QBrush ToQBrush() const override;

private:
    // Private, so code outside cannot copy a brush by value into a new one; Clone is a member and
    // can still use it. The member-by-member copy gives the clone its own list of stops.
    LinearGradientBrush(const LinearGradientBrush&) = default;
    PointF p1_, p2_;
    Color c1_, c2_;
    RectF rect_;
    WrapMode wrap_ = WrapModeTile;
    // Each entry is a position followed by its colour. This list can hold more than the two end
    // colours kept in c1_ and c2_.
    std::vector<std::pair<REAL, Color>> stops_;
};

// Holds the picture as a QImage value and keeps no pointer to the Image it was made from, so the
// brush does not depend on that object staying alive.
class TextureBrush : public Brush {
public:
    TextureBrush(Image* image, WrapMode mode = WrapModeTile);
    Brush* Clone() const override { return new TextureBrush(*this); }
    BrushType GetType() const override { return BrushTypeTextureFill; }
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    QBrush ToQBrush() const override;

private:
    TextureBrush(const TextureBrush&) = default;
    QImage image_;
    QTransform transform_;
};

// Collects stroke settings and turns them into a QPen on request. The inline setters store the
// value as given and return Ok without checking its range, so whatever they accept reaches ToQPen
// unchanged.
class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f);
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen* Clone() const { return new Pen(*this); }
    Status SetColor(const Color& c);
    Status GetColor(Color* c) const;
    Status SetWidth(REAL w) {
        width_ = w;
        return Ok;
    }
    REAL GetWidth() const { return width_; }
    Status SetBrush(const Brush* brush);
    Status SetDashStyle(DashStyle s) {
        dash_ = s;
        return Ok;
    }
    DashStyle GetDashStyle() const { return dash_; }
    Status SetLineJoin(LineJoin j) {
        join_ = j;
        return Ok;
    }
    Status SetStartCap(LineCap c) {
        startCap_ = c;
        return Ok;
    }
    Status SetEndCap(LineCap c) {
        endCap_ = c;
        return Ok;
    }
    // Sets both ends in one call, with the same effect as SetStartCap followed by SetEndCap. The
    // dash cap is discarded: no field holds it.
    Status SetLineCap(LineCap start, LineCap end, INT dashCap) {
        startCap_ = start;
        endCap_ = end;
        (void)dashCap;
        return Ok;
    }
    Status SetAlignment(PenAlignment a) {
        alignment_ = a;
        return Ok;
    }
    PenAlignment GetAlignment() const { return alignment_; }
    // A pen has no status field and this result is constant, so a caller who cares about a failure
    // must look at what the individual call returned.
    Status GetLastStatus() const { return Ok; }
    QPen ToQPen() const;

private:
    Pen(const Pen&) = default;
    // A Qt value, not a pointer to the Brush the pen was given, so the pen does not own or refer
    // to that object. It can hold a gradient or a texture as well as a plain colour.
    QBrush brush_;
    Color color_;
    REAL width_;
    DashStyle dash_ = DashStyleSolid;
    LineJoin join_ = LineJoinMiter;
    LineCap startCap_ = LineCapFlat;
    LineCap endCap_ = LineCapFlat;
    PenAlignment alignment_ = PenAlignmentCenter;
};

// Builds a figure step by step in a QPainterPath. The integer, point and rectangle overloads
// defined here only convert their arguments and pass them to the REAL or RectF version, so
// behaviour is changed in one place for the whole group.
class GraphicsPath {
public:
    explicit GraphicsPath(FillMode mode = FillModeAlternate);
    GraphicsPath* Clone() const { return new GraphicsPath(*this); }
    Status Reset();
    Status SetFillMode(FillMode mode);
    FillMode GetFillMode() const { return mode_; }
    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
    // The casts are what selects the REAL overload. Passing the integers on unchanged would match
    // this same function again and recurse without end.
    Status AddLine(INT x1, INT y1, INT x2, INT y2) {
        return AddLine(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2),
                       static_cast<REAL>(y2));
    }
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);
    Status AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle);
    Status AddArc(const RectF& r, REAL startAngle, REAL sweepAngle) {
        return AddArc(r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
    }
    // The casts lead to the REAL overload, as in AddLine. A call with integer bounds and integer
    // angles also lands here, since the first four arguments match exactly and the angles convert
    // alike in both overloads.
    Status AddArc(INT x, INT y, INT w, INT h, REAL startAngle, REAL sweepAngle) {
        return AddArc(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w),
                      static_cast<REAL>(h), startAngle, sweepAngle);
    }
    Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
        return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
    }
    Status AddBeziers(const PointF* points, INT count);
    Status AddCurve(const PointF* points, INT count, REAL tension = 0.5f);
    Status AddRectangle(const RectF& r);
    Status AddRectangle(const Rect& r) { return AddRectangle(RectF(r)); }
    Status AddRectangles(const RectF* rects, INT count);
    Status AddEllipse(REAL x, REAL y, REAL w, REAL h);
    Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
    Status AddEllipse(const Rect& r) { return AddEllipse(RectF(r)); }
    Status AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle);
    Status AddPie(const RectF& r, REAL startAngle, REAL sweepAngle) {
        return AddPie(r.X, r.Y, r.Width, r.Height, startAngle, sweepAngle);
    }
    Status AddPolygon(const PointF* points, INT count);
    Status AddPolygon(const Point* points, INT count);
    Status AddPath(const GraphicsPath* path, BOOL connect);
    Status Transform(const Matrix* matrix);
    // Both optional pointers default to null, which asks for the bounds with no matrix and no pen
    // given.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetLastPoint(PointF* p) const;
    INT GetPointCount() const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const {
        return IsVisible(p.X, p.Y, g);
    }
    Status GetLastStatus() const { return Ok; }

    // A rounded rectangle (radii as for QPainterPath::addRoundedRect).
    Status AddRoundRect(const RectF& r, REAL radiusX, REAL radiusY);

    // Returned by value: changing the result leaves this path as it was.
    QPainterPath ToQPath() const;

private:
    void Connect(const QPointF& p);
    QPainterPath path_;
    // Has no initial value here, unlike open_, so the constructor must set it.
    FillMode mode_;
    bool open_ = false; // the current figure takes further segments
};

// An area held as a QPainterPath plus a flag for the unbounded case, which a path cannot express.
// Code that reads Path() has to ask Infinite() first, or it would take an infinite region for
// whatever the path happens to hold.
class Region {
public:
    Region(); // infinite
    explicit Region(const RectF& r);
    explicit Region(const Rect& r);
    explicit Region(const GraphicsPath* path);
    explicit Region(HRGN hrgn);
    Region* Clone() const { return new Region(*this); }
    Status MakeInfinite();
    Status MakeEmpty();
    Status Intersect(const RectF& r);
    Status Intersect(const Rect& r) { return Intersect(RectF(r)); }
    Status Intersect(const Region* r);
    Status Intersect(const GraphicsPath* p);
    Status Union(const RectF& r);
    Status Union(const Rect& r) { return Union(RectF(r)); }
    Status Union(const Region* r);
    Status Union(const GraphicsPath* p);
    Status Xor(const RectF& r);
    Status Xor(const Region* r);
    Status Exclude(const RectF& r);
    Status Exclude(const Rect& r) { return Exclude(RectF(r)); }
    Status Exclude(const Region* r);
    Status Exclude(const GraphicsPath* p);
    Status Complement(const Region* r);
    Status Translate(REAL dx, REAL dy);
    Status Translate(INT dx, INT dy) {
        return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy));
    }
    Status Transform(const Matrix* m);
    BOOL IsEmpty(const Graphics* g = nullptr) const;
    BOOL IsInfinite(const Graphics* g = nullptr) const;
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& p, const Graphics* g = nullptr) const {
        return IsVisible(p.X, p.Y, g);
    }
    BOOL IsVisible(const RectF& r, const Graphics* g = nullptr) const;
    Status GetBounds(RectF* r, const Graphics* g = nullptr) const;
    Status GetBounds(Rect* r, const Graphics* g = nullptr) const;
    HRGN GetHRGN(const Graphics* g) const;
    BOOL Equals(const Region* r, const Graphics* g = nullptr) const;
    Status GetLastStatus() const { return Ok; }

    bool Infinite() const { return infinite_; }
    const QPainterPath& Path() const { return path_; }
    // Starts from a Qt path directly, with no GraphicsPath in between.
    // Graphics::MeasureCharacterRanges makes its result regions this way.
    static Region FromPath(const QPainterPath& path);

private:
    // The other operand comes as a path and a flag for the same reason the region itself is stored
    // so: the path alone could not say that the operand is unbounded.
    void Combine(const QPainterPath& other, bool otherInfinite, CombineMode mode);
    QPainterPath path_;
    // Starts true, so a constructor for a bounded shape has to clear it.
    bool infinite_ = true;
};

// A family name with the status of finding it. Availability is read from that status, and the
// style passed to IsStyleAvailable makes no difference: a family that is available is so in each
// style.
class FontFamily {
public:
    FontFamily();
    explicit FontFamily(const WCHAR* name, const void* fontCollection = nullptr);
    FontFamily* Clone() const { return new FontFamily(*this); }
    // The array bound in the parameter is not enforced, because the parameter is really a pointer.
    // The caller must provide room for LF_FACESIZE characters.
    Status GetFamilyName(WCHAR name[LF_FACESIZE], LANGID language = 0) const;
    BOOL IsAvailable() const { return status_ == Ok; }
    BOOL IsStyleAvailable(INT) const { return IsAvailable(); }
    // Design units of the family, 2048 to the em.
    UINT16 GetEmHeight(INT style) const;
    UINT16 GetCellAscent(INT style) const;
    UINT16 GetCellDescent(INT style) const;
    UINT16 GetLineSpacing(INT style) const;
    Status GetLastStatus() const { return status_; }
    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    const QString& Name() const { return family_; }

private:
    QString family_;
    Status status_ = Ok;
};

// Keeps the family, the style and the size in the unit it was given, and becomes a Qt font only
// when a resolution is known. The same Font can therefore serve devices of different resolution,
// as text layout does by passing the vertical resolution of its Graphics.
class Font {
public:
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const void* fontCollection = nullptr);
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular,
         Unit unit = UnitPoint);
    explicit Font(HDC dc);
    Font(HDC dc, HFONT font);
    Font(HDC dc, const LOGFONTA* logfont);
    Font* Clone() const { return new Font(*this); }
    // The number means nothing without GetUnit: 12 in points is 12/72 inch, which is 16 pixels at
    // 96 pixels per inch, while 12 in pixels is just 12.
    REAL GetSize() const { return size_; }
    INT GetStyle() const { return style_; }
    Unit GetUnit() const { return unit_; }
    REAL GetHeight(const Graphics* g) const;
    REAL GetHeight(REAL dpi) const;
    Status GetFamily(FontFamily* family) const;
    BOOL IsAvailable() const { return TRUE; }
    Status GetLogFontA(const Graphics* g, LOGFONTA* out) const;
    Status GetLastStatus() const { return status_; }

    // The Qt font at a device resolution (pixels per inch).
    QFont ToQFont(double dpi) const;
    // The em size in pixels at a resolution.
    double PixelSize(double dpi) const;

private:
    Font(const Font&) = default;
    void FromLogFont(const LOGFONTA& lf);
    QString family_;
    REAL size_ = 0;
    INT style_ = FontStyleRegular;
    Unit unit_ = UnitPoint;
    Status status_ = Ok;
};

// A plain record of text settings. Layout reads the flags, both alignments, the trimming and the
// hotkey mode, while the character ranges matter only to MeasureCharacterRanges. The setters
// defined here check nothing and return Ok.
class StringFormat {
public:
    explicit StringFormat(INT flags = 0, LANGID language = 0);
    // Also serves Clone, which passes its own pointer. As the constructor is not explicit, a
    // StringFormat pointer converts wherever a StringFormat value is expected.
    StringFormat(const StringFormat* format);
    StringFormat* Clone() const { return new StringFormat(this); }
    Status SetFormatFlags(INT flags) {
        flags_ = flags;
        return Ok;
    }
    INT GetFormatFlags() const { return flags_; }
    Status SetAlignment(StringAlignment a) {
        align_ = a;
        return Ok;
    }
    StringAlignment GetAlignment() const { return align_; }
    Status SetLineAlignment(StringAlignment a) {
        lineAlign_ = a;
        return Ok;
    }
    StringAlignment GetLineAlignment() const { return lineAlign_; }
    Status SetTrimming(StringTrimming t) {
        trimming_ = t;
        return Ok;
    }
    StringTrimming GetTrimming() const { return trimming_; }
    Status SetHotkeyPrefix(HotkeyPrefix p) {
        hotkey_ = p;
        return Ok;
    }
    HotkeyPrefix GetHotkeyPrefix() const { return hotkey_; }
    Status SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges);
    // Use this to size the region array for Graphics::MeasureCharacterRanges, which refuses a
    // count smaller than the number of ranges.
    INT GetMeasurableCharacterRangeCount() const { return static_cast<INT>(ranges_.size()); }
    const std::vector<CharacterRange>& Ranges() const { return ranges_; }
    Status GetLastStatus() const { return Ok; }

    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

private:
    INT flags_ = 0;
    StringAlignment align_ = StringAlignmentNear;
    StringAlignment lineAlign_ = StringAlignmentNear;
    // With this default an overlong last line gets no ellipsis; Layout adds one only for the three
    // ellipsis settings.
    StringTrimming trimming_ = StringTrimmingCharacter;
    // With this default Layout leaves prefix characters in the text; any other value makes it
    // strip them before lines are broken.
    HotkeyPrefix hotkey_ = HotkeyPrefixNone;
    std::vector<CharacterRange> ranges_;
};

// Two independent adjustments, a colour matrix and a colour key, each with a flag telling whether
// it is set. There is one of each for the whole object, not one for each ColorAdjustType.
class ImageAttributes {
public:
    ImageAttributes() = default;
    ImageAttributes* Clone() const { return new ImageAttributes(*this); }
    Status SetColorMatrix(const ColorMatrix* matrix,
                          ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    // Pixels whose channels all lie between the two colours become transparent.
    Status SetColorKey(const Color& low, const Color& high,
                       ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetWrapMode(WrapMode mode, const Color& color = Color(), BOOL clamp = FALSE);
    Status GetLastStatus() const { return Ok; }

    // Applies the attributes to premultiplied pixels.
    QImage Apply(const QImage& premultiplied) const;
    // Tells a caller that neither adjustment is set, so Apply has nothing to change. The wrap mode
    // plays no part in the answer.
    bool IsIdentity() const { return !hasMatrix_ && !hasKey_; }

private:
    bool hasMatrix_ = false;
    // Has a meaning only while hasMatrix_ is true; the same holds for the key colours and hasKey_.
    ColorMatrix matrix_{};
    bool hasKey_ = false;
    Color keyLow_, keyHigh_;
};

// Owns decoded pixels and knows which Graphics objects draw on them. Those two facts belong
// together: replacing or rewriting the pixels while a painter is open on them would leave that
// painter working on the wrong buffer.
class Image {
public:
    explicit Image(const WCHAR* fileName, BOOL useEmbeddedColorManagement = FALSE);
    virtual ~Image();
    static Image* FromFile(const WCHAR* fileName, BOOL useEmbeddedColorManagement = FALSE);
    virtual Image* Clone() const;
    // A picture that could not be loaded has a null QImage, for which the width and height are 0
    // and GetType gives ImageTypeUnknown.
    UINT GetWidth() const { return static_cast<UINT>(image_.width()); }
    UINT GetHeight() const { return static_cast<UINT>(image_.height()); }
    // Fixed for both directions, whatever the picture file says. Bitmap::SetResolution accepts
    // values but does not alter this.
    REAL GetHorizontalResolution() const { return 96; }
    REAL GetVerticalResolution() const { return 96; }
    PixelFormat GetPixelFormat() const { return pixelFormat_; }
    ImageType GetType() const { return image_.isNull() ? ImageTypeUnknown : ImageTypeBitmap; }
    Status GetBounds(RectF* rect, Unit* unit) const;
    Status RotateFlip(RotateFlipType type);
    // Writes in the format named ("png", "jpeg", "bmp", ...).
    Status Save(const WCHAR* fileName, const char* format, int quality = -1) const;
    Status GetLastStatus() const { return lastStatus_; }

    // Pixels, premultiplied 32-bit; a Graphics on the image paints here. Writers call
    // EndPainters first, so no open painter keeps drawing into a stale buffer.
    QImage& Pixels() { return image_; }
    // Readers should hold the image as const: access through a const QImage does not detach shared
    // pixel data, while writable access may copy it.
    const QImage& Pixels() const { return image_; }
    void EndPainters();

protected:
    // For derived classes, which fill in the pixels themselves.
    Image() = default;
    void LoadBytes(const QByteArray& bytes);
    // Lets a Graphics reach the protected users_ list, for which there is no public access.
    friend class Graphics;
    // Raw pointers without ownership, so an entry must not outlive the Graphics it names.
    std::vector<Graphics*> users_; // Graphics objects made on this image
    QImage image_;                 // Format_ARGB32_Premultiplied
    PixelFormat pixelFormat_ = PixelFormat32bppARGB;
    mutable Status lastStatus_ = Ok;
};

class Bitmap : public Image {
public:
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    explicit Bitmap(const WCHAR* fileName, BOOL useEmbeddedColorManagement = FALSE);
    // GDI bitmaps carry no alpha here: the pixels come out opaque.
    Bitmap(HBITMAP hbm, HPALETTE palette);
    // A copy of the pixels of a picture of the class library (alpha kept where it has one).
    explicit Bitmap(const TGraphic* graphic);
    // Encoded picture bytes (PNG, JPEG, BMP, GIF, TIFF, ...).
    Bitmap(const void* data, size_t size);
    explicit Bitmap(const QImage& image);

    static Bitmap* FromFile(const WCHAR* fileName, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE palette);
    static Bitmap* FromBytes(const void* data, size_t size) { return new Bitmap(data, size); }
    // Reads a COM-shaped stream (Read(void*, ULONG, ULONG*)) from its start to its end.
    template <class S> static Bitmap* FromStream(S* stream, BOOL = FALSE) {
        std::vector<uint8_t> bytes;
        if (stream) {
            // Checked at compile time: a stream type without a matching Seek still works, and is
            // read from where it stands.
            if constexpr (requires(S * s) { s->Seek({}, 0u, nullptr); })
                stream->Seek({}, 0u, nullptr);
            uint8_t chunk[65536];
            for (;;) {
                // Reset before each Read, so a call that fails without setting the count ends the
                // loop. Short reads are fine because only a count of 0 stops it: 150000 bytes may
                // arrive as 65536, 65536 and 18928, followed by 0.
                ULONG got = 0;
                stream->Read(chunk, static_cast<ULONG>(sizeof chunk), &got);
                if (got == 0)
                    break;
                bytes.insert(bytes.end(), chunk, chunk + got);
            }
        }
        return new Bitmap(bytes.data(), bytes.size());
    }

    // Returns an Image pointer, so a caller who needs the Bitmap interface must cast, or use the
    // overloads with a rectangle, which return a Bitmap.
    Image* Clone() const override;
    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT w, INT h, PixelFormat format) const {
        return Clone(Rect(x, y, w, h), format);
    }
    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    // 32bppARGB (straight), 32bppPARGB, 32bppRGB or 24bppRGB rows, top-down; writes go back on
    // UnlockBits when the mode includes ImageLockModeWrite.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    // A new GDI bitmap of the pixels laid over the background colour.
    Status GetHBITMAP(const Color& background, HBITMAP* out) const;
    Status SetResolution(REAL, REAL) { return Ok; }

private:
    // What UnlockBits needs to finish the work of LockBits: the area, the access flags, the format
    // asked for and the rows. The rows have their own buffer because the requested format can
    // differ from the stored premultiplied one.
    struct Lock {
        Rect rect;
        UINT flags = 0;
        PixelFormat format = 0;
        std::vector<uint8_t> buffer;
    };
    // There is room for one lock at a time. The unique_ptr also makes Bitmap impossible to copy by
    // default, so copies have to be made explicitly through Clone.
    std::unique_ptr<Lock> lock_;
};

} // namespace Gdiplus

// TGraphic, the base of every picture, and TBitmap, a 32-bit bitmap over a QImage.
//
// Streams: the class library's TStream lives in platform/vcl, above this layer, so pictures read
// and write byte buffers (LoadFromBytes / SaveToBytes, the virtuals a picture class overrides);
// LoadFromStream and SaveToStream are templates over any stream with Read(void*, int) and
// Write(const void*, int), such as TStream, that go through them.
#pragma once

#include "platform/vcl/graphics/Canvas.h"

#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Errors of the picture classes (the class library's EInvalidGraphic family).
class EGraphicsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EInvalidGraphic : public EGraphicsError {
public:
    using EGraphicsError::EGraphicsError;
};
class EInvalidGraphicOperation : public EGraphicsError {
public:
    using EGraphicsError::EGraphicsError;
};

// The whole of a picture file; EInvalidGraphic when it cannot be opened.
std::vector<uint8_t> ReadGraphicFile(const std::string& fileName);

class TGraphic;
using TGraphicNotifyEvent = std::function<void(TGraphic* sender)>;

class TGraphic {
public:
    TGraphic() = default;
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    // Draws the picture stretched into the rectangle of the canvas.
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    // Draws blended with a constant opacity (0..255).
    virtual void DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE opacity);
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int w);
    virtual void SetHeight(int h);
    virtual void SetSize(int w, int h);
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool t);
    // Copies another picture; pictures of other kinds go through their pixels.
    virtual void Assign(const TGraphic* source);
    // Raises EInvalidGraphic for data the class cannot read; the picture is then unchanged.
    virtual void LoadFromBytes(const void* data, size_t size) = 0;
    virtual std::vector<uint8_t> SaveToBytes() const = 0;
    // The pixels as a top-down 32-bit image (ARGB32 when the picture has alpha, else RGB32).
    virtual QImage ToImage() const = 0;
    // Palettes and the clipboard formats have no meaning here; kept for subclasses.
    virtual HPALETTE Palette() const { return nullptr; }
    virtual void SetPalette(HPALETTE) {}
    virtual void LoadFromClipboardFormat(WORD, HANDLE, HPALETTE) {}
    virtual void SaveToClipboardFormat(WORD&, HANDLE&, HPALETTE&) const {}

    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;

    template <class Stream> void LoadFromStream(Stream* stream) {
        std::vector<uint8_t> bytes;
        uint8_t chunk[65536];
        for (;;) {
            const int n = static_cast<int>(stream->Read(chunk, static_cast<int>(sizeof chunk)));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        LoadFromBytes(bytes.data(), bytes.size());
    }
    template <class Stream> void SaveToStream(Stream* stream) const {
        const std::vector<uint8_t> bytes = SaveToBytes();
        if (!bytes.empty())
            stream->Write(bytes.data(), static_cast<int>(bytes.size()));
    }

    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }
    TGraphicNotifyEvent OnChange;

protected:
    virtual void Changed();

private:
    bool transparent_ = false;
    bool modified_ = false;
};

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};
enum TTransparentMode { tmAuto, tmFixed };
// How Draw treats the fourth byte: ignored (opaque), straight alpha, premultiplied alpha.
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;

    TCanvas* Canvas() { return canvas_.get(); }

    void Draw(TCanvas* canvas, const TRect& rect) override;
    void DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE opacity) override;
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    void SetWidth(int w) override;
    void SetHeight(int h) override;
    // Keeps the pixels of the common top-left part; new pixels are black.
    void SetSize(int w, int h) override;
    void SetTransparent(bool t) override;
    void Assign(const TGraphic* source) override;
    // Windows bitmap files.
    void LoadFromBytes(const void* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;
    QImage ToImage() const override;

    // The pixels are always 32 bits in memory; the format is kept for callers that ask.
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat f);
    TAlphaFormat AlphaFormat() const { return alphaFormat_; }
    void SetAlphaFormat(TAlphaFormat f);

    // Row access, 4 bytes per pixel (blue, green, red, fourth byte). ScanLine counts rows from
    // the top; ScanLineBottomUp from the bottom, as code written for bottom-up DIBs expects.
    // Pointers stay valid until the bitmap is resized, reassigned or drawn on.
    uint8_t* ScanLine(int row);
    uint8_t* ScanLineBottomUp(int row);
    int BytesPerLine() const { return Width() * 4; }

    TColor TransparentColor() const;
    // Setting a colour makes the mode fixed.
    void SetTransparentColor(TColor c);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode m);

    // The bitmap handle, owned by the bitmap.
    HBITMAP Handle() { return handle_; }
    // Takes ownership of a handle (frees the previous one).
    void SetHandle(HBITMAP handle);
    // Gives the handle away; the bitmap becomes empty.
    HBITMAP ReleaseHandle();

    // The pixels as they are (format RGB32, ARGB32 or ARGB32_Premultiplied by AlphaFormat).
    const QImage& Image() const;
    // Replaces the pixels with a 32-bit copy of the image.
    void SetImage(const QImage& image);

    void Dormant() {}
    void FreeImage() {}

protected:
    void Changed() override;

private:
    void Flush() const;
    QImage::Format StorageFormat() const;

    std::unique_ptr<TCanvas> canvas_;
    HBITMAP handle_ = nullptr;
    TPixelFormat pixelFormat_ = pfDevice;
    TAlphaFormat alphaFormat_ = afIgnored;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clDefault;
};

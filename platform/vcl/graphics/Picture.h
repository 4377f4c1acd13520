// Picture files: PNG, JPEG, BMP, GIF, TIFF (and whatever else Qt's image readers know), the
// class library's TJPEGImage and TIcon, and TPicture, which picks the class by the file's
// content.
#pragma once

#include "platform/vcl/graphics/Bitmap.h"

#include <memory>

// A picture kept as decoded pixels plus the file format it came from ("png", "jpeg", "gif",
// "tiff", ...), written back in that format.
class TImageGraphic : public TGraphic {
public:
    explicit TImageGraphic(std::string format = "png");

    void Draw(TCanvas* canvas, const TRect& rect) override;
    void DrawTransparent(TCanvas* canvas, const TRect& rect, BYTE opacity) override;
    bool Empty() const override { return image_.isNull(); }
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetSize(int w, int h) override;
    void Assign(const TGraphic* source) override;
    void LoadFromBytes(const void* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;
    QImage ToImage() const override { return image_; }

    const std::string& Format() const { return format_; }
    const QImage& Image() const { return image_; }
    void SetImage(const QImage& image);

protected:
    virtual void WriteOptions(class QImageWriter& writer) const;
    std::string format_;
    QImage image_; // ARGB32 with alpha, RGB32 without
};

class TPngImage : public TImageGraphic {
public:
    TPngImage() : TImageGraphic("png") {}
};

class TGIFImage : public TImageGraphic {
public:
    TGIFImage() : TImageGraphic("gif") {}
};

class TJPEGImage : public TImageGraphic {
public:
    TJPEGImage() : TImageGraphic("jpeg") {}
    // 1..100, the class library's default 90.
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int q) { quality_ = std::clamp(q, 1, 100); }
    bool Grayscale() const { return grayscale_; }
    void SetGrayscale(bool g) { grayscale_ = g; }
    // Decoding is immediate; kept for callers.
    void DIBNeeded() {}
    void JPEGNeeded() {}

protected:
    void WriteOptions(QImageWriter& writer) const override;

private:
    int quality_ = 90;
    bool grayscale_ = false;
};

// Icons (.ico), light: the largest image of the file.
class TIcon : public TImageGraphic {
public:
    TIcon() : TImageGraphic("ico") {}
};

class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Keeps a copy of the graphic (nullptr clears the picture).
    void SetGraphic(const TGraphic* graphic);
    // The picture as a bitmap; a picture of another kind is replaced by an empty bitmap, as in
    // the class library (assign it first to keep the pixels).
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    void Assign(const TPicture* source);
    void Assign(const TGraphic* source) { SetGraphic(source); }
    // The class is chosen from the content: BMP, PNG, JPEG, GIF, TIFF, ICO, others Qt reads.
    // Unreadable data raises EInvalidGraphic and leaves the picture as it was.
    void LoadFromFile(const std::string& fileName);
    void LoadFromBytes(const void* data, size_t size);
    void SaveToFile(const std::string& fileName) const;

    TGraphicNotifyEvent OnChange;

    // A new graphic for data in a known format (nullptr when the format is unknown).
    static std::unique_ptr<TGraphic> CreateForData(const void* data, size_t size);

private:
    void Take(std::unique_ptr<TGraphic> g);
    void Changed();
    std::unique_ptr<TGraphic> graphic_;
};

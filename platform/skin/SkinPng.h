// PNG pictures with alpha, and image lists of them.
#pragma once

#include "platform/vcl/ImgList.h"
#include "platform/vcl/graphics/Bitmap.h"

class TspPngImage : public TGraphic {
public:
    TspPngImage() = default;
    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool Empty() const override { return image_.isNull(); }
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    // Resizing keeps the top-left pixels; new ones are transparent.
    void SetSize(int w, int h) override;
    void SetWidth(int w) override { SetSize(w, Height()); }
    void SetHeight(int h) override { SetSize(Width(), h); }
    void Assign(const TGraphic* source) override;
    // PNG data (other formats Qt reads are taken too); EInvalidGraphic otherwise.
    void LoadFromBytes(const void* data, size_t size) override;
    std::vector<uint8_t> SaveToBytes() const override;
    QImage ToImage() const override { return image_; }
    void SetImage(const QImage& image);

private:
    QImage image_;
};

// An image list that keeps the alpha of PNG pictures.
class TspPngImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    // Adds the picture (scaled to the list's size when it differs); answers its index.
    int AddPng(const TspPngImage* png);
    int AddPngBytes(const void* data, size_t size);
};

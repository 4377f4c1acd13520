// A picture of the class library over one GDI+ bitmap, which it owns.
#pragma once

#include <memory>

#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/graphics/Bitmap.h"

class TGdiplusGraphic : public TGraphic {
public:
    TGdiplusGraphic();
    ~TGdiplusGraphic() override;

    // Draws the bitmap stretched into the rectangle; nothing without a bitmap.
    void Draw(TCanvas* canvas, const TRect& rect) override;
    // True without a bitmap or with a width or height of 0.
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // Rescale the picture (bilinear) into a new 32-bit ARGB bitmap; nothing without a bitmap
    // or for a negative size. OnChange is not raised.
    void SetWidth(int w) override;
    void SetHeight(int h) override;
    void SetSize(int w, int h) override;
    // Palettes, streams and the clipboard have no meaning for this picture.
    void SetPalette(HPALETTE) override {}
    void LoadFromBytes(const void*, size_t) override {}
    std::vector<uint8_t> SaveToBytes() const override { return {}; }
    QImage ToImage() const override;

    // Takes ownership, destroying the bitmap held before; the same bitmap again is ignored.
    virtual void SetGdiplusBitmap(Gdiplus::Bitmap* bitmap);
    Gdiplus::Bitmap* GdiplusBitmap() const { return bitmap_.get(); }

private:
    void Rescale(int w, int h);

    std::unique_ptr<Gdiplus::Bitmap> bitmap_;
};

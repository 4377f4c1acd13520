/*
 * Wraps a single owned GDI+ bitmap as a picture that can be measured, drawn, resized and converted
 * to a QImage. The size setters check their arguments and then go through Rescale, which swaps in
 * a newly made bitmap, so a pointer obtained earlier from GdiplusBitmap is dead after a resize.
 */
#include "itemview/TGdiplusGraphic.h"

#include "platform/vcl/graphics/Canvas.h"

TGdiplusGraphic::TGdiplusGraphic() = default;
TGdiplusGraphic::~TGdiplusGraphic() = default;

void TGdiplusGraphic::SetGdiplusBitmap(Gdiplus::Bitmap* bitmap) {
    // Resetting a unique_ptr to the pointer it already holds would delete the bitmap and keep the
    // dangling pointer.
    if (bitmap == bitmap_.get())
        return;
    bitmap_.reset(bitmap);
}

int TGdiplusGraphic::Width() const {
    UINT w = 0;
    if (bitmap_)
        Gdiplus::GdipGetImageWidth(bitmap_.get(), &w);
    return static_cast<int>(w);
}

int TGdiplusGraphic::Height() const {
    UINT h = 0;
    if (bitmap_)
        Gdiplus::GdipGetImageHeight(bitmap_.get(), &h);
    return static_cast<int>(h);
}

bool TGdiplusGraphic::Empty() const {
    return !bitmap_ || Width() == 0 || Height() == 0;
}

void TGdiplusGraphic::Draw(TCanvas* canvas, const TRect& rect) {
    if (!canvas || !bitmap_ || Width() <= 0 || Height() <= 0)
        return;
    std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromHDC(canvas->Handle()));
    Gdiplus::GdipDrawImageRect(g.get(), bitmap_.get(), static_cast<Gdiplus::REAL>(rect.left),
                               static_cast<Gdiplus::REAL>(rect.top),
                               static_cast<Gdiplus::REAL>(rect.Width()),
                               static_cast<Gdiplus::REAL>(rect.Height()));
}

void TGdiplusGraphic::Rescale(int w, int h) {
    auto next = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
    // If either the old or new size has a zero side, nothing is copied, yet the old bitmap is
    // still replaced and its picture is gone.
    if (w > 0 && h > 0 && Width() > 0 && Height() > 0) {
        Gdiplus::Graphics g(next.get());
        g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
        g.DrawImage(bitmap_.get(), 0, 0, w, h);
    }
    bitmap_ = std::move(next);
}

void TGdiplusGraphic::SetWidth(int w) {
    if (!bitmap_ || w < 0)
        return;
    // The height is kept, so the proportions change: 40 x 30 set to width 80 becomes 80 x 30.
    Rescale(w, Height());
}

void TGdiplusGraphic::SetHeight(int h) {
    if (!bitmap_ || h < 0)
        return;
    Rescale(Width(), h);
}

void TGdiplusGraphic::SetSize(int w, int h) {
    if (!bitmap_ || w < 0 || h < 0)
        return;
    Rescale(w, h);
}

QImage TGdiplusGraphic::ToImage() const {
    if (!bitmap_)
        return QImage();
    return bitmap_->Pixels().convertToFormat(QImage::Format_ARGB32);
}

/*
 * Exercises a graphic that wraps a GDI+ bitmap, first through a container that holds none, then
 * directly with a two-colour bitmap that is resized, drawn stretched and replaced. The colour
 * border shows how far the picture was scaled, and the white target shows which pixels drawing
 * left alone.
 */
#include <gtest/gtest.h>

#include "itemview/UcpGdiplusGraphicContainer.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace {

// TColor keeps red in the low byte, the reverse of qRgb, so the two notations differ for the same
// colour.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;

// Left half red, right half blue.
Gdiplus::Bitmap* HalfAndHalf(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return new Gdiplus::Bitmap(img);
}

void White(TBitmap& b) {
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
}

} // namespace

TEST(GdiplusGraphic, WithoutABitmapItIsEmptyAndDrawsNothing) {
    auto* holder = new UcpGdiplusGraphicContainer;
    TGraphic* g = holder->GetGraphic();
    ASSERT_EQ(g, holder->Graphic());
    EXPECT_TRUE(g->Empty());
    EXPECT_EQ(g->Width(), 0);
    EXPECT_EQ(g->Height(), 0);
    g->SetWidth(10);
    g->SetHeight(10);
    // Setting a size creates no bitmap when none is held.
    EXPECT_EQ(holder->Graphic()->GdiplusBitmap(), nullptr);
    TBitmap target(20, 20);
    White(target);
    g->Draw(target.Canvas(), TRect(0, 0, 20, 20));
    EXPECT_EQ(target.Canvas()->Pixels(10, 10), clWhite);
    EXPECT_TRUE(g->SaveToBytes().empty());
    holder->Release();
}

TEST(GdiplusGraphic, RescalesAndDrawsStretched) {
    TGdiplusGraphic g;
    Gdiplus::Bitmap* first = HalfAndHalf(100, 50);
    g.SetGdiplusBitmap(first);
    g.SetGdiplusBitmap(first); // the same bitmap again: kept, not freed
    EXPECT_EQ(g.GdiplusBitmap(), first);
    EXPECT_FALSE(g.Empty());
    EXPECT_EQ(g.Width(), 100);

    g.SetWidth(-1);
    // A negative width is ignored, and the held bitmap is not even reallocated.
    EXPECT_EQ(g.GdiplusBitmap(), first);
    g.SetWidth(200);
    EXPECT_EQ(g.Width(), 200);
    EXPECT_EQ(g.Height(), 50);
    EXPECT_EQ(g.GdiplusBitmap()->GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
    const QImage img = g.ToImage();
    EXPECT_EQ(QColor(img.pixel(20, 25)), QColor(255, 0, 0));
    // Doubling the width moves the colour border from 50 to 100, so column 90, past the old
    // border, is now red.
    EXPECT_EQ(QColor(img.pixel(90, 25)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(110, 25)), QColor(0, 0, 255));
    g.SetHeight(10);
    EXPECT_EQ(g.Height(), 10);
    EXPECT_EQ(g.Width(), 200);

    TBitmap target(60, 30);
    White(target);
    g.Draw(target.Canvas(), TRect(10, 10, 50, 20));
    TCanvas* c = target.Canvas();
    // The 40 pixel wide destination starts at 10, which puts the border at 30; column 9 and row 21
    // lie just outside it.
    EXPECT_EQ(c->Pixels(12, 15), kRed);
    EXPECT_EQ(c->Pixels(48, 15), kBlue);
    EXPECT_EQ(c->Pixels(9, 15), clWhite);
    EXPECT_EQ(c->Pixels(30, 21), clWhite);

    // A new bitmap replaces (and frees) the held one.
    g.SetGdiplusBitmap(HalfAndHalf(4, 4));
    EXPECT_EQ(g.Width(), 4);
    g.SetWidth(0);
    // Zero, unlike a negative width, leaves the graphic empty.
    EXPECT_TRUE(g.Empty());
}

/*
 * Checks the skin drawing helpers by painting into small bitmaps in memory and reading single
 * pixels back. Each target starts in one flat colour, so a pixel that still has it shows where
 * nothing was drawn. Tests call EnsureGuiApp before they make a bitmap; the checks on plain
 * rectangles run without it.
 */
#include "components/KivDrawUtils.h"

#include "QtApp.h"

#include <gtest/gtest.h>

namespace {
std::unique_ptr<TBitmap> Filled(int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>(w, h);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    return b;
}
} // namespace

TEST(KivDrawUtils, SkinRectParameters) {
    const TRect source(10, 10, 30, 20); // 20 x 10
    // Client and points are relative to the corner of source, not to the bitmap: (0, 0, 20, 10)
    // passes although source starts at (10, 10). The limits are inclusive, so point (20, 10) is
    // allowed, while a right side of 21, a y of 11 or a left of -1 fails.
    struct Case {
        TRect client;
        TPoint p;
        bool ok;
    } cases[] = {
        {TRect(2, 2, 18, 8), TPoint(2, 2), true},   {TRect(0, 0, 20, 10), TPoint(20, 10), true},
        {TRect(2, 2, 21, 8), TPoint(2, 2), false},  {TRect(2, 2, 18, 8), TPoint(2, 11), false},
        {TRect(-1, 2, 18, 8), TPoint(2, 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCorrectSkinRectParam(source, c.client, c.p, c.p, c.p, c.p), c.ok);
    TRect a(1, 2, 3, 4), b(1, 2, 3, 4), d(1, 2, 3, 5);
    EXPECT_TRUE(CompareRect(&a, &b));
    EXPECT_FALSE(CompareRect(&a, &d));
}

TEST(KivDrawUtils, SkinRectCopiesAndStretches) {
    EnsureGuiApp();
    // A 6 x 6 skin part at (2, 2): 2-pixel red corners, green edges, blue client.
    auto skin = Filled(10, 10, clWhite);
    TCanvas* c = skin->Canvas();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Columns and rows 0, 1, 4 and 5 are edges. Both make a corner, one a side, neither
            // the client: (0, 3) is green and (3, 3) is blue.
            const bool edgeX = x < 2 || x >= 4, edgeY = y < 2 || y >= 4;
            c->SetPixels(2 + x, 2 + y, edgeX && edgeY ? clRed : (edgeX || edgeY ? clLime : clBlue));
        }
    const TRect source(2, 2, 8, 8);
    // Same size: the part comes over unchanged.
    auto same = Filled(8, 8, clBlack);
    // The two points are also relative to source: the client starts at (2, 2), and the right and
    // bottom edges start at (4, 4).
    DrawSkinRect(skin.get(), same.get(), TRect(1, 1, 7, 7), source, TPoint(2, 2), TPoint(4, 4));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(same->Canvas()->Pixels(1 + x, 1 + y), skin->Canvas()->Pixels(2 + x, 2 + y));
    // Stretched to 12 x 8: corners stay 2 x 2, the client grows.
    auto big = Filled(12, 8, clBlack);
    DrawSkinRect(skin.get(), big.get(), TRect(0, 0, 12, 8), source, TPoint(2, 2), TPoint(4, 4));
    TCanvas* t = big->Canvas();
    EXPECT_EQ(t->Pixels(0, 0), clRed);
    EXPECT_EQ(t->Pixels(1, 1), clRed);
    EXPECT_EQ(t->Pixels(11, 7), clRed);
    EXPECT_EQ(t->Pixels(10, 0), clRed);
    // The right corner keeps columns 10 and 11, so column 9 is the last of the stretched top edge.
    // The client now spans columns 2 to 9 and rows 2 to 5.
    EXPECT_EQ(t->Pixels(9, 0), clLime);
    EXPECT_EQ(t->Pixels(2, 2), clBlue);
    EXPECT_EQ(t->Pixels(9, 5), clBlue);
    EXPECT_EQ(t->Pixels(0, 5), clLime);
    // A point outside the source: nothing drawn.
    auto none = Filled(8, 8, clBlack);
    // The source is 6 wide, so an x of 7 lies beyond it.
    DrawSkinRect(skin.get(), none.get(), TRect(0, 0, 8, 8), source, TPoint(2, 2), TPoint(7, 4));
    EXPECT_EQ(none->Canvas()->Pixels(0, 0), clBlack);
    EXPECT_EQ(none->Canvas()->Pixels(3, 3), clBlack);
}

TEST(KivDrawUtils, RaisedFrame) {
    EnsureGuiApp();
    auto b = Filled(12, 12, clBlack);
    DrawFrameRect(b->Canvas(), clRed, false, 0, 0, 10, 10);
    // Pixels gives plain RGB values, so the system colours have to be resolved before they can be
    // compared.
    const TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    TCanvas* c = b->Canvas();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(c->Pixels(i, 0), hi) << i;
    // The left side stops at row 8 because the corner (0, 9) belongs to the shadow along the
    // bottom. In the same way (9, 0) belongs to the highlight, so the right side starts at row 1.
    for (int y = 1; y <= 8; ++y)
        EXPECT_EQ(c->Pixels(0, y), hi) << y;
    for (int y = 1; y <= 9; ++y)
        EXPECT_EQ(c->Pixels(9, y), sh) << y;
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(c->Pixels(x, 9), sh) << x;
    EXPECT_EQ(c->Pixels(5, 5), clBlack);
    EXPECT_EQ(c->Pixels(10, 10), clBlack);
    auto flat = Filled(12, 12, clBlack);
    DrawFrameRect(flat->Canvas(), clRed, true, 0, 0, 10, 10);
    EXPECT_EQ(flat->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(flat->Canvas()->Pixels(9, 9), clRed);
}

TEST(KivDrawUtils, DashedLines) {
    EnsureGuiApp();
    auto b = Filled(10, 10, clBlack);
    TCanvas* c = b->Canvas();
    // The dashes are painted in the background colour of the device context, so it must be set
    // before the call.
    SetBkColor(c->Handle(), static_cast<COLORREF>(clRed));
    // A last argument of 2 gives two rows, 2 and 3, and dashes of two pixels with gaps of two:
    // columns 0, 1, 4 and 5 are painted.
    DrawDotHorizontLineRect(c, 2, 0, 5, 2);
    const bool painted[] = {true, true, false, false, true, true, false};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(c->Pixels(x, 2) == clRed, painted[x]) << x;
        EXPECT_EQ(c->Pixels(x, 3) == clRed, painted[x]) << x;
        EXPECT_EQ(c->Pixels(x, 4), clBlack);
    }
    DrawDotVertLineRect(c, 8, 0, 5, 0);
    EXPECT_EQ(c->Pixels(8, 4), clRed);
    EXPECT_EQ(c->Pixels(8, 5), clBlack);
    EXPECT_EQ(c->Pixels(9, 0), clBlack);
}

TEST(KivDrawUtils, AlignedTextPlace) {
    const TRect r(0, 0, 100, 20);
    // Both results lie 2 above the plain arithmetic: centring gives (20 - 12) / 2 = 4 and the
    // bottom 20 - 12 = 8.
    EXPECT_EQ(AlignedTextTop(r, -12, alsCenterCenter), 2);
    EXPECT_EQ(AlignedTextTop(r, -12, alsRightBottom), 6);
    EXPECT_EQ(AlignedTextTop(r, 12, alsLeftTop), 0);
    EXPECT_EQ(AlignedTextTop(r, 12, alsNone), 0);
    EnsureGuiApp();
    auto b = Filled(100, 20, clWhite);
    TFont font;
    // A null canvas or a null font has to be accepted; returning from the two calls is the whole
    // check.
    DrawAlignText(nullptr, "x", r, &font, alsCenterCenter);
    DrawAlignText(b->Canvas(), "x", r, nullptr, alsCenterCenter);
    font.SetColor(clBlack);
    font.SetHeight(-12);
    DrawAlignText(b->Canvas(), "WWWW", r, &font, alsRightTop);
    // The clear brush outlives the call, so whoever paints on this canvas next inherits it.
    EXPECT_EQ(b->Canvas()->Brush()->Style(), bsClear);
    // Right-aligned: something dark on the right half, nothing on the left.
    bool right = false, left = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            (x < 50 ? left : right) |= b->Canvas()->Pixels(x, y) != clWhite;
    EXPECT_TRUE(right);
    EXPECT_FALSE(left);
}

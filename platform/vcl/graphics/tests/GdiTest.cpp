/*
 * Checks the GDI-style functions on device contexts taken from small bitmaps: object selection,
 * text measuring, opaque text output and the answers to null arguments. The contexts belong to the
 * bitmaps' canvases, so no test deletes one. Text checks compare measured sizes with one another
 * and so do not depend on exact glyph widths.
 */
#include "platform/vcl/graphics/Graphics.h"

#include <gtest/gtest.h>

namespace {

TEST(Gdi, StockObjectsAndSelectObjectReturnThePrevious) {
    TBitmap b(10, 10);
    HDC dc = b.Canvas()->Handle();
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    EXPECT_NE(old, nullptr);
    // Puts the old pen back first, because a pen should not be deleted while it is selected.
    EXPECT_EQ(SelectObject(dc, old), red);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))); // stock: kept
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(SelectObject(nullptr, red), nullptr);
}

TEST(Gdi, TextMetricsAndExtentAgree) {
    TBitmap b(10, 10);
    b.Canvas()->Font()->SetHeight(-20);
    HDC dc = b.Canvas()->Handle();
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Hg", 2, &sz));
    EXPECT_EQ(sz.cy, tm.tmHeight);
    // A negative font height leaves out the leading, so the full line height is at least 20.
    EXPECT_GE(tm.tmHeight, 20);
    EXPECT_GT(sz.cx, 0);
    SIZE wide{};
    GetTextExtentPoint32(dc, u"HgHg", 4, &wide);
    EXPECT_GT(wide.cx, sz.cx);
}

TEST(Gdi, OpaqueExtTextOutFillsTheRectangleInTheBackgroundColour) {
    TBitmap b(20, 10);
    HDC dc = b.Canvas()->Handle();
    SetBkColor(dc, RGB(0, 255, 0));
    RECT r = TRect(2, 2, 8, 4);
    // With a length of 0 no glyphs are drawn; ETO_OPAQUE alone paints columns 2 to 7 of rows 2 and
    // 3.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    EXPECT_EQ(b.Canvas()->Pixels(2, 2), clLime);
    EXPECT_EQ(b.Canvas()->Pixels(7, 3), clLime);
    EXPECT_EQ(b.Canvas()->Pixels(8, 3), clBlack);
}

TEST(Gdi, NullArgumentsFailQuietly) {
    EXPECT_EQ(FillRect(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
    EXPECT_EQ(DrawText(nullptr, "x", -1, nullptr, 0), 0);
    EXPECT_FALSE(RestoreDC(nullptr, -1));
    TBitmap b(2, 2);
    EXPECT_FALSE(RestoreDC(b.Canvas()->Handle(), -1)); // nothing saved
    EXPECT_EQ(GetDIBits(nullptr, nullptr, 0, 1, nullptr, nullptr, 0), 0);
}

TEST(Gdi, PrefixCharactersAreHiddenUnlessNoPrefix) {
    TBitmap b(10, 10);
    HDC dc = b.Canvas()->Handle();
    RECT plain = TRect(0, 0, 0, 0);
    RECT prefixed = TRect(0, 0, 0, 0);
    RECT raw = TRect(0, 0, 0, 0);
    DrawText(dc, "File", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    // The & marks the next letter and takes no width, unless DT_NOPREFIX has it drawn as text.
    DrawText(dc, "&File", -1, &prefixed, DT_CALCRECT | DT_SINGLELINE);
    DrawText(dc, "&File", -1, &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(prefixed.right, plain.right);
    EXPECT_GT(raw.right, plain.right);
}

} // namespace

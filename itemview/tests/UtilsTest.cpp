/*
 * Checks the free helper functions for rectangles, skin names, premultiplied alpha and nine-part
 * skin painting against worked values. The rectangle and name tests compare return values
 * directly; the skin painting tests draw a small generated picture into a bitmap and read single
 * pixels back. The two tests of the tiling painter share one source picture, whose column colours
 * reveal which source pixel landed where. Each test builds its own bitmaps and leaves no state for
 * another.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "itemview/UcpUtils.h"
#include "itemview/tests/ItemViewTestEnv.h"

// Type 1 scales by the smaller of the two side ratios and type 2 by the larger: 100 x 50 in 40 x
// 40 gives 0.4 and 0.8, hence 40 x 20 and 80 x 40. Centring then gives the fill a negative left,
// (40 - 80) / 2 = -20.
TEST(UcpUtils, StratchRectPlacesThePictureCentred) {
    struct Case {
        TRect rect;
        TSize size;
        int type;
        // Left, top, right and bottom, not a position and a size: {15, 10, 25, 30} is a picture of
        // 10 x 20.
        TRect expected;
    } cases[] = {
        {{0, 0, 40, 40}, {100, 50}, 1, {0, 10, 40, 30}},   // fit: 40 x 20 at top 10
        {{0, 0, 40, 40}, {100, 50}, 2, {-20, 0, 60, 40}},  // fill: 80 x 40 at left -20
        {{0, 0, 40, 40}, {10, 20}, 0, {15, 10, 25, 30}},   // kept
        {{10, 10, 50, 30}, {30, 30}, 1, {20, 10, 40, 30}}, // taller than wide
        {{0, 0, 40, 40}, {100, 50}, 7, {20, 20, 20, 20}},  // unknown type: 0 x 0
        {{0, 0, 0, 40}, {100, 50}, 1, {0, 20, 0, 20}},     // no width: 0 x 0
        {{0, 0, 41, 41}, {10, 10}, 0, {15, 15, 25, 25}},   // halves truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(UcpStratchRect(c.rect, c.size, c.type), c.expected)
            << c.type << " " << c.size.cx << "x" << c.size.cy;
}

TEST(UcpUtils, RectangleTestsKeepTheirEdgeRules) {
    const TRect a(0, 0, 10, 10), b(10, 0, 20, 10);
    // Touching counts only when the first lies left of (or above) the second.
    EXPECT_TRUE(UcpIsRectsIntersect(a, b));
    EXPECT_FALSE(UcpIsRectsIntersect(b, a));
    EXPECT_TRUE(UcpIsRectsIntersect(TRect(0, 0, 10, 10), TRect(0, 10, 10, 20)));
    EXPECT_FALSE(UcpIsRectsIntersect(TRect(0, 10, 10, 20), TRect(0, 0, 10, 10)));
    EXPECT_FALSE(UcpIsRectsIntersect(a, TRect(11, 0, 20, 10)));

    // The plain test takes in the right and bottom edges; the strict one leaves them out but still
    // accepts the left edge.
    EXPECT_TRUE(UcpPointInRect(a, TPoint(10, 10)));
    EXPECT_FALSE(UcpPointInRectStrict(a, TPoint(10, 10)));
    EXPECT_TRUE(UcpPointInRectStrict(a, TPoint(0, 9)));
    EXPECT_FALSE(UcpPointInRect(a, TPoint(-1, 0)));

    EXPECT_TRUE(UcpIsRectInside(TRect(0, 0, 10, 10), a));
    EXPECT_FALSE(UcpIsRectInside(TRect(0, 0, 11, 10), a));
    // Rectangles that do not meet give the larger left and top with the smaller right and bottom,
    // so the result is inverted (width -10), not zeroed.
    EXPECT_EQ(UcpIntersectRects(a, TRect(20, 20, 30, 30)), TRect(20, 20, 10, 10));
}

TEST(UcpUtils, StateWordsFollowBitOrder) {
    EXPECT_EQ(UcpStateToNamePrefix(0), "");
    EXPECT_EQ(UcpStateToNamePrefix(ucpsSelected | ucpsFocused), "Selected.Focused.");
    // The words come out in bit order, whatever the order in which the flags are combined.
    EXPECT_EQ(ItemStateToNamePrefix(ucpisPressed | ucpisSelected), "Selected.Pressed.");
    EXPECT_EQ(UcpStateToNamePrefix(0x1F), "Selected.Focused.Activated.Disabled.Pressed.");
    // The state prefix already ends in a dot, and the join must not add a second one after it.
    EXPECT_EQ(
        UcpJoinSkinName({"ItemViews", "Default", UcpStateToNamePrefix(ucpsFocused), "Background"}),
        "ItemViews.Default.Focused.Background");
}

TEST(UcpUtils, CheckSkinRectParamIncludesTheBounds) {
    const TRect r(5, 5, 15, 25); // 10 x 20
    // The skin rectangle and the points count from r's own corner, so the limits are 0..10 and
    // 0..20 although r starts at (5, 5).
    EXPECT_TRUE(UcpCheckSkinRectParam(r, TRect(0, 0, 10, 20), {0, 0}, {10, 0}, {0, 20}, {10, 20}));
    EXPECT_FALSE(UcpCheckSkinRectParam(r, TRect(0, 0, 11, 20), {0, 0}, {10, 0}, {0, 20}, {10, 20}));
    EXPECT_FALSE(UcpCheckSkinRectParam(r, TRect(0, 0, 10, 20), {0, 0}, {10, 0}, {0, 21}, {10, 20}));
    // The four points are within the limits here, which leaves the left of -1 as the reason for
    // the refusal.
    EXPECT_FALSE(UcpCheckSkinRectParam(r, TRect(-1, 0, 10, 20), {0, 0}, {1, 0}, {0, 2}, {1, 2}));
}

TEST(UcpUtils, ScaleRgbByAlphaPremultiplies) {
    TBitmap bmp;
    bmp.SetAlphaFormat(afDefined);
    bmp.SetSize(2, 1);
    uint8_t* p = bmp.ScanLine(0);
    const uint8_t px[8] = {200, 100, 50, 128, 255, 255, 255, 0};
    std::copy(px, px + 8, p);
    // Colour is scaled by alpha / 255 and alpha itself stays: 200 x 128 / 255 = 100.4, stored as
    // 100. An alpha of 0 clears the colour.
    UcpScaleRgbByAlpha(&bmp);
    p = bmp.ScanLine(0);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(p[7], 0);
    // A null pointer and a bitmap without pixels must both be accepted; returning normally is all
    // that is checked.
    UcpScaleRgbByAlpha(nullptr);
    TBitmap empty;
    UcpScaleRgbByAlpha(&empty);
}

namespace {

// A 30 x 30 piece: left border 10, right border 10; the middle's column k (0..9) has red
// 20 x k, the right border is pure blue, everything else green.
QImage TiledSource() {
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            img.setPixel(x, y, qRgb(20 * (x - 10), 0, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 30; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    return img;
}

// Red alone cannot tell column 0 from the green and blue borders, which also have red 0.
int RedAt(TBitmap& b, int x, int y) {
    return GetRValue(ColorToRGB(b.Canvas()->Pixels(x, y)));
}

} // namespace

TEST(UcpUtils, CreateSkinImageTilesTheMiddleAndCutsTheLastTile) {
    TBitmap src;
    src.SetImage(TiledSource());
    TBitmap dst(45, 30); // middle of 25 from a middle of 10
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(TRect(0, 0, 45, 30));
    BLENDFUNCTION bf;
    UcpCreateSkinImage(src.Canvas()->Handle(), TRect(0, 0, 30, 30), TPoint(10, 10), TPoint(20, 20),
                       dst.Canvas()->Handle(), TRect(0, 0, 45, 30), TPoint(10, 10), TPoint(35, 20),
                       true, true, true, true, true, false, spstFull, bf);
    // Tiles start at 0, 10 and 20 of the middle; the last one is 5 wide.
    struct Case {
        // The offset counts from x = 10 in the target, the column from x = 10 in the source.
        // Offset 24 is 4 into the tile that starts at 20, so red is 80.
        int offset, column;
    } cases[] = {{0, 0}, {9, 9}, {10, 0}, {19, 9}, {20, 0}, {24, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(RedAt(dst, 10 + c.offset, 15), 20 * c.column) << c.offset;
    // Past the middle is the right border, not a sixth column of a tile.
    EXPECT_EQ(dst.Canvas()->Pixels(35, 15), TColor(0xFF0000));
}

TEST(UcpUtils, CreateSkinImageDrawsNothingForPointsOutsideTheRectangles) {
    TBitmap src;
    src.SetImage(TiledSource());
    TBitmap dst(45, 30);
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(TRect(0, 0, 45, 30));
    BLENDFUNCTION bf;
    // srcBR beyond the source, then srcTL equal to srcBR.
    UcpCreateSkinImage(src.Canvas()->Handle(), TRect(0, 0, 30, 30), TPoint(10, 10), TPoint(31, 20),
                       dst.Canvas()->Handle(), TRect(0, 0, 45, 30), bf);
    // Only the x values are equal here: a middle that is empty in one direction is enough to stop
    // the drawing.
    UcpCreateSkinImage(src.Canvas()->Handle(), TRect(0, 0, 30, 30), TPoint(10, 10), TPoint(10, 20),
                       dst.Canvas()->Handle(), TRect(0, 0, 45, 30), bf);
    // The source holds no white, so a painted pixel would show at either place.
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(dst.Canvas()->Pixels(20, 15), clWhite);
}

TEST(UcpUtils, DrawSkinRectStretchesNinePartsOntoTheTarget) {
    // Corners red, edges green, middle blue; 30 x 30 with 10-pixel borders.
    QImage skin(30, 30, QImage::Format_RGB32);
    skin.fill(qRgb(0, 255, 0));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool midX = x >= 10 && x < 20, midY = y >= 10 && y < 20;
            // A pixel that is in the middle range on just one axis belongs to an edge and keeps
            // the green fill.
            if (!midX && !midY)
                skin.setPixel(x, y, qRgb(255, 0, 0));
            else if (midX && midY)
                skin.setPixel(x, y, qRgb(0, 0, 255));
        }
    TBitmap target(80, 60);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 80, 60));
    // The target is 70 x 50 and the corners keep their 10 pixels, so the middle grows to 50 x 30
    // and covers x 15..64 and y 15..44.
    UcpDrawSkinRect(skin, &target, TRect(5, 5, 75, 55), TRect(0, 0, 30, 30), TPoint(10, 10),
                    TPoint(20, 20));
    TCanvas* c = target.Canvas();
    struct Case {
        int x, y;
        // A TColor keeps red in its lowest byte: 0x0000FF is a red corner and 0xFF0000 the blue
        // middle.
        TColor expected;
    } cases[] = {
        {4, 4, clWhite},
        {5, 5, TColor(0x0000FF)},
        {74, 54, TColor(0x0000FF)},
        {70, 50, TColor(0x0000FF)},
        {40, 6, TColor(0x00FF00)},
        {6, 30, TColor(0x00FF00)},
        {40, 30, TColor(0xFF0000)},
        {64, 44, TColor(0xFF0000)},
        {75, 55, clWhite},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c->Pixels(k.x, k.y), k.expected) << k.x << "," << k.y;
}

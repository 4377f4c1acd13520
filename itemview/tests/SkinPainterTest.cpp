/*
 * Checks the painting of named skin rectangles by reading pixels back from bitmaps. UcpSkinPainter
 * stretches one rectangle over the draw area in nine parts, optionally through a cached bitmap;
 * UcpLayoutSkinPainter cuts the area into rows and columns and picks a rectangle for a piece by
 * where it touches the edges. The fixture loads a skin from disk, a test names the record and
 * rectangle, and a UcpDrawDescriptor carries the target and draw area. A layout needs BeginLayout
 * first, a matching end for an open row or column, and EndLayout last.
 */
#include <gtest/gtest.h>

#include "itemview/UcpLayoutSkinPainter.h"
#include "itemview/UcpSkinPainter.h"
#include "itemview/tests/ItemViewTestEnv.h"
#include "itemview/tests/SkinFixture.h"

namespace {

// TColor keeps red in the low byte and blue in the high one, the reverse of the qRgb values used
// to paint the fixture's pictures.
constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF,
                 kCyan = 0xFFFF00, kMagenta = 0xFF00FF;

class SkinPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Load, which creates the item-view record by its keyword.
        RegisterUcpSkinData();
        Load("");
    }
    // Writes the test's folder afresh with the given keys added to the items section, then loads
    // it into the same skin object. SetUp has already loaded a skin without extra keys, so a test
    // that needs some calls this again before handing the skin to a painter.
    void Load(const std::string& keys) {
        const auto dir = itemviewtest::MakeSkin("painter", itemviewtest::SkinText(keys),
                                                itemviewtest::Pictures());
        skin.LoadFromFolder(dir.string());
    }
    // White does not occur in the fixture's pictures, so a pixel that is still white was not
    // painted.
    void Clear(TBitmap& b, TColor c = clWhite) {
        b.Canvas()->Brush()->SetColor(c);
        b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
    }
    TspSkinData skin{nullptr};
};

} // namespace

TEST_F(SkinPainterTest, DrawsTheNamedRectangleNinePartsAndAnswersTheClientArea) {
    UcpSkinPainter p;
    p.SetSkinData(&skin);
    p.SetSkinDataName("items");
    p.SetRectName("Frame");
    ASSERT_NE(p.Record(), nullptr);
    EXPECT_EQ(p.GetSkinRectBounds(), TSize(30, 30));
    TBitmap target(80, 60);
    Clear(target);
    // The area is 70 x 50 while the source is 30 x 30. The 10-pixel borders keep their width and
    // the rest stretches, so the client area is 5 + 10 = 15 to 75 - 10 = 65 across and 15 to 45
    // down. Right and bottom are exclusive: 74,54 is the last painted pixel.
    UcpDrawDescriptor d(&target, TRect(5, 5, 75, 55), nullptr);
    TRect client;
    ASSERT_TRUE(p.DrawSkinRect(&d, &client));
    EXPECT_EQ(client, TRect(15, 15, 65, 45));
    TCanvas* c = target.Canvas();
    EXPECT_EQ(c->Pixels(4, 4), clWhite);
    EXPECT_EQ(c->Pixels(5, 5), kRed);
    EXPECT_EQ(c->Pixels(74, 54), kRed);
    EXPECT_EQ(c->Pixels(40, 6), kGreen);
    EXPECT_EQ(c->Pixels(40, 30), kBlue);
    EXPECT_EQ(c->Pixels(75, 55), clWhite);
    // The inverse step: adding the borders to the client area gives the draw rectangle back.
    EXPECT_EQ(p.ClientToDrawRect(client), TRect(5, 5, 75, 55));
}

TEST_F(SkinPainterTest, WithoutTheClientTheMiddleStaysUntouched) {
    // Cached and direct drawing must both leave the middle out, so the same checks run for each.
    for (bool caching : {true, false}) {
        UcpSkinPainter p;
        p.SetSkinData(&skin);
        p.SetSkinDataName("items");
        p.SetRectName("Frame");
        p.SetCachingEnabled(caching);
        p.SetDrawClientEnabled(false);
        TBitmap target(80, 60);
        Clear(target);
        UcpDrawDescriptor d(&target, TRect(5, 5, 75, 55), nullptr);
        ASSERT_TRUE(p.DrawSkinRect(&d));
        EXPECT_EQ(target.Canvas()->Pixels(40, 30), clWhite) << caching;
        EXPECT_EQ(target.Canvas()->Pixels(40, 6), kGreen) << caching;
        // No saved state may remain on the descriptor after drawing.
        EXPECT_EQ(d.StateCount(), 0);
        // The clip was put back: later drawing reaches the middle.
        Clear(target, clBlack);
        EXPECT_EQ(target.Canvas()->Pixels(40, 30), clBlack);
    }
}

TEST_F(SkinPainterTest, AnswersFalseAndLeavesTheTargetWhenSomethingIsMissing) {
    struct Case {
        const char* what;
        bool skinData;
        const char* record;
        const char* rect;
        TRect drawRect;
    } cases[] = {
        {"no skin data", false, "items", "Frame", {0, 0, 40, 40}},
        {"unknown record", true, "nothing", "Frame", {0, 0, 40, 40}},
        {"record of another class", true, "btn", "Frame", {0, 0, 40, 40}},
        {"unknown rectangle", true, "items", "Nope", {0, 0, 40, 40}},
        {"no rectangle name", true, "items", "", {0, 0, 40, 40}},
        {"empty draw rectangle", true, "items", "Frame", {10, 10, 10, 40}},
    };
    for (const Case& c : cases) {
        // A new painter for each case, so that no setting or cached picture carries over.
        UcpSkinPainter p;
        p.SetSkinData(c.skinData ? &skin : nullptr);
        p.SetSkinDataName(c.record);
        p.SetRectName(c.rect);
        TBitmap target(40, 40);
        Clear(target);
        UcpDrawDescriptor d(&target, c.drawRect, nullptr);
        EXPECT_FALSE(p.DrawSkinRect(&d)) << c.what;
        // A successful draw would put a red corner and the blue middle at these two points.
        EXPECT_EQ(target.Canvas()->Pixels(0, 0), clWhite) << c.what;
        EXPECT_EQ(target.Canvas()->Pixels(20, 20), clWhite) << c.what;
    }
    UcpSkinPainter p;
    p.SetSkinData(&skin);
    p.SetSkinDataName("items");
    p.SetRectName("Frame");
    EXPECT_FALSE(p.DrawSkinRect(nullptr));
    UcpDrawDescriptor none(nullptr);
    EXPECT_FALSE(p.DrawSkinRect(&none));
    // Works although no draw has succeeded: the borders come from the record. Frame has 10 pixels
    // on each side, so 0,0,1,1 grows to -10,-10,11,11.
    EXPECT_EQ(p.ClientToDrawRect(TRect(0, 0, 1, 1)), TRect(-10, -10, 11, 11));
}

TEST_F(SkinPainterTest, CacheIsRenderedOncePerSizeAndDroppedOnChanges) {
    UcpSkinPainter p;
    p.SetSkinData(&skin);
    p.SetSkinDataName("items");
    p.SetRectName("Frame");
    TBitmap target(100, 50);
    Clear(target);
    UcpDrawDescriptor d(&target, TRect(0, 0, 40, 40), nullptr);
    ASSERT_TRUE(p.DrawSkinRect(&d));
    ASSERT_NE(p.CacheBitmap(), nullptr);
    // Mark the cache: a second item of the same size shows the mark, so it was not rebuilt.
    p.CacheBitmap()->Canvas()->SetPixels(20, 20, clBlack);
    // GetDrawRect returns a reference, so assigning to it moves the descriptor. The size is still
    // 40 x 40, and the mark at 20,20 in the cache lands at 50 + 20 = 70.
    d.GetDrawRect() = TRect(50, 0, 90, 40);
    ASSERT_TRUE(p.DrawSkinRect(&d));
    EXPECT_EQ(target.Canvas()->Pixels(70, 20), clBlack);
    // Another size renders afresh.
    d.GetDrawRect() = TRect(50, 0, 91, 40);
    ASSERT_TRUE(p.DrawSkinRect(&d));
    EXPECT_EQ(target.Canvas()->Pixels(70, 20), kBlue);

    p.SetRectName("Frame"); // unchanged: kept
    EXPECT_NE(p.CacheBitmap(), nullptr);
    p.SetRectName("P.T");
    EXPECT_EQ(p.CacheBitmap(), nullptr);
    // Draws again to fill the cache, so that the next setter has something to drop.
    ASSERT_TRUE(p.DrawSkinRect(&d));
    p.SetDrawClientEnabled(false);
    EXPECT_EQ(p.CacheBitmap(), nullptr);
    ASSERT_TRUE(p.DrawSkinRect(&d));
    p.SetBlendConstantAlpha(100); // only matters in RGBA mode
    EXPECT_NE(p.CacheBitmap(), nullptr);
    p.SetCachingEnabled(false);
    EXPECT_EQ(p.CacheBitmap(), nullptr);
}

TEST_F(SkinPainterTest, RgbaModeBlendsThePremultipliedPicture) {
    Load("RgbaSupport=1\nmaskpictureindex=1\n");
    UcpSkinPainter p;
    p.SetSkinData(&skin);
    p.SetSkinDataName("items");
    p.SetRectName("P.T"); // yellow under a half mask
    p.SetRgbaModeEnabled(true);
    for (bool caching : {true, false}) {
        p.SetCachingEnabled(caching);
        TBitmap target(20, 20);
        Clear(target, clBlack);
        UcpDrawDescriptor d(&target, TRect(0, 0, 20, 20), nullptr);
        ASSERT_TRUE(p.DrawSkinRect(&d));
        const TColor c = target.Canvas()->Pixels(10, 10);
        // 255 x 128 >> 8 = 127 over black, blue stays 0.
        EXPECT_NEAR(GetRValue(c), 127, 2) << caching;
        EXPECT_NEAR(GetGValue(c), 127, 2) << caching;
        EXPECT_EQ(GetBValue(c), 0) << caching;
    }
}

TEST_F(SkinPainterTest, WithoutAMaskRgbaModeDrawsThroughTheSkinPicture) {
    // Support is on but there is no mask, so no RGBA picture can be built and the painter falls
    // back to the ordinary one. The result is full yellow, not the half-strength one of a blend.
    Load("RgbaSupport=1\nmaskpictureindex=-1\n");
    UcpSkinPainter p;
    p.SetSkinData(&skin);
    p.SetSkinDataName("items");
    p.SetRectName("P.T");
    p.SetRgbaModeEnabled(true);
    TBitmap target(20, 20);
    Clear(target, clBlack);
    UcpDrawDescriptor d(&target, TRect(0, 0, 20, 20), nullptr);
    ASSERT_TRUE(p.DrawSkinRect(&d));
    EXPECT_EQ(target.Canvas()->Pixels(10, 10), kYellow);
}

// ---------------------------------------------------------------------------------------------

TEST_F(SkinPainterTest, LayoutNamesPiecesByWhereTheyTouchTheRectangle) {
    UcpLayoutSkinPainter l;
    l.SetSkinData(&skin);
    l.SetSkinDataName("items");
    TBitmap target(40, 40);
    Clear(target);
    UcpDrawDescriptor d(&target, TRect(0, 0, 40, 40), nullptr);
    ASSERT_TRUE(l.BeginLayout("P", &d));
    // The row also touches the left and right edges, but spans between them, so its name has just
    // T. The remainder is likewise just B.
    ASSERT_TRUE(l.BeginRowAbs(10)); // top row: "P.T"
    ASSERT_TRUE(l.EndRow());
    EXPECT_EQ(l.LastRect(), TRect(0, 0, 40, 10));
    // P.T has borders of 2 pixels, so the 40 x 10 piece leaves 2 to 38 across and 2 to 8 down.
    EXPECT_EQ(l.LastClientRect(), TRect(2, 2, 38, 8));
    ASSERT_TRUE(l.EndLayout()); // the rest: "P.B"
    EXPECT_EQ(l.LastRect(), TRect(0, 10, 40, 40));
    EXPECT_EQ(l.PainterCount(), 2);
    EXPECT_EQ(target.Canvas()->Pixels(20, 5), kYellow);
    EXPECT_EQ(target.Canvas()->Pixels(20, 25), kCyan);
    // The descriptor gets its full rectangle back once the layout has drawn its pieces.
    EXPECT_EQ(d.GetDrawRect(), TRect(0, 0, 40, 40));
    EXPECT_EQ(d.StateCount(), 0);

    // A single piece covering everything is "Solid"; unused painters are freed.
    Clear(target);
    // The trailing dot makes no difference: "P." finds P.Solid just as "P" does.
    ASSERT_TRUE(l.BeginLayout("P.", &d));
    ASSERT_TRUE(l.EndLayout());
    EXPECT_EQ(l.PainterCount(), 1);
    EXPECT_EQ(target.Canvas()->Pixels(20, 20), kMagenta);
}

TEST_F(SkinPainterTest, LayoutRowOfHeightZeroTakesEverythingAndCallsOutOfOrderFail) {
    UcpLayoutSkinPainter l;
    l.SetSkinData(&skin);
    l.SetSkinDataName("items");
    TBitmap target(40, 40);
    Clear(target);
    UcpDrawDescriptor d(&target, TRect(0, 0, 40, 40), nullptr);
    EXPECT_FALSE(l.BeginRowAbs(5)); // no layout open
    EXPECT_FALSE(l.EndLayout());
    EXPECT_FALSE(l.BeginLayout("P", nullptr));
    ASSERT_TRUE(l.BeginLayout("P", &d));
    EXPECT_FALSE(l.BeginLayout("P", &d));
    // A split cuts the open row or column, and none has been begun.
    EXPECT_FALSE(l.SplitAbs(5)); // nothing on the stack
    ASSERT_TRUE(l.BeginRowAbs(0));
    EXPECT_EQ(l.CurrentRect(), TRect(0, 0, 40, 40));
    // The open piece is a row, so a column end is refused and the row stays open for the EndRow
    // below.
    EXPECT_FALSE(l.EndColumn());
    ASSERT_TRUE(l.EndRow());
    EXPECT_TRUE(l.CurrentRect().IsEmpty());
    EXPECT_FALSE(l.BeginRowAbs(3)); // the rest is empty
    ASSERT_TRUE(l.EndLayout());
    EXPECT_EQ(target.Canvas()->Pixels(20, 20), kMagenta); // "P.Solid"

    ASSERT_TRUE(l.BeginLayout("P", &d));
    // A negative width is measured from the right edge: 40 - 10 = 30.
    ASSERT_TRUE(l.BeginColumnAbs(-10)); // right column
    EXPECT_EQ(l.CurrentRect(), TRect(30, 0, 40, 40));
    EXPECT_FALSE(l.EndRow());
    // Finishes the top part as a piece and leaves the rest of the column current, from 15 down to
    // 40.
    ASSERT_TRUE(l.SplitAbs(15)); // top 15 of the column
    EXPECT_EQ(l.LastRect(), TRect(30, 0, 40, 15));
    EXPECT_EQ(l.CurrentRect(), TRect(30, 15, 40, 40));
    // Closes what is left of the column; the current rectangle becomes the part of the layout not
    // yet used, 0 to 30 across.
    ASSERT_TRUE(l.EndColumn());
    EXPECT_EQ(l.CurrentRect(), TRect(0, 0, 30, 40));
    // The row covers just the 30 pixels left beside the finished column. After it ends, EndLayout
    // takes the remaining 0,10,30,40.
    ASSERT_TRUE(l.BeginRowRel(0.25)); // a quarter of the draw height: 10
    EXPECT_EQ(l.CurrentRect(), TRect(0, 0, 30, 10));
    ASSERT_TRUE(l.EndRow());
    ASSERT_TRUE(l.EndLayout());
}

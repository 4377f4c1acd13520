/*
 * Checks a timeline item's visibility, its drawing pipeline and its selection, font and mouse
 * rules. A spy item and the fixture's begin and end callbacks append to one shared log, so a test
 * can compare the exact order of steps as well as the pixels that reach the surface. Tests that
 * draw more than once clear the log first, leaving only the steps of the latest draw.
 */
#include "components/timeline/KivDrawItem.h"

#include "components/timeline/tests/TimelineTestKit.h"

namespace {

// Records the pipeline's steps and paints its body in one colour.
class SpyItem : public TKivBaseLine3 {
public:
    std::vector<std::string>* log;
    TColor body = clRed;
    explicit SpyItem(std::vector<std::string>* l) : log(l) {}
    void SetHeight(int) override {}
    void ExpandCollapse(bool) override {}
    int WidthHead() override { return 0; }
    TRect GetRectForPaint() override { return DrawRect; }
    void DrawItem(TBitmap* bitmap, Gdiplus::Graphics*) override {
        // Logged before the DefaultDraw check, so a refused draw still shows "item" although
        // nothing is painted.
        log->push_back("item");
        if (!DefaultDraw)
            return;
        DrawItemRect(bitmap, TRect(0, 0, Width, Height), body);
    }
    void DrawAfterEvent(TBitmap* bitmap, Gdiplus::Graphics*) override {
        log->push_back("after");
        // These are coordinates of the item's own bitmap, so the pixel shows up at the top left
        // corner of the draw rectangle once blitted.
        bitmap->Canvas()->SetPixels(0, 0, clBlue);
    }
    void DrawBitmap(Gdiplus::Graphics* g, TRect r) override {
        log->push_back("blit");
        // The base call keeps the real blit, which the pixel checks depend on.
        TKivBaseLine3::DrawBitmap(g, r);
    }
};

struct DrawItemTest : TimelineFixture {
    std::vector<std::string> log;
    // The item keeps a pointer to the log. Declared after it, the item is destroyed first and
    // never outlives it.
    SpyItem item{&log};
    DrawItemTest() {
        item.param = &param;
        param.OnBeginDraw = [this](TObject*, TKivDrawItem3*, TCanvas*, TRect r, bool& accept) {
            log.push_back("begin " + std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
            // Read at each draw, so a test can change acceptDraw after the fixture is built.
            accept = acceptDraw;
        };
        param.OnEndDraw = [this](TObject*, TKivDrawItem3*, TCanvas*, TRect) {
            log.push_back("end");
        };
    }
    bool acceptDraw = true;
};

// The edges are inclusive: a right or bottom of 0 still counts and -1 does not, just as a left of
// 1000 counts and 1001 does not. The third case fails on its right edge alone, and without an
// owner only the near edges are tested here.
TEST_F(DrawItemTest, VisibilityNeedsContextAndRespectsOwnerEdges) {
    struct {
        TRect r;
        bool withParam, withOwner, visible;
    } cases[] = {
        {TRect(0, 0, 10, 10), false, false, false}, // no context
        {TRect(-5, -5, 0, 0), true, false, true},   // right and bottom 0 still count
        {TRect(-5, 0, -1, 10), true, false, false},
        {TRect(1000, 600, 1010, 610), true, true, true}, // starts on the owner's edges
        {TRect(1001, 0, 1010, 10), true, true, false},
        {TRect(0, 601, 10, 610), true, true, false},
    };
    for (const auto& c : cases) {
        param.owner = c.withOwner ? &owner : nullptr;
        item.param = c.withParam ? &param : nullptr;
        item.SetDrawRect(c.r, false);
        EXPECT_EQ(item.IsVisible(), c.visible) << c.r.left << "," << c.r.top;
    }
}

TEST_F(DrawItemTest, PipelineRunsInOrderAndReusesTheCache) {
    Surface s(200, 100);
    item.SetDrawRect(TRect(10, 20, 60, 50), false);
    item.Draw(&s.bitmap, s.graphics.get());
    // The size is 60 - 10 by 50 - 20. "after" comes before "blit", which is how the blue pixel
    // gets into the cached picture and onto the surface at 10, 20.
    EXPECT_EQ(log, (std::vector<std::string>{"begin 50x30", "item", "end", "after", "blit"}));
    EXPECT_FALSE(item.Changed);
    EXPECT_TRUE(Near(s.At(30, 30), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(s.At(10, 20), qRgb(0, 0, 255))); // DrawAfterEvent's pixel
    EXPECT_TRUE(Near(s.At(5, 5), qRgb(255, 255, 255)));

    // Same size, new place: only blitted.
    log.clear();
    // Still 50 by 30, so the cached bitmap fits and no callback or body runs.
    item.SetDrawRect(TRect(100, 20, 150, 50), false);
    item.Draw(&s.bitmap, s.graphics.get());
    EXPECT_EQ(log, (std::vector<std::string>{"blit"}));
    EXPECT_TRUE(Near(s.At(120, 30), qRgb(255, 0, 0)));

    // RedrawMe renders again.
    log.clear();
    int redraws = 0;
    item.OnRedraw = [&](TKivDrawItem3* i) { redraws += i == &item; };
    item.body = clLime;
    item.RedrawMe();
    item.Draw(&s.bitmap, s.graphics.get());
    EXPECT_EQ(redraws, 1);
    // Five entries mean the whole pipeline ran again, not just the blit.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_TRUE(Near(s.At(120, 30), qRgb(0, 255, 0)));
}

TEST_F(DrawItemTest, RefusedBeginDrawSkipsBodyAndEndButNotAfterEvent) {
    Surface s(100, 100);
    acceptDraw = false;
    item.SetDrawRect(TRect(0, 0, 40, 40), false);
    item.Draw(&s.bitmap, s.graphics.get());
    // "end" is missing because it pairs only with an accepted begin, while the after step and the
    // blit do not depend on acceptance.
    EXPECT_EQ(log, (std::vector<std::string>{"begin 40x40", "item", "after", "blit"}));
}

TEST_F(DrawItemTest, EmptyOrInvertedRectanglesDrawNothing) {
    Surface s(100, 100);
    // In turn zero width, zero height and a width of 10 - 40 = -30. None of them may create a
    // cache or call back.
    for (TRect r : {TRect(10, 10, 10, 40), TRect(10, 10, 40, 10), TRect(40, 10, 10, 40)}) {
        log.clear();
        item.SetDrawRect(r, false);
        item.Draw(&s.bitmap, s.graphics.get());
        EXPECT_EQ(log, std::vector<std::string>{}) << r.Width() << "x" << r.Height();
        EXPECT_EQ(item.ItemCache, nullptr);
    }
    // A stale item without a cache is blitted as nothing.
    item.DrawBitmap(s.graphics.get(), TRect(0, 0, 5, 5));
    // A missing bitmap or graphics must be tolerated; these two calls pass if they simply return.
    item.Draw(nullptr, s.graphics.get());
    item.Draw(&s.bitmap, nullptr);
}

TEST_F(DrawItemTest, SelectionEnablingAndFontRules) {
    std::vector<TKivDrawItem3*> selectedInContainer;
    // The container hears of the selection through this callback, with a null sender because the
    // change came from code and not from a control.
    param.SelectItemInContainer = [&](TObject* sender, TKivDrawItem3* i) {
        EXPECT_EQ(sender, nullptr);
        selectedInContainer.push_back(i);
    };
    int redraws = 0;
    item.OnRedraw = [&](TKivDrawItem3*) { ++redraws; };
    item.SetSelected(true);
    EXPECT_EQ(selectedInContainer.size(), 1u);
    EXPECT_EQ(redraws, 1);
    item.SetEnabled(false);
    // Disabling redraws once, and the count then stays at 2 through both selection changes, the
    // refused one included.
    EXPECT_EQ(redraws, 2);
    item.SetSelected(false); // a disabled item deselects silently
    EXPECT_FALSE(item.Selected);
    EXPECT_EQ(redraws, 2);
    item.SetSelected(true); // and is never selected
    EXPECT_FALSE(item.Selected);

    item.SetFont(item.GetFont()); // its own font: ignored
    EXPECT_EQ(redraws, 2);
    TFont other;
    other.SetSize(31);
    item.SetFont(&other);
    EXPECT_EQ(item.GetFont()->Size(), 31);
    EXPECT_EQ(redraws, 3);

    item.MouseDown(mbRight, {}, 0, 0);
    EXPECT_EQ(item.MouseMode, 2);
    item.MouseDown(mbLeft, {}, 0, 0);
    EXPECT_EQ(item.MouseMode, 7);
    item.MouseUp(mbLeft, {}, 0, 0);
    EXPECT_EQ(item.MouseMode, 0);

    int dbl = 0;
    // Counts only a call for this very item with a last argument of 0, so the miss at x 20,
    // outside the 10 pixel wide rectangle, must leave it untouched.
    param.OnDblClick = [&](TObject*, TKivDrawItem3* i, int p) { dbl += i == &item && p == 0; };
    item.SetDrawRect(TRect(0, 0, 10, 10), false);
    EXPECT_FALSE(item.DblClick(TPoint(20, 5)));
    EXPECT_TRUE(item.DblClick(TPoint(5, 5)));
    EXPECT_EQ(dbl, 1);

    // Item rectangle in timeline coordinates: moved by the container's top and the offset.
    item.HorzOffset = 7;
    // The offset adds 7 to both x values and the container's top adds 30 to both y values; the
    // size stays 10 by 10.
    EXPECT_EQ(item.GetItemRect(false), TRect(7, 30, 17, 40));
}

} // namespace

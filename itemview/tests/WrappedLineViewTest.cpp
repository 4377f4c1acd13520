// The wrapped-line view's geometry, scrolling, selection by mouse and keys, and the engine's
// timed activities on a manual clock.
#include "itemview/tests/ViewTestSupport.h"

#include <tuple>

using namespace viewtest;

namespace {

// ---- geometry ---------------------------------------------------------------------------------

TEST_F(ViewFixture, ThePreviewsCellsFlowFivePerThousandPixels) {
    // 1016 wide: the vertical bar shows (4 rows of 220 in 300) and leaves V = 1000.
    Layout(1016, 300, 160, 220, 10, 0, 20);
    EXPECT_TRUE(container->VertScrollBarVisible());
    EXPECT_EQ(view->VisibleArea().Width(), 1000);
    EXPECT_EQ(view->ComputeItemsInLineCount(), 5);
    EXPECT_EQ(R(view->GetItemRect(7)), Box(340, 220, 500, 440));
    EXPECT_EQ(view->ItemsBound().cx, 5 * 160 + 4 * 10);
    EXPECT_EQ(view->ItemsBound().cy, 4 * 220);
    // Scrolled by 100: every rectangle moves up.
    view->SetScrollsPosHard(100, -1);
    EXPECT_EQ(R(view->GetItemRect(7)), Box(340, 120, 500, 340));
}

TEST_F(ViewFixture, ItemsPerLineFollowTheWidth) {
    const struct {
        int width, n;
    } cases[] = {{1010, 6}, {1009, 5}, {839, 4}, {840, 5}, {159, 1}, {50, 1}, {170, 1}, {330, 2}};
    Layout(200, 2000, 160, 220, 10, 0, 1);
    for (const auto& c : cases) {
        container->SetBounds(0, 0, c.width, 2000);
        EXPECT_EQ(view->ComputeItemsInLineCount(), c.n) << c.width;
    }
}

TEST_F(ViewFixture, HitTestsKeepEdgesAndSkipSpacings) {
    // Cells of 100 x 50 with spacing 10 and line spacing 5, no scroll bar.
    Layout(400, 400, 100, 50, 10, 5, 7);
    ASSERT_EQ(view->ComputeItemsInLineCount(), 3);
    const struct {
        int x, y, index;
    } cases[] = {
        {0, 0, 0},     {100, 50, 0},  // the right and bottom edges belong to the item
        {101, 10, -1}, {109, 10, -1}, // in the spacing
        {110, 10, 1},  {10, 51, -1},  // under an item, in the line spacing
        {10, 55, 3},   {230, 60, 5},  {10, 110, 6}, {120, 110, -1}, // past the last item
        {-1, 10, -1},  {340, 10, -1},                               // beyond the lines
    };
    for (const auto& c : cases) {
        TRect r;
        UcpItem* item = view->GetItemAt(c.x, c.y, &r);
        EXPECT_EQ(item ? collection->IndexOf(item) : -1, c.index) << c.x << "," << c.y;
        if (item) {
            EXPECT_EQ(R(r), R(view->GetItemRect(c.index)));
        }
    }
}

TEST_F(ViewFixture, AutoSizeKindsStretchItemsOrSpacings) {
    container->SetBounds(0, 0, 1000, 4000);
    view->SetItemWidth(100);
    view->SetItemHeight(150);
    view->SetItemSpacing(10);
    view->SetAutoSizeKind(askResizeItemsProportional);
    for (int i = 0; i < 20; ++i)
        collection->Add(new UcpStandardListItem());
    EXPECT_EQ(view->ActualItemWidth(), 116);
    EXPECT_EQ(view->ActualItemHeight(), 174);
    // With eight items or fewer they all fit on a line: no stretching.
    while (collection->GetCount() > 8)
        collection->Delete(0);
    EXPECT_EQ(view->ActualItemWidth(), 110);
    EXPECT_EQ(view->ActualItemHeight(), 165);

    for (int i = 0; i < 12; ++i)
        collection->Add(new UcpStandardListItem());
    view->SetItemSpacing(20);
    view->SetAutoSizeKind(askResizeSpacings);
    EXPECT_EQ(view->ActualItemSpacing(), 12);
    EXPECT_EQ(view->ActualItemWidth(), 100);

    // Out-of-range values change nothing; a spacing of 0 is taken.
    view->SetItemWidth(0);
    view->SetItemWidth(-4);
    view->SetAutoSizeRange(0);
    EXPECT_EQ(view->ItemWidth(), 100);
    EXPECT_EQ(view->AutoSizeRange(), 10);
    view->SetItemSpacing(0);
    EXPECT_EQ(view->ItemSpacing(), 0);
}

TEST_F(ViewFixture, AnEmptyListHasNoBoundAndKeysChangeNothing) {
    Layout(400, 400, 100, 50, 10, 0, 0);
    EXPECT_EQ(view->ItemsBound().cx, 0);
    EXPECT_EQ(view->ItemsBound().cy, 0);
    view->SetFocused(view);
    for (WORD k : {VK_DOWN, VK_RIGHT, VK_NEXT, VK_END})
        Key(k);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), -1);
    bool handled = false;
    WORD a = 'A';
    view->DispatchKeyDown(a, handled);
    EXPECT_TRUE(handled);
}

// ---- scrolling --------------------------------------------------------------------------------

TEST_F(ViewFixture, TheBarFollowsTheContent) {
    // 40 items of 50 x 100, four per line: 1000 pixels of content in a 300-pixel area.
    Layout(216, 300, 50, 100, 0, 0, 40);
    EXPECT_TRUE(VBar()->Visible());
    EXPECT_EQ(VBar()->Max(), 1000);
    EXPECT_EQ(VBar()->PageSize(), 300);
    EXPECT_EQ(VBar()->LargeChange, 100);
    VBar()->SetPosition(900);
    EXPECT_EQ(VBar()->Position(), 701);
    EXPECT_EQ(view->ScrollOffsetY(), 701);

    // Content that fits hides the bar, widens the area and puts the offset back to 0.
    while (collection->GetCount() > 4)
        collection->Delete(collection->GetCount() - 1);
    EXPECT_FALSE(VBar()->Visible());
    EXPECT_EQ(view->ScrollOffsetY(), 0);
    EXPECT_EQ(view->VisibleArea().Width(), 216);
}

TEST_F(ViewFixture, ScrollIncrementsReachTheNextRowBoundary) {
    Layout(216, 300, 50, 100, 0, 10, 40); // line = 110
    const struct {
        bool forward;
        int pos, step;
    } cases[] = {
        {true, 0, 110}, {true, 50, 60},     {true, 105, 115}, // in the spacing: skips the row
        {false, 0, 0},  {false, 110, -110}, {false, 150, -40}, {false, 220, -110},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->GetScrollIncrementSizeY(c.forward, c.pos), c.step)
            << c.forward << " " << c.pos;
}

TEST_F(ViewFixture, MakeVisibleScrollsHardOrThroughTheBar) {
    Layout(216, 300, 50, 100, 0, 0, 40);
    view->MakeVisible(39, false); // row 9: top 900, bottom 1000
    EXPECT_EQ(view->ScrollOffsetY(), 700);
    EXPECT_EQ(VBar()->Position(), 700);
    view->MakeVisible(20, true); // row 5 (500..600) is above: the bar goes to its top
    EXPECT_EQ(VBar()->Position(), 500);
    EXPECT_EQ(view->ScrollOffsetY(), 500); // soft scrolling is off here
    view->MakeVisible(26, true);           // row 6 already in view: nothing moves
    EXPECT_EQ(view->ScrollOffsetY(), 500);
    view->MakeVisible(40, false); // out of range
    view->MakeVisible(-1, false);
    EXPECT_EQ(view->ScrollOffsetY(), 500);
}

TEST_F(ViewFixture, SoftScrollCoversAFifthOfTheRestEachTick) {
    Layout(216, 300, 50, 100, 0, 0, 40);
    view->SetAllowSoftScroll(true);
    VBar()->SetPosition(100);
    std::vector<int> steps;
    int last = view->ScrollOffsetY();
    for (int i = 0; i < 40 && view->Animation(UcpView::vaSoftScroll)->State() == ucpasPlaying;
         ++i) {
        view->OnSoftScroll();
        steps.push_back(view->ScrollOffsetY() - last);
        last = view->ScrollOffsetY();
    }
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 3), (std::vector<int>{20, 16, 13}));
    EXPECT_EQ(view->ScrollOffsetY(), 100);
    // Inertion 1: no animation at all.
    view->SetSoftScrollInertion(1);
    VBar()->SetPosition(300);
    EXPECT_EQ(view->ScrollOffsetY(), 300);
    view->SetSoftScrollInertion(0); // ignored
    EXPECT_EQ(view->SoftScrollInertion(), 1);
}

TEST_F(ViewFixture, TheIdleNoticeComesOnceAfterHalfASecond) {
    Layout(216, 300, 50, 100, 0, 0, 40);
    int idles = 0;
    view->OnIdle = [&](TObject*) { ++idles; };
    UcpAnimationManager* clock = container->AnimationManager();
    view->ResetIdle();
    UcpAnimation* idle = view->Animation(UcpView::vaIdle);
    int ticks = 0;
    while (idles == 0 && ticks < 100) {
        clock->Timer()->OnTimer(nullptr);
        ++ticks;
    }
    EXPECT_EQ(idles, 1);
    EXPECT_TRUE(view->Idle());
    EXPECT_EQ(idle->State(), ucpasStopped);
    for (int i = 0; i < 20; ++i)
        clock->Timer()->OnTimer(nullptr);
    EXPECT_EQ(idles, 1);
    // A scroll starts the wait again.
    view->SetScrollsPosHard(100, -1);
    EXPECT_FALSE(view->Idle());
    EXPECT_EQ(idle->State(), ucpasPlaying);
}

TEST_F(ViewFixture, WhileLockedALayoutChangeWaitsForTheLastEndUpdate) {
    Layout(216, 300, 50, 100, 0, 0, 4);
    view->BeginUpdate();
    view->BeginUpdate();
    for (int i = 0; i < 36; ++i)
        collection->Add(new UcpStandardListItem());
    EXPECT_EQ(view->ItemsBound().cy, 100); // not yet recomputed
    view->EndUpdate();
    EXPECT_EQ(view->ItemsBound().cy, 100);
    view->EndUpdate();
    EXPECT_EQ(view->ItemsBound().cy, 1000);
}

// ---- mouse ------------------------------------------------------------------------------------

TEST_F(ViewFixture, ClicksSelectAndAPlainClickOnEmptySpaceClears) {
    Layout(400, 400, 100, 50, 10, 0, 7);
    int clicks = 0;
    view->OnClick = [&](TObject*, TMouseButton, TShiftState, int, int) { ++clicks; };
    Click(120, 10);
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 1);
    EXPECT_TRUE(view->Focused() == view);
    Click(330, 300); // nothing there
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(clicks, 2);
}

TEST_F(ViewFixture, CtrlTogglesAndShiftExtendsWithMultiSelect) {
    Layout(400, 400, 100, 50, 10, 0, 7);
    view->GetSelectedItems()->SetMultiSelect(true);
    Click(10, 10);              // 0
    Click(230, 10, MK_CONTROL); // + 2
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    Click(230, 10, MK_CONTROL); // - 2
    EXPECT_EQ(Selected(), std::vector<int>{0});
    // The last press (on 2) anchors the range.
    Click(120, 60, MK_SHIFT); // 2 .. 4
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
    // A plain click on one of several selected items leaves only that one.
    Click(10, 60);
    EXPECT_EQ(Selected(), std::vector<int>{3});
}

TEST_F(ViewFixture, AMoveOfMoreThanFivePixelsStartsAnArea) {
    Layout(400, 400, 100, 50, 10, 0, 7);
    view->GetSelectedItems()->SetMultiSelect(true);
    Press(105, 2); // in the spacing
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(110, 7));
    EXPECT_FALSE(view->AreaSelectionRunning()); // exactly five: nothing yet
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(225, 60));
    EXPECT_TRUE(view->AreaSelectionRunning());
    // The item state shows the area before it is applied.
    EXPECT_TRUE(view->GetItemState(4, view->GetItemRect(4)) & ucpisSelected);
    EXPECT_FALSE(view->GetItemState(0, view->GetItemRect(0)) & ucpisSelected);
    Release(225, 60);
    EXPECT_FALSE(view->AreaSelectionRunning());
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 4, 5}));
    // Ending in a spacing leaves that column out.
    Press(105, 2);
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(215, 60));
    Release(215, 60);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 4}));

    // Single selection never starts an area.
    view->GetSelectedItems()->SetMultiSelect(false);
    Press(105, 2);
    container->Perform(WM_MOUSEMOVE, MK_LBUTTON, Pos(215, 60));
    EXPECT_FALSE(view->AreaSelectionRunning());
    Release(215, 60);
}

TEST_F(ViewFixture, ADoubleClickOnAnItemReachesOnDblClick) {
    Layout(400, 400, 100, 50, 10, 0, 7);
    int opened = 0;
    view->OnDblClick = [&](TObject*, TMouseButton, TShiftState, int, int) { ++opened; };
    Click(10, 10);
    container->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(10, 10));
    Release(10, 10);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Selected(), std::vector<int>{0});
}

// ---- keys -------------------------------------------------------------------------------------

TEST_F(ViewFixture, ArrowsMoveTheFocusWithinTheLines) {
    Layout(400, 4000, 100, 50, 10, 0, 8); // three per line: 0 1 2 / 3 4 5 / 6 7
    view->SetFocused(view);
    const struct {
        int from;
        WORD key;
        int to;
    } cases[] = {
        {-1, VK_DOWN, 0}, {0, VK_LEFT, 0}, {0, VK_RIGHT, 1}, {7, VK_RIGHT, 7}, {1, VK_UP, 1},
        {4, VK_UP, 1},    {4, VK_DOWN, 7}, {5, VK_DOWN, 7},  {6, VK_DOWN, 6},  {7, VK_LEFT, 6},
    };
    for (const auto& c : cases) {
        view->GetSelectedItems()->SetFocusedItemIndex(c.from);
        Key(c.key);
        EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), c.to) << c.from << " " << c.key;
        // A key that leaves the focus where it was leaves the selection alone too.
        if (c.to != c.from) {
            EXPECT_EQ(Selected(), std::vector<int>{c.to});
        }
    }
}

TEST_F(ViewFixture, ShiftArrowsExtendFromTheAnchorAndCtrlASelectsAll) {
    Layout(400, 4000, 100, 50, 10, 0, 8);
    view->GetSelectedItems()->SetMultiSelect(true);
    Click(120, 10); // 1 is the anchor
    vcl::msgq::SetKeyDown(VK_SHIFT, true);
    Key(VK_DOWN); // focus 4: 1..4
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
    Key(VK_LEFT); // focus 3
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    vcl::msgq::SetKeyDown(VK_SHIFT, false);
    vcl::msgq::SetKeyDown(VK_CONTROL, true);
    Key('A');
    EXPECT_EQ(Selected().size(), 8u);
    vcl::msgq::SetKeyDown(VK_CONTROL, false);
    // Without Ctrl "A" is still taken, and selects nothing more.
    Key(VK_HOME);
    Key('A');
    EXPECT_EQ(Selected(), std::vector<int>{0});
}

TEST_F(ViewFixture, PageKeysMoveByWholePagesAndScroll) {
    // 40 items, four per line, rows of 100 in 300: three rows a page.
    Layout(216, 300, 50, 100, 0, 0, 40);
    view->SetFocused(view);
    Key(VK_HOME);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 0);
    Key(VK_NEXT);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 12);
    EXPECT_EQ(VBar()->Position(), 300);
    Key(VK_END);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 39);
    EXPECT_EQ(VBar()->Position(), 700);
    // The focus goes up a page and its row comes into view at the top.
    Key(VK_PRIOR);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 27);
    EXPECT_EQ(VBar()->Position(), 600);
    EXPECT_EQ(Selected(), std::vector<int>{27});
}

} // namespace

// The stack view's rows: pitch, hit tests, content size, scroll steps, making rows visible,
// keys, Shift and area selection, and the row width under columns.
#include "itemview/tests/StackViewFixture.h"

#include <tuple>

#include "platform/skin/SkinBars.h"

using namespace stacktest;

namespace {

using Rect = std::tuple<int, int, int, int>;
Rect R(const TRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

TEST_F(StackFixture, RowsFollowThePitchAndTheLineSpacingMisses) {
    Fill(5); // pitch 25: rows of 20 with 5 of spacing
    EXPECT_EQ(R(view->GetItemRect(2)), Rect(0, 50, 400, 70));
    const struct {
        int x, y, index;
    } cases[] = {{10, 0, 0},   {10, 20, 0},  {10, 22, -1},  {10, 25, 1},  {399, 45, 1},
                 {10, 46, -1}, {10, 120, 4}, {10, 126, -1}, {10, 299, -1}};
    for (const auto& c : cases) {
        TRect r;
        UcpItem* item = view->GetItemAt(c.x, c.y, &r);
        EXPECT_EQ(item ? collection->IndexOf(item) : -1, c.index) << c.y;
        if (item) {
            EXPECT_EQ(R(r), R(view->GetItemRect(c.index)));
        }
    }
    // A fixed width: points beyond it miss.
    view->SetAutoItemWidth(false);
    view->SetItemWidth(100);
    EXPECT_NE(view->GetItemAt(100, 5), nullptr);
    EXPECT_EQ(view->GetItemAt(101, 5), nullptr);

    // Five rows: 5 x 20 + 4 x 5 and the offsets.
    view->SetItemsOffsets({0, 3, 0, 4});
    EXPECT_EQ(view->ItemsBound().cy, 5 * 20 + 4 * 5 + 3 + 4);
    EXPECT_EQ(view->ItemsBound().cx, 100);
    collection->Clear();
    EXPECT_EQ(view->ItemsBound().cy, 0);
}

TEST_F(StackFixture, ScrollStepsGoFromRowStartToRowStart) {
    Fill(30);
    const struct {
        bool down;
        int position, step;
    } cases[] = {{true, 0, 25}, {false, 30, -5}, {false, 25, -25}, {true, 22, 28}, {false, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(view->GetScrollIncrementSizeY(c.down, c.position), c.step) << c.position;

    // 30 rows: 745 pixels in a page of 300; scrolled rows move up.
    ASSERT_TRUE(container->VertScrollBarVisible());
    EXPECT_EQ(container->VerticalScrollBar()->Max(), 745);
    view->SetScrollsPosHard(30, -1);
    EXPECT_EQ(R(view->GetItemRect(2)), Rect(0, 20, 384, 40));

    // Below the page: aligned to the bottom; above: to the top.
    view->MakeVisible(20, false);
    EXPECT_EQ(view->ScrollOffsetY(), 20 * 25 + 20 - 300);
    view->MakeVisible(3, false);
    EXPECT_EQ(view->ScrollOffsetY(), 75);
    view->MakeVisible(5, false); // already in view
    EXPECT_EQ(view->ScrollOffsetY(), 75);
}

TEST_F(StackFixture, KeysMoveTheFocusByRowAndByPage) {
    Fill(30);
    view->GetSelectedItems()->SetMultiSelect(true);
    view->SetFocused(view);
    Key(VK_NEXT); // no focus yet: the last row of the first page (12 rows of 25 in 300)
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 11);
    EXPECT_EQ(Selected(), std::vector<int>{11});
    Key(VK_DOWN);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 12);
    vcl::msgq::SetKeyDown(VK_SHIFT, true);
    Key(VK_DOWN);
    Key(VK_DOWN);
    vcl::msgq::SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(Selected(), (std::vector<int>{12, 13, 14}));
    Key(VK_LEFT); // not a row key
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 14);
    Key(VK_HOME);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(view->ScrollOffsetY(), 0);
    Key(VK_NEXT); // from row 0 in view: one page of rows further
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 12);
    EXPECT_EQ(container->VerticalScrollBar()->Position(), 300);
    Key(VK_END);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 29);
    EXPECT_EQ(view->ScrollOffsetY(), 445);
    Key(VK_UP);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 28);

    // "A" alone is swallowed; with Ctrl it selects every row.
    bool handled = false;
    WORD a = 'A';
    view->DispatchKeyDown(a, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Selected().size(), 1u);
    vcl::msgq::SetKeyDown(VK_CONTROL, true);
    Key('A');
    vcl::msgq::SetKeyDown(VK_CONTROL, false);
    EXPECT_EQ(Selected().size(), 30u);
}

TEST_F(StackFixture, ShiftClicksAndAreasSelectRuns) {
    Fill(5);
    view->GetSelectedItems()->SetMultiSelect(true);
    Click(50, 30);           // row 1
    Click(50, 80, MK_SHIFT); // row 3
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    Click(50, 5, MK_SHIFT); // back over the anchor to row 0
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));

    // A band from below the rows up into row 1 (at y 30).
    Press(200, 200);
    Move(200, 30, MK_LBUTTON);
    ASSERT_TRUE(view->AreaSelectionRunning());
    Release(200, 30);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
    // Starting in the spacing under row 0 does not take row 0.
    Press(200, 200);
    Move(200, 22, MK_LBUTTON);
    Release(200, 22);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StackFixture, RowsTakeTheWidthOfTheColumns) {
    Fill(3);
    UcpColumns* cols = Columns({100, 50});
    view->SetShowColumnHeader(false);
    EXPECT_EQ(view->GetItemWidth(), 150);
    EXPECT_EQ(view->GetItemRect(0).Width(), 150);
    view->SetAutoItemWidthByColumns(false);
    EXPECT_EQ(view->GetItemWidth(), 400);
    cols->GetItem(1)->SetWidth(500);
    EXPECT_EQ(view->GetItemWidth(), 600);
    view->SetAutoItemWidthByColumns(true);
    EXPECT_EQ(view->GetItemWidth(), 600);
    // Wider than the view: the content bound makes the horizontal bar show.
    EXPECT_EQ(view->ItemsBound().cx, 600);
    EXPECT_TRUE(container->HorzScrollBarVisible());
    // A hidden column leaves the rows.
    cols->GetItem(1)->SetVisible(false);
    EXPECT_EQ(view->GetItemWidth(), 100);
    EXPECT_EQ(view->GetColumnOffset(1), 100);
    EXPECT_EQ(view->GetColumnOffset(7), 0);
}

TEST_F(StackFixture, TheHeaderTakesTheTopOfTheView) {
    Fill(3);
    Columns({100, 50});
    view->SetColumnHeaderHeight(24);
    EXPECT_EQ(R(view->GetColumns()->HeaderArea()), Rect(0, 0, 400, 24));
    EXPECT_EQ(view->VisibleArea().top, 24);
    EXPECT_EQ(R(view->GetItemRect(0)), Rect(0, 24, 150, 44));
    // A press in the header selects nothing.
    Click(20, 10);
    EXPECT_TRUE(Selected().empty());
    Click(20, 30);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    view->SetColumnHeaderHeight(0); // ignored
    EXPECT_EQ(view->ColumnHeaderHeight(), 24);
}

} // namespace

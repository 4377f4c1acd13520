// The stack view's rows: pitch, hit tests, content size, scroll steps, making rows visible,
// keys, Shift and area selection, and the row width under columns.
#include "itemview/tests/StackViewFixture.h"

#include <tuple>

#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpGroups.h"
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

// ---- groups -----------------------------------------------------------------------------------

namespace {

class CountingHeaders : public UcpStandardGroupHeaderView {
public:
    using UcpStandardGroupHeaderView::UcpStandardGroupHeaderView;
    void DrawGroupHeader(UcpGroup* Group, UcpDrawDescriptor* Desc) override {
        drawn.push_back(Group->GetIndex());
        UcpStandardGroupHeaderView::DrawGroupHeader(Group, Desc);
    }
    std::vector<int> drawn;
};

class CountingRows : public UcpStandardListItemView {
public:
    using UcpStandardListItemView::UcpStandardListItemView;
    void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override {
        drawn.push_back(Item->GetIndex());
        UcpStandardListItemView::DrawItem(Item, Desc, State);
    }
    std::vector<int> drawn;
};

// Groups A {0..3}, B {4, 5} collapsed, C {6} hidden, D {7, 8}; pitch 25, header 20,
// spacings 10 before and after.
class GroupedStack : public StackFixture {
protected:
    void SetUp() override {
        StackFixture::SetUp();
        Fill(9);
        groups = collection->StandardGroups();
        const int members[4][4] = {{0, 1, 2, 3}, {4, 5, -1, -1}, {6, -1, -1, -1}, {7, 8, -1, -1}};
        for (int k = 0; k < 4; ++k) {
            g[k] = std::make_unique<UcpStandardGroup>(groups);
            groups->Add(g[k].get());
            for (int i : members[k])
                if (i >= 0)
                    g[k]->Add(collection->GetItem(i));
        }
        g[1]->SetExpanded(false);
        g[2]->SetVisible(false);
        headers = new CountingHeaders(form.get());
        view->SetGroupHeaderView(headers);
        view->SetShowInGroups(true);
    }
    void TearDown() override {
        groups->Clear();
        StackFixture::TearDown();
    }
    int At(int y) {
        UcpItem* item = view->GetItemAt(50, y);
        return item ? collection->IndexOf(item) : -1;
    }
    UcpStandardGroups* groups = nullptr;
    std::unique_ptr<UcpStandardGroup> g[4];
    CountingHeaders* headers = nullptr;
};

TEST_F(GroupedStack, GroupsStackRowsUnderTheirHeaders) {
    const int heights[] = {125, 20, 0, 75};
    const int offsets[] = {0, 135, 165, 165};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(view->ComputeGroupHeight(g[k].get()), heights[k]) << k;
        EXPECT_EQ(view->GetGroupOffset(k), offsets[k]) << k;
    }
    EXPECT_EQ(view->ItemsBound().cy, 240);
    EXPECT_EQ(R(view->GetItemRectGrouped({2, 0})), Rect(0, 80, 400, 100));
    EXPECT_EQ(R(view->GetItemRectGrouped({1, 3})), Rect(0, 220, 400, 240));
    EXPECT_EQ(R(view->GetItemRect(0)), Rect(0, 0, 0, 0)); // only grouped rectangles
    const struct {
        int y, index;
    } cases[] = {{10, -1}, {30, 0}, {50, 0}, {52, -1}, {55, 1}, {145, -1}, {200, 7}, {245, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(At(c.y), c.index) << c.y;
    TRect r;
    EXPECT_EQ(view->GetGroupAt(0, 10, true, r), g[0].get());
    EXPECT_EQ(R(r), Rect(0, 0, 400, 20));
    EXPECT_EQ(view->GetGroupAt(0, 60, true, r), nullptr);
    EXPECT_EQ(view->GetGroupAt(0, 60, false, r), g[0].get());
    EXPECT_EQ(R(r), Rect(0, 0, 400, 125));
    EXPECT_EQ(view->GetGroupAt(0, 150, false, r), g[1].get());

    // Every header once, every shown row once; headers after the rows.
    auto* rows = new CountingRows(form.get());
    container->SetItemView(rows);
    container->RenderCache();
    EXPECT_EQ(rows->drawn, (std::vector<int>{0, 1, 2, 3, 7, 8}));
    EXPECT_EQ(headers->drawn, (std::vector<int>{0, 1, 3}));
}

TEST_F(GroupedStack, ScrollStepsStopAtGroupTopsAndRows) {
    container->SetBounds(0, 0, 400, 150);
    ASSERT_TRUE(container->VertScrollBarVisible());
    const struct {
        bool down;
        int position, step;
    } cases[] = {
        {true, 0, 55}, {true, 105, 60}, {false, 165, -60}, {false, 55, -55}, {false, 80, -25}};
    for (const auto& c : cases)
        EXPECT_EQ(view->GetScrollIncrementSizeY(c.down, c.position), c.step) << c.position;
    // The first row of a group brings the header into view.
    view->MakeVisible(8, false);
    EXPECT_EQ(view->ScrollOffsetY(), 90);
    view->MakeVisible(0, false);
    EXPECT_EQ(view->ScrollOffsetY(), 0);
}

TEST_F(GroupedStack, KeysAndShiftClicksCrossGroups) {
    view->GetSelectedItems()->SetMultiSelect(true);
    view->SetFocused(view);
    Key(VK_END);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 8);
    Key(VK_UP);
    Key(VK_UP); // past the collapsed and the hidden group
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 3);
    Key(VK_DOWN);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 7);
    Key(VK_HOME);
    EXPECT_EQ(Selected(), std::vector<int>{0});

    Click(50, 10);            // a header: no row
    Click(50, 85);            // row 2 of A
    Click(50, 200, MK_SHIFT); // row 0 of D
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 7}));
    // An area from the spacing under A's row 1 down into D.
    Press(50, 247);
    Move(50, 78, MK_LBUTTON);
    Release(50, 78);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 7, 8}));
}

} // namespace

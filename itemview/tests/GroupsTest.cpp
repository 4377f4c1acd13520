// Groups: the grouped collection's translations, the standard groups' notices, and the
// wrapped-line view's grouped layout with open, closed and hidden groups, its headers and
// their expand buttons, and the keys across groups.
#include "itemview/tests/ViewTestSupport.h"

#include <tuple>

#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpScButton.h"
#include "itemview/UcpSelectedItemsGrouped.h"
#include "itemview/tests/SkinFixture.h"

using namespace viewtest;

namespace {

// Counts the items it is asked to draw, by collection index.
class CountingItemView : public UcpStandardListItemView {
public:
    using UcpStandardListItemView::UcpStandardListItemView;
    void DrawItem(UcpItem* Item, UcpDrawDescriptor* Desc, UcpItemStateFlags State) override {
        drawn.push_back(Item ? Item->GetIndex() : -1);
        UcpStandardListItemView::DrawItem(Item, Desc, State);
    }
    std::vector<int> drawn;
};

TEST(Groups, TranslationsFindOccurrencesInGroupOrder) {
    // The items outlive the list that refers to them.
    std::vector<std::unique_ptr<UcpStandardListItem>> items;
    UcpStandardListCollection list(nullptr);
    for (int i = 0; i < 4; ++i) {
        items.push_back(std::make_unique<UcpStandardListItem>());
        list.Add(items.back().get());
    }
    UcpStandardGroups* groups = list.StandardGroups();
    UcpStandardGroup a(groups), b(groups);
    groups->Add(&a);
    groups->Add(&b);
    a.Add(items[1].get());
    a.Add(items[2].get());
    b.Add(items[0].get());
    b.Add(items[2].get());
    b.Add(items[2].get()); // twice in one group
    EXPECT_EQ(list.ComputeGroupedItemsCount(), 5);
    EXPECT_EQ(list.FindGroupedItem(2), items[0].get());
    EXPECT_EQ(list.FindGroupedItem(5), nullptr);
    EXPECT_EQ(list.IndexOfGroupedItem(items[2].get(), 0), 1);
    EXPECT_EQ(list.IndexOfGroupedItem(items[2].get(), 2), 3);
    EXPECT_EQ(list.IndexOfGroupedItem(items[3].get(), 0), -1);
    const struct {
        int index;
        UcpGroupedItemInfo from, found;
    } cases[] = {
        {2, {}, {1, 0}},   {2, {2, 0}, {1, 1}}, {2, {2, 1}, {2, 1}},
        {3, {}, {-1, -1}}, {9, {}, {-1, -1}},   {0, {0, 5}, {-1, -1}},
    };
    for (const auto& c : cases) {
        const UcpGroupedItemInfo r = list.TranslateIndexToGroup(c.index, c.from);
        EXPECT_EQ(std::tie(r.Index, r.Group), std::tie(c.found.Index, c.found.Group)) << c.index;
    }
    EXPECT_EQ(list.TranslateIndexToGlobal({0, 1}), 0);
    EXPECT_EQ(list.TranslateIndexToGlobal({3, 1}), -1);
    EXPECT_EQ(list.TranslateIndexToGlobal({0, 2}), -1);
    // Deleting an item from the list removes its first occurrence from every group.
    list.Delete(2);
    EXPECT_EQ(a.GetItemsCount(), 1);
    EXPECT_EQ(b.GetItemsCount(), 2);
    groups->Clear();
}

TEST(Groups, ListAndGroupChangesAreReported) {
    UcpStandardListCollection list(nullptr);
    std::vector<std::string> seen;
    list.OnCollectionChange = [&](TObject*, UcpEventDescription* d) {
        if (auto* e = dynamic_cast<UcpGroupsEventDesc*>(d))
            seen.push_back("groups " + std::to_string(e->OldIndex) + "," +
                           std::to_string(e->NewIndex));
        else if (auto* e = dynamic_cast<UcpGroupEventDesc*>(d))
            seen.push_back("group " + std::to_string(e->Group) + " " + std::to_string(e->OldIndex) +
                           "," + std::to_string(e->NewIndex));
        else if (auto* e = dynamic_cast<UcpGroupStateEventDesc*>(d))
            seen.push_back("state " + std::to_string(e->Group) + " " + std::to_string(e->Kind));
    };
    UcpStandardGroups* groups = list.StandardGroups();
    UcpStandardGroup a(groups), b(groups);
    groups->Add(&a);
    groups->Insert(1, &b); // at count: appends
    groups->Insert(3, &b); // past count: nothing
    groups->Move(1, 1);
    UcpStandardListItem item;
    b.Add(&item);
    b.Insert(2, &item); // past count: nothing
    b.SetExpanded(false);
    b.SetExpanded(false); // unchanged: nothing
    b.SetVisible(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"groups -1,0", "groups -1,1", "groups 1,1",
                                              "group 1 -1,0", "state 1 0", "state 1 1"}));
    groups->Clear();
}

class GroupedFixture : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        Layout(400, 600, 100, 50, 10, 0, 9);
        groups = collection->StandardGroups();
        for (int k = 0; k < 4; ++k) {
            g[k] = std::make_unique<UcpStandardGroup>(groups);
            g[k]->SetCaption(std::string(1, static_cast<char>('A' + k)));
            groups->Add(g[k].get());
        }
        const int members[4][4] = {{0, 1, 2, 3}, {4, 5, -1, -1}, {6, -1, -1, -1}, {7, 8, -1, -1}};
        for (int k = 0; k < 4; ++k)
            for (int i : members[k])
                if (i >= 0)
                    g[k]->Add(collection->GetItem(i));
        g[1]->SetExpanded(false);
        g[2]->SetVisible(false);
        header = new UcpStandardGroupHeaderView(form.get());
        view->SetGroupHeaderView(header);
        view->SetShowInGroups(true);
    }
    void TearDown() override {
        groups->Clear();
        ViewFixture::TearDown();
    }
    UcpStandardGroups* groups = nullptr;
    std::unique_ptr<UcpStandardGroup> g[4];
    UcpStandardGroupHeaderView* header = nullptr;
};

TEST_F(GroupedFixture, GroupsStackWithTheirHeadersAndSpacings) {
    ASSERT_EQ(view->ComputeItemsInLineCount(), 3);
    const int heights[] = {130, 20, 0, 80};
    const int offsets[] = {0, 140, 170, 170};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(view->ComputeGroupHeight(g[k].get()), heights[k]) << k;
        EXPECT_EQ(view->GetGroupOffset(k), offsets[k]) << k;
    }
    EXPECT_EQ(view->ItemsBound().cy, 250);
    EXPECT_EQ(R(view->GetItemRectGrouped({2, 0})), Box(220, 30, 320, 80));
    EXPECT_EQ(R(view->GetItemRectGrouped({3, 0})), Box(0, 80, 100, 130));
    EXPECT_EQ(R(view->GetItemRectGrouped({1, 3})), Box(110, 200, 210, 250));
    EXPECT_EQ(R(view->GetItemRect(1)), Box(0, 0, 0, 0)); // no simple rectangles in groups
}

TEST_F(GroupedFixture, HitTestsSkipHeadersAndSpacings) {
    const struct {
        int x, y;
        UcpGroupedItemInfo at;
        int item;
    } cases[] = {
        {10, 10, {}, -1},                          // A's header
        {10, 25, {}, -1},                          // the spacing under it
        {10, 35, {0, 0}, 0},   {230, 90, {}, -1},  // past A's last item
        {10, 150, {}, -1},                         // B's header (B is closed)
        {120, 205, {1, 3}, 8}, {120, 260, {}, -1}, // below everything
    };
    for (const auto& c : cases) {
        const UcpGroupedItemInfo r = view->GetItemAtGrouped(c.x, c.y, nullptr);
        EXPECT_EQ(std::tie(r.Index, r.Group), std::tie(c.at.Index, c.at.Group))
            << c.x << "," << c.y;
        UcpItem* item = view->GetItemAt(c.x, c.y);
        EXPECT_EQ(item ? collection->IndexOf(item) : -1, c.item) << c.x << "," << c.y;
    }
    TRect r;
    EXPECT_EQ(view->GetGroupAt(10, 10, true, r), g[0].get());
    EXPECT_EQ(R(r), Box(0, 0, 400, 20));
    EXPECT_EQ(view->GetGroupAt(10, 100, true, r), nullptr);
    EXPECT_EQ(view->GetGroupAt(10, 100, false, r), g[0].get());
    EXPECT_EQ(R(r), Box(0, 0, 400, 130));
    EXPECT_EQ(view->GetGroupAt(10, 175, true, r), g[3].get()); // C takes no room
}

TEST_F(GroupedFixture, TheExpandButtonOpensAndClosesItsGroup) {
    UcpScButton* button = header->GetExpandButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(R(button->GetControlRect(TRect(0, 140, 400, 160))), Box(375, 140, 395, 160));
    int clicks = 0;
    view->OnClick = [&](TObject*, TMouseButton, TShiftState, int, int) { ++clicks; };
    view->GetSelectedItems()->Select(1);
    container->Perform(WM_MOUSEMOVE, 0, Pos(385, 150)); // the pointer comes over the button
    Click(385, 150);
    EXPECT_TRUE(g[1]->Expanded());
    EXPECT_EQ(view->ComputeGroupHeight(g[1].get()), 80);
    EXPECT_EQ(view->ItemsBound().cy, 310);
    EXPECT_EQ(Selected(), std::vector<int>{1}); // a header press clears nothing
    EXPECT_EQ(view->CaptureCount(), 0);
    Click(385, 150);
    EXPECT_FALSE(g[1]->Expanded());
    // A click on the header away from the button changes nothing.
    Click(100, 150);
    EXPECT_FALSE(g[1]->Expanded());
    EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(GroupedFixture, HeadersAreDrawnOverTheItemsWithTheirButtons) {
    view->GetSelectedItems()->Select(3);
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(img.pixel(100, 19), 175, 175, 175, 4));     // A's separator line
    EXPECT_TRUE(IsRgb(img.pixel(385, 10), 0x80, 0x80, 0x80, 4));  // A's button face
    EXPECT_TRUE(IsRgb(img.pixel(385, 150), 0x80, 0x80, 0x80, 4)); // B's (closed) button face
    EXPECT_TRUE(IsRgb(img.pixel(50, 100), 0x8F, 0x8F, 0x8F, 2));  // item 3, selected
    EXPECT_TRUE(IsRgb(img.pixel(150, 100), 127, 127, 127, 2));    // A's free cell
    EXPECT_TRUE(IsRgb(img.pixel(50, 165), 127, 127, 127, 2));     // after B: spacing
    // Hiding the headers' painter leaves the items where they are.
    view->SetGroupHeaderView(nullptr);
    const QImage bare = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(bare.pixel(385, 10), 127, 127, 127, 2));
    EXPECT_TRUE(IsRgb(bare.pixel(50, 100), 0x8F, 0x8F, 0x8F, 2));
}

TEST_F(GroupedFixture, SkinnedHeadersTakeTheButtonFacesAndTheGroupsIcons) {
    // Faces 10 x 10: plain red, hot green; icons 8 x 8: open magenta, closed yellow.
    QImage pic(40, 10, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 0, 255), qRgb(255, 255, 0)};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            pic.setPixel(x, y, colours[x / 10]);
    const std::string ini =
        "[SKINCONTROLS]\ncount=1\n0=groups:ucpskindata\n\n[groups]\npictureindex=0\n"
        "RectNames=SubControls.Common.DefaultButton.Solid "
        "SubControls.Common.DefaultButton.Activated.Solid SubControls.Icons.IconExpanded.Solid "
        "SubControls.Icons.IconCollapsed.Solid\n"
        "SubControls.Common.DefaultButton.Solid=0,0,10,10\n"
        "SubControls.Common.DefaultButton.Solid.Client=2,2,8,8\n"
        "SubControls.Common.DefaultButton.Activated.Solid=10,0,20,10\n"
        "SubControls.Common.DefaultButton.Activated.Solid.Client=2,2,8,8\n"
        "SubControls.Icons.IconExpanded.Solid=20,0,28,8\n"
        "SubControls.Icons.IconExpanded.Solid.Client=0,0,8,8\n"
        "SubControls.Icons.IconCollapsed.Solid=30,0,38,8\n"
        "SubControls.Icons.IconCollapsed.Solid.Client=0,0,8,8\n";
    RegisterUcpSkinData();
    TspSkinData skin(nullptr);
    skin.LoadFromFolder(itemviewtest::MakeSkin("groups", ini, {pic}).string());
    view->SetSkinDataName("groups");
    header->SetSkinDataName("groups");
    container->SetSkinData(&skin);

    // Button 375..395 by 20; its content 16 x 16 from 2 pixels in; the icon and the three
    // pixels of spacing after it centred: the icon at 379..387, 6..14 of the header.
    const struct {
        int x, y;
        QRgb colour;
        const char* what;
    } open[] = {
        {383, 10, qRgb(255, 0, 255), "A's icon: open"},
        {383, 150, qRgb(255, 255, 0), "B's icon: closed"},
        {376, 1, qRgb(255, 0, 0), "A's face"},
        {391, 10, qRgb(255, 0, 0), "A's face right of the icon"},
        {394, 159, qRgb(255, 0, 0), "B's face"},
        {378, 10, qRgb(255, 0, 0), "left of the icon"},
        {100, 19, qRgb(175, 175, 175), "A's separator line, still drawn"},
        {397, 10, qRgb(127, 127, 127), "right of the button"},
    };
    const QImage img = container->RenderCache()->ToImage();
    for (const auto& c : open)
        EXPECT_TRUE(
            IsRgb(img.pixel(c.x, c.y), qRed(c.colour), qGreen(c.colour), qBlue(c.colour), 2))
            << c.what;

    // The pointer over B's button lights its face only; a click opens B and its icon follows.
    container->Perform(WM_MOUSEMOVE, 0, Pos(385, 150));
    const QImage hot = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(hot.pixel(391, 150), 0, 255, 0, 2));
    EXPECT_TRUE(IsRgb(hot.pixel(391, 10), 255, 0, 0, 2));
    Click(385, 150);
    container->Perform(WM_MOUSEMOVE, 0, Pos(200, 300));
    const QImage opened = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(opened.pixel(383, 150), 255, 0, 255, 2));
    EXPECT_TRUE(IsRgb(opened.pixel(391, 150), 255, 0, 0, 2));
    container->SetSkinData(nullptr);
}

TEST_F(GroupedFixture, ArrowsCrossIntoTheNeighbouringShownGroups) {
    view->SetFocused(view);
    const KeyCase cases[] = {
        {1, VK_DOWN, 3},  {3, VK_DOWN, 7},  {7, VK_UP, 3}, {7, VK_LEFT, 3},
        {3, VK_RIGHT, 7}, {8, VK_RIGHT, 8}, {0, VK_UP, 0}, {-1, VK_DOWN, 0},
    };
    for (const auto& c : cases) {
        view->GetSelectedItems()->SetFocusedItemIndex(c.from);
        Key(c.key);
        EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), c.to) << c.from << " " << c.key;
    }
}

TEST_F(GroupedFixture, ScrollStepsStopAtOpenGroupsTopsAndTheirFurtherRows) {
    // Stops: A 0 (its first row comes with its header), 80; D 170, 200. B is closed and
    // C hidden: neither is a stop.
    const struct {
        bool forward;
        int pos, step;
    } cases[] = {
        {true, 0, 80},     {true, 30, 50},    {true, 80, 90},   {true, 140, 30},  {false, 200, -30},
        {false, 150, -70}, {false, 100, -20}, {false, 80, -80}, {false, 30, -30},
    };
    container->SetBounds(0, 0, 416, 100); // content 250 in 100: the bar shows
    ASSERT_TRUE(container->VertScrollBarVisible());
    for (const auto& c : cases)
        EXPECT_EQ(view->GetScrollIncrementSizeY(c.forward, c.pos), c.step)
            << c.forward << " " << c.pos;
}

TEST_F(GroupedFixture, PageAndEndKeysWalkOnlyTheShownGroups) {
    container->SetBounds(0, 0, 416, 100); // a page of 100: two lines
    view->SetFocused(view);
    const KeyCase cases[] = {
        {0, VK_NEXT, 7},  // past closed B and hidden C to D's first line
        {7, VK_NEXT, 8},  // less than half a page on: D's last item
        {8, VK_PRIOR, 3}, // the same column a page up, on A's last line
        {3, VK_PRIOR, 0}, {6, VK_END, 8}, {8, VK_HOME, 0}, // 6: in hidden C
    };
    for (const auto& c : cases) {
        view->GetSelectedItems()->SetFocusedItemIndex(c.from);
        Key(c.key);
        EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), c.to) << c.from << " " << c.key;
        EXPECT_EQ(Selected(), std::vector<int>{c.to}) << c.from << " " << c.key;
    }
    // Page Up into the first shown group brings its header into view.
    view->GetSelectedItems()->SetFocusedItemIndex(8);
    Key(VK_PRIOR);
    EXPECT_EQ(VBar()->Position(), 0);
    // Home and End skip closed groups at either end.
    g[0]->SetExpanded(false);
    Key(VK_HOME);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 7);
    g[0]->SetExpanded(true);
    g[3]->SetExpanded(false);
    Key(VK_END);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 3);
}

class ItemShownTwice : public GroupedFixture {
protected:
    void SetUp() override {
        GroupedFixture::SetUp();
        g[3]->Add(collection->GetItem(0)); // D: 7 8 0; item 0 also at (0, 0)
        view->GetSelectedItems()->SetMultiSelect(true);
        view->SetFocused(view);
    }
    UcpSelectedItemsGrouped* Sel() {
        return dynamic_cast<UcpSelectedItemsGrouped*>(view->GetSelectedItems());
    }
    std::vector<std::pair<int, int>> Positions() {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < Sel()->GetCountGrouped(); ++i)
            r.emplace_back(Sel()->GetItemIndexGrouped(i).Index,
                           Sel()->GetItemIndexGrouped(i).Group);
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(ItemShownTwice, APressSelectsAndFocusesThePositionPressed) {
    Click(260, 220); // item 0 where D shows it
    EXPECT_TRUE(Sel()->FocusedItemIndexGrouped() == UcpGroupedItemInfo(2, 3));
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_TRUE(IsRgb(img.pixel(270, 240), 0x8F, 0x8F, 0x8F, 2)); // (2, 3): selected
    EXPECT_TRUE(IsRgb(img.pixel(50, 40), 127, 127, 127, 2));      // (0, 0): not
    // A plain click on one of several selected positions leaves only that one.
    Click(50, 40, MK_CONTROL);
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 3}}));
    Click(260, 220);
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST_F(ItemShownTwice, ShiftSelectionRunsOverPositionsInGroupOrder) {
    Click(150, 220); // (1, 3): item 8, the anchor
    Click(260, 220, MK_SHIFT);
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 8}));
    // Backwards through closed B and hidden C as well, down to (2, 0).
    Click(260, 40, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(Sel()->IsSelected(UcpGroupedItemInfo(2, 3)));
    // Shift with an arrow runs from the same anchor.
    vcl::msgq::SetKeyDown(VK_SHIFT, true);
    Sel()->SetFocusedItemIndexGrouped({1, 3});
    Key(VK_RIGHT);
    vcl::msgq::SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    EXPECT_TRUE(Sel()->FocusedItemIndexGrouped() == UcpGroupedItemInfo(2, 3));
}

TEST_F(ItemShownTwice, AGroupedRepaintDrawsThatPositionAlone) {
    auto* counting = new CountingItemView(form.get());
    container->SetItemView(counting);
    Sel()->Select(UcpGroupedItemInfo(2, 3));
    container->RenderCache();
    counting->drawn.clear();
    std::unique_ptr<UcpInvalidateInfoItemGrouped> info(
        UcpInvalidateInfoItemGrouped::Create(view->GetItemRectGrouped({2, 3}), {2, 3}));
    ASSERT_TRUE(info);
    EXPECT_TRUE(container->PartialInvalidate(info.get()));
    const QImage img = container->RenderCache()->ToImage();
    EXPECT_EQ(counting->drawn, std::vector<int>{0});
    EXPECT_TRUE(IsRgb(img.pixel(270, 240), 0x8F, 0x8F, 0x8F, 2)); // in its own state
    std::unique_ptr<UcpInvalidateInfo> copy(info->Clone());
    EXPECT_TRUE(dynamic_cast<UcpInvalidateInfoItemGrouped*>(copy.get())->Info ==
                UcpGroupedItemInfo(2, 3));
    EXPECT_EQ(UcpInvalidateInfoItemGrouped::Create(TRect(0, 0, 5, 5), {1, -1}), nullptr);
    EXPECT_EQ(UcpInvalidateInfoItemGrouped::Create(TRect(0, 0, 0, 5), {1, 1}), nullptr);
}

TEST_F(ItemShownTwice, GoingLocalKeepsTheSharedPositions) {
    Sel()->SetGlobal(true);
    Sel()->Select(UcpGroupedItemInfo(2, 3));
    Sel()->SetGlobal(false);
    EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_TRUE(view->GetItemStateGrouped({2, 3}, view->GetItemRectGrouped({2, 3})) &
                ucpisSelected);
    EXPECT_FALSE(view->GetItemStateGrouped({0, 0}, view->GetItemRectGrouped({0, 0})) &
                 ucpisSelected);
}

// Records what reaches it.
class RecordingHeaderView : public UcpStandardGroupHeaderView {
public:
    using UcpStandardGroupHeaderView::UcpStandardGroupHeaderView;
    void MouseDblClick(TMouseButton, TShiftState, int, int Y) override {
        seen.push_back("dbl " + std::to_string(Y));
    }
    void MouseEnter(int, int) override { seen.push_back("enter"); }
    void KeyDown(WORD& Key, bool&) override { seen.push_back("key " + std::to_string(Key)); }
    void KeyPress(char16_t&, bool&) override { seen.push_back("press"); }
    void OnKillFocus() override { seen.push_back("kill"); }
    std::string GetHintText(int, int Y) override { return "  group at " + std::to_string(Y) + " "; }
    std::vector<std::string> seen;
};

TEST_F(GroupedFixture, TheHeaderViewTakesItsInput) {
    auto* rec = new RecordingHeaderView(form.get());
    view->SetGroupHeaderView(rec);
    int dbl = 0;
    view->OnDblClick = [&](TObject*, TMouseButton, TShiftState, int, int) { ++dbl; };
    container->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, Pos(100, 150));
    Release(100, 150);
    EXPECT_EQ(dbl, 1);
    view->DispatchMouseEnter(100, 10);
    // Hints over a header are the header view's; over an item, the item painter's.
    view->DispatchShowHint(100, 150);
    EXPECT_EQ(view->HintText(), "group at 150");
    view->HideHint();
    view->DispatchShowHint(10, 25); // under A's header
    EXPECT_EQ(view->HintText(), "");
    // A key the view leaves goes to the header view as well; a focused header view alone
    // takes the keys, and hears of losing the focus.
    view->SetFocused(view);
    Key('Z');
    rec->SetFocused();
    view->GetSelectedItems()->SetFocusedItemIndex(0);
    Key(VK_DOWN);
    EXPECT_EQ(view->GetSelectedItems()->FocusedItemIndex(), 0);
    container->Perform(WM_CHAR, 'q', 0);
    rec->RestoreFocus();
    EXPECT_EQ(view->Focused(), view);
    EXPECT_EQ(rec->seen,
              (std::vector<std::string>{"dbl 150", "enter", "key 90", "key 40", "press", "kill"}));
    // The header's cursor shows at once over a header.
    Move(100, 150);
    rec->SetCursor(crHandPoint);
    EXPECT_EQ(container->Cursor(), crHandPoint);
    Move(50, 40);
    EXPECT_EQ(container->Cursor(), crDefault);
}

} // namespace

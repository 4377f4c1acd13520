// The grouped selection: positions and indexes kept consistent, single selection across
// occurrences, select-all of expanded groups, multi-select switched off, and positions that
// follow items and groups removed, inserted and moved.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "itemview/UcpSelectedItemsGrouped.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace {

using Pos = std::pair<int, int>; // (index in group, group)

class GroupedSelection : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 8; ++i) {
            items.push_back(std::make_unique<UcpStandardListItem>());
            list.Add(items.back().get());
        }
        groups = list.StandardGroups();
        for (auto& g : g_) {
            g = std::make_unique<UcpStandardGroup>(groups);
            groups->Add(g.get());
        }
        // Group 0: items 0 1 2; group 1: 3 4 5 6 7 2; group 2: 2 1.
        for (int i : {0, 1, 2})
            g_[0]->Add(items[i].get());
        for (int i : {3, 4, 5, 6, 7, 2})
            g_[1]->Add(items[i].get());
        for (int i : {2, 1})
            g_[2]->Add(items[i].get());
        sel = dynamic_cast<UcpSelectedItemsGrouped*>(list.GetSelectedItems());
        ASSERT_NE(sel, nullptr);
        sel->SetMultiSelect(true);
    }
    void TearDown() override { groups->Clear(); }
    std::vector<Pos> Positions() {
        std::vector<Pos> r;
        for (int i = 0; i < sel->GetCountGrouped(); ++i) {
            const UcpGroupedItemInfo p = sel->GetItemIndexGrouped(i);
            r.emplace_back(p.Index, p.Group);
        }
        std::sort(r.begin(), r.end(), [](Pos a, Pos b) {
            return std::tie(a.second, a.first) < std::tie(b.second, b.first);
        });
        return r;
    }
    std::vector<int> Indexes() {
        std::vector<int> r;
        for (int i = 0; i < sel->GetCount(); ++i)
            r.push_back(sel->GetItemIndex(i));
        std::sort(r.begin(), r.end());
        return r;
    }

    std::vector<std::unique_ptr<UcpStandardListItem>> items; // outlive the list
    UcpStandardListCollection list{nullptr};
    UcpStandardGroups* groups = nullptr;
    std::unique_ptr<UcpStandardGroup> g_[3];
    UcpSelectedItemsGrouped* sel = nullptr;
};

TEST_F(GroupedSelection, AnIndexGoesWhenItsLastPositionGoes) {
    sel->Select(2); // item 2 stands in all three groups
    EXPECT_EQ(Positions(), (std::vector<Pos>{{2, 0}, {5, 1}, {0, 2}}));
    sel->Deselect(UcpGroupedItemInfo(2, 0));
    EXPECT_EQ(Indexes(), std::vector<int>{2});
    sel->Deselect(UcpGroupedItemInfo(5, 1));
    EXPECT_EQ(Indexes(), std::vector<int>{2});
    sel->Deselect(UcpGroupedItemInfo(0, 2));
    EXPECT_TRUE(Indexes().empty());
    EXPECT_TRUE(Positions().empty());
    // A position brings its index; deselecting the index takes every position.
    sel->Select(UcpGroupedItemInfo(1, 2));
    EXPECT_EQ(Indexes(), std::vector<int>{1});
    EXPECT_TRUE(sel->IsSelected(UcpGroupedItemInfo(1, 2)));
    EXPECT_FALSE(sel->IsSelected(UcpGroupedItemInfo(1, 0)));
    sel->Deselect(1);
    EXPECT_TRUE(Positions().empty());
}

TEST_F(GroupedSelection, SingleSelectionKeepsOnlyOneItemsOccurrences) {
    sel->SetMultiSelect(false);
    sel->Select(UcpGroupedItemInfo(0, 0)); // item 0
    sel->Select(UcpGroupedItemInfo(3, 1)); // item 6
    EXPECT_EQ(Positions(), (std::vector<Pos>{{3, 1}}));
    EXPECT_EQ(Indexes(), std::vector<int>{6});
    sel->Select(UcpGroupedItemInfo(2, 0)); // item 2
    sel->Select(UcpGroupedItemInfo(0, 2)); // item 2 again: both occurrences stay
    EXPECT_EQ(Positions(), (std::vector<Pos>{{2, 0}, {0, 2}}));
    EXPECT_EQ(Indexes(), std::vector<int>{2});
}

TEST_F(GroupedSelection, SelectAllOfExpandedGroupsLeavesClosedOnesOut) {
    g_[1]->SetExpanded(false);
    sel->SelectAll(true);
    EXPECT_EQ(Indexes().size(), 8u);
    EXPECT_EQ(Positions().size(), 5u); // groups 0 and 2 only
    EXPECT_FALSE(sel->IsSelected(UcpGroupedItemInfo(0, 1)));
    sel->SelectAll(false);
    EXPECT_EQ(Positions().size(), 11u);
}

TEST_F(GroupedSelection, SwitchingMultiSelectOffKeepsTheFirstPosition) {
    sel->Select(UcpGroupedItemInfo(0, 1));
    sel->Select(UcpGroupedItemInfo(1, 1));
    sel->Select(UcpGroupedItemInfo(2, 1));
    sel->SetMultiSelect(false);
    EXPECT_EQ(Positions(), (std::vector<Pos>{{0, 1}}));
    EXPECT_EQ(Indexes(), std::vector<int>{3});
}

TEST_F(GroupedSelection, PositionsFollowTheGroupsChanges) {
    sel->Select(UcpGroupedItemInfo(5, 1)); // item 2
    sel->Select(UcpGroupedItemInfo(2, 1)); // item 5
    g_[1]->Delete(2);                      // item 5 leaves group 1
    EXPECT_EQ(Positions(), (std::vector<Pos>{{4, 1}}));
    g_[1]->Insert(0, items[0].get());
    EXPECT_EQ(Positions(), (std::vector<Pos>{{5, 1}}));
    groups->Move(1, 0);
    EXPECT_EQ(Positions(), (std::vector<Pos>{{5, 0}}));
    groups->Delete(0);
    EXPECT_TRUE(Positions().empty());
    groups->Insert(1, g_[1].get());
}

TEST_F(GroupedSelection, AnItemDeletedFromTheListLeavesNoPositionBehind) {
    sel->Select(2);
    sel->Select(7);
    list.Delete(2); // item 2: its positions go with it, the later indexes move down
    EXPECT_EQ(Indexes(), std::vector<int>{6});
    EXPECT_EQ(Positions(), (std::vector<Pos>{{4, 1}}));
    EXPECT_EQ(list.TranslateIndexToGlobal({4, 1}), 6);
}

TEST_F(GroupedSelection, PlacesReadBackAsItemsAndTheFirstGoesByGroupOrder) {
    sel->Select(UcpGroupedItemInfo(0, 2)); // item 2
    sel->Select(UcpGroupedItemInfo(4, 1)); // item 7
    sel->Select(UcpGroupedItemInfo(1, 1)); // item 4
    EXPECT_EQ(sel->GetItemGrouped(0), items[2].get());
    EXPECT_EQ(sel->GetItemGrouped(1), items[7].get());
    EXPECT_EQ(sel->GetItemGrouped(3), nullptr);
    EXPECT_EQ(sel->GetItemGrouped(-1), nullptr);
    // Group 1 before group 2, and within it the lower index: item 4, though item 2 has the
    // lowest collection index and was selected first.
    EXPECT_EQ(sel->GetFirstSelectedItemGrouped(), items[4].get());
    EXPECT_EQ(sel->Find(UcpGroupedItemInfo(4, 1)), 1);
    EXPECT_EQ(sel->Find(UcpGroupedItemInfo(0, 0)), -1);
    // Removing a place leaves the indexes alone; a place past the end is ignored.
    sel->RemoveGroupedAt(2);
    sel->RemoveGroupedAt(5);
    EXPECT_EQ(Positions(), (std::vector<Pos>{{4, 1}, {0, 2}}));
    EXPECT_EQ(Indexes(), (std::vector<int>{2, 4, 7}));
    EXPECT_EQ(sel->GetFirstSelectedItemGrouped(), items[7].get());
    sel->Clear();
    EXPECT_EQ(sel->GetFirstSelectedItemGrouped(), nullptr);
}

} // namespace

/*
 * Drives UcpSelectedItems, a set of selected item indexes, in its three roles: a view's local set,
 * a view's set switched to global so that it works on the collection's selection, and the
 * collection's own dispatcher set. The tests join a FakeCollection to a FakeView through a
 * FakeContainer, change the selection or the collection, and compare the indexes left in the set.
 * The view also records notices as pairs of index and change code. These pile up, so a test clears
 * them after its preparation and before the step it measures.
 */
#include <gtest/gtest.h>

#include "itemview/tests/FakeLinks.h"

using itemviewtest::FakeCollection;
using itemviewtest::FakeContainer;
using itemviewtest::FakeView;
using Notices = std::vector<std::pair<int, int>>;

namespace {

// A view with its container showing a collection of five items.
struct Wired {
    // The test keeps ownership of the collection; the container is handed its address.
    explicit Wired(FakeCollection& c, const char* name = "c")
        : container(name, nullptr), view(&container) {
        container.SetCollection(&c);
    }
    // Must stay declared before the view: members are built in declaration order, and the view's
    // constructor takes the container's address.
    FakeContainer container;
    FakeView view;
};

// Reads the entries in stored order, which is the order of selecting and not ascending, so an
// expected {7, 2} checks the order too.
std::vector<int> Indexes(UcpSelectedItems& s) {
    std::vector<int> out;
    for (int i = 0; i < s.GetCount(); ++i)
        out.push_back(s.GetItemIndex(i));
    return out;
}

} // namespace

TEST(UcpSelectedItems, SingleSelectReplacesWithTwoNotices) {
    FakeCollection c(10);
    Wired w(c);
    UcpSelectedItems& s = w.view.set();
    EXPECT_FALSE(s.Global());
    s.Select(5);
    w.view.notices.clear();
    // With multi-select off, 3 takes the place of 5, and the loss of 5 is reported before the gain
    // of 3.
    s.Select(3);
    EXPECT_EQ(Indexes(s), std::vector<int>{3});
    EXPECT_EQ(w.view.notices, (Notices{{5, ucpscDeselected}, {3, ucpscSelected}}));
    // Again, and below 0: nothing.
    w.view.notices.clear();
    s.Select(3);
    s.Select(-1);
    // 7 was not selected, so there is nothing to report.
    s.Deselect(7);
    EXPECT_TRUE(w.view.notices.empty());
}

TEST(UcpSelectedItems, PositionsOutsideTheSetAndSelectAllRules) {
    FakeCollection c(4);
    Wired w(c);
    UcpSelectedItems& s = w.view.set();
    s.SelectAll(); // multi-select off
    EXPECT_EQ(s.GetCount(), 0);
    s.SetMultiSelect(true);
    s.Select(2);
    s.Select(0);
    // These calls take positions in the set, 0 to GetCount() - 1, not collection indexes. With two
    // entries, positions 2, -1 and 5 lie outside and answer -1 or null.
    EXPECT_EQ(s.GetItemIndex(s.GetCount()), -1);
    EXPECT_EQ(s.GetItemIndex(-1), -1);
    EXPECT_EQ(s.GetItem(5), nullptr);
    // The entries were added as 2, then 0, yet the answer is the item lowest in the collection,
    // not the earliest entry.
    EXPECT_EQ(s.GetFirstSelectedItem(), c.GetItem(0));
    w.view.notices.clear();
    s.SelectAll();
    EXPECT_EQ(Indexes(s), (std::vector<int>{0, 1, 2, 3}));
    // One notice with index -1 stands for the whole change, instead of one for each added item.
    EXPECT_EQ(w.view.notices, (Notices{{-1, ucpscAllSelected}}));
    // Turning multi-select off keeps only the first entry.
    s.SetMultiSelect(false);
    EXPECT_EQ(Indexes(s), std::vector<int>{0});
    w.view.notices.clear();
    s.Clear();
    s.Clear();
    // The second Clear finds an empty set and stays silent.
    EXPECT_EQ(w.view.notices, (Notices{{-1, ucpscCleared}}));
    EXPECT_EQ(s.GetFirstSelectedItem(), nullptr);
}

TEST(UcpSelectedItems, GlobalSetsShareTheCollectionsSelection) {
    FakeCollection c(10);
    Wired one(c, "one"), two(c, "two");
    one.view.set().SetGlobal(true);
    two.view.set().SetGlobal(true);
    int collectionEvents = 0;
    c.OnSelectionChange = [&](TObject* sender, UcpEventDescription*) {
        EXPECT_EQ(sender, &c);
        ++collectionEvents;
    };
    // A global set passes Select on to the collection's set, which is why 7 also shows through the
    // other view.
    one.view.set().Select(7);
    EXPECT_TRUE(two.view.set().IsSelected(7));
    EXPECT_TRUE(c.GetSelectedItems()->IsSelected(7));
    EXPECT_EQ(one.view.set().Find(7), -1); // nothing of its own
    // Both views hear the shared change; so does the collection.
    EXPECT_EQ(one.view.notices, (Notices{{7, ucpscSelected}}));
    EXPECT_EQ(two.view.notices, (Notices{{7, ucpscSelected}}));
    EXPECT_EQ(collectionEvents, 1);
    // The focused index stays each view's own.
    one.view.set().SetFocusedItemIndex(4);
    EXPECT_EQ(two.view.set().FocusedItemIndex(), -1);
    EXPECT_EQ(one.view.notices.back(), std::make_pair(4, int(ucpscFocusChanged)));

    // Back to local: the shared selection and its multi-select switch are copied.
    c.GetSelectedItems()->SetMultiSelect(true);
    // Needs the shared multi-select turned on first; otherwise 2 would replace 7 and the copy
    // would hold one entry.
    two.view.set().Select(2);
    two.view.set().SetGlobal(false);
    EXPECT_EQ(Indexes(two.view.set()), (std::vector<int>{7, 2}));
    EXPECT_TRUE(two.view.set().GetMultiSelect());
    // The copy is independent: dropping 7 here leaves the shared set, which the first view still
    // reads, as it was.
    two.view.set().Deselect(7);
    EXPECT_TRUE(one.view.set().IsSelected(7));
    // A dispatcher ignores SetGlobal and focus.
    c.GetSelectedItems()->SetGlobal(false);
    EXPECT_TRUE(c.GetSelectedItems()->Global());
    c.GetSelectedItems()->SetFocusedItemIndex(3);
    EXPECT_EQ(c.GetSelectedItems()->FocusedItemIndex(), -1);
}

TEST(UcpSelectedItems, GlobalSetWithoutACollectionAnswersNothing) {
    FakeContainer container("c", nullptr);
    FakeView view(&container);
    UcpSelectedItems& s = view.set();
    // The container has no collection, hence no shared set to pass calls to: Select is dropped and
    // the queries give their empty answers.
    s.SetGlobal(true);
    s.Select(1);
    EXPECT_FALSE(s.IsSelected(1));
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetItemIndex(0), -1);
    EXPECT_EQ(s.GetFirstSelectedItem(), nullptr);
    s.SetGlobal(false); // no shared set: stays empty
    EXPECT_EQ(s.GetCount(), 0);
}

TEST(UcpSelectedItems, CollectionChangesKeepIndexesValid) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int from, to; // to -1: delete; from -1: insert
        std::vector<int> expected;
    } cases[] = {
        {"move 1 to 3", {1, 4}, 1, 3, {3, 4}},        {"move 4 to 0", {1, 4}, 4, 0, {2, 0}},
        {"move 1 to 3, only 3", {3}, 1, 3, {2}},      {"move to itself", {1, 2}, 2, 2, {1, 2}},
        {"delete 2", {1, 2, 3}, 2, -1, {1, 2}},       {"delete unselected", {0, 4}, 1, -1, {0, 3}},
        {"insert at 2", {1, 2, 3}, -1, 2, {1, 3, 4}},
    };
    // Entries follow their items and keep their stored order. Moving 4 to 0 with {1, 4} selected
    // pushes item 1 to 2 and brings item 4 to 0, giving {2, 0}.
    for (const Case& k : cases) {
        FakeCollection c(5);
        Wired w(c);
        UcpSelectedItems& s = w.view.set();
        s.SetMultiSelect(true);
        for (int i : k.selected)
            s.Select(i);
        w.view.notices.clear();
        if (k.to < 0)
            c.Delete(k.from);
        else if (k.from < 0)
            c.Insert(k.to);
        else
            c.Move(k.from, k.to);
        EXPECT_EQ(Indexes(s), k.expected) << k.what;
        // Deleting a selected item is the one case that loses an entry, and its notice carries the
        // index from before the delete. Shifted indexes are not reported.
        if (std::string(k.what) == "delete 2")
            EXPECT_EQ(w.view.notices, (Notices{{2, ucpscDeselected}}));
        else
            EXPECT_TRUE(w.view.notices.empty()) << k.what;
        // The collection's own set follows the same rules.
        EXPECT_EQ(c.GetSelectedItems()->GetCount(), 0);
    }
}

TEST(UcpSelectedItems, DispatcherFollowsChangesAndConnectingClearsALocalSet) {
    FakeCollection c(5);
    Wired w(c);
    UcpSelectedItems* d = c.GetSelectedItems();
    EXPECT_TRUE(d->IsDispatcher());
    d->SetMultiSelect(true);
    d->Select(1);
    d->Select(4);
    c.Move(4, 0);
    EXPECT_EQ(Indexes(*d), (std::vector<int>{2, 0}));
    w.view.set().Select(3);
    FakeCollection other(5);
    w.container.SetCollection(&other); // a new collection: the local set is cleared
    EXPECT_EQ(w.view.set().GetCount(), 0);
    // RemoveAt takes a position: 0 holds index 2, which goes, while position 5 is past the end and
    // is ignored.
    d->RemoveAt(0);
    d->RemoveAt(5);
    EXPECT_EQ(Indexes(*d), std::vector<int>{0});
}

TEST(UcpSelectedItems, ChangeNestingCallsTheHooksOnce) {
    struct Counting : UcpSelectedItems {
        using UcpSelectedItems::UcpSelectedItems;
        void SelectionBeginChange() override { ++begins; }
        void SelectionEndChange() override { ++ends; }
        int begins = 0, ends = 0;
    };
    // The cast picks the constructor that takes a view link; counting the nesting needs no view.
    Counting s(static_cast<UcpViewLink*>(nullptr));
    s.BeginChange();
    s.BeginChange();
    s.EndChange();
    // Two begins and one end leave one level open, so the end hook has not run yet.
    EXPECT_TRUE(s.IsChanging());
    s.EndChange();
    s.EndChange(); // unbalanced: ignored
    EXPECT_FALSE(s.IsChanging());
    EXPECT_EQ(s.begins, 1);
    EXPECT_EQ(s.ends, 1);
}

/*
 * Checks whom a collection tells about a change, in what order, and how containers and items are
 * tied to it and let go. The fake containers write to a shared log, so order is compared as well
 * as number. A change reaches the selection first, then the containers, then the event handler,
 * while nested updates are reported once at the outermost begin and end.
 */
#include <gtest/gtest.h>

#include "itemview/tests/FakeLinks.h"

using itemviewtest::FakeCollection;
using itemviewtest::FakeContainer;

TEST(UcpCollection, ItemOutsideACollectionHasNoIndex) {
    UcpItem item;
    EXPECT_EQ(item.GetIndex(), -1);
    item.ItemChange(nullptr); // no collection: nothing to tell
    FakeCollection c(3);
    EXPECT_EQ(c.GetItem(2)->GetIndex(), 2);
}

TEST(UcpCollection, NestedUpdatesNotifyOnceAtEachEnd) {
    FakeCollection c(2);
    std::vector<std::string> log;
    FakeContainer a("a", &log);
    c.AttachContainer(&a);
    c.BeginUpdate();
    c.BeginUpdate();
    c.BeginUpdate();
    EXPECT_TRUE(c.IsCollectionUpdating());
    c.EndUpdate();
    c.EndUpdate();
    EXPECT_TRUE(c.IsCollectionUpdating());
    c.EndUpdate();
    EXPECT_FALSE(c.IsCollectionUpdating());
    EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:end"}));
    // A counter driven below zero would throw off the next BeginUpdate.
    c.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(c.IsCollectionUpdating());
}

TEST(UcpCollection, ChangesReachTheSelectionFirstThenContainersInAttachOrder) {
    FakeCollection c(5);
    std::vector<std::string> log;
    FakeContainer a("a", &log), b("b", &log);
    // b goes first so that the log can tell attach order from name order.
    c.AttachContainer(&b);
    c.AttachContainer(&a);
    // A second entry would make b hear of each change twice.
    c.AttachContainer(&b); // already attached
    EXPECT_EQ(c.GetContainerCount(), 2);
    EXPECT_EQ(b.GetCollection(), &c);
    c.OnCollectionChange = [&](TObject* sender, UcpEventDescription*) {
        EXPECT_EQ(sender, &c);
        log.push_back("event");
    };
    c.GetSelectedItems()->SetMultiSelect(true);
    c.GetSelectedItems()->Select(3);
    // Removing item 1 shifts the selection before the containers hear of it.
    a.onChange = [&] { log.push_back(std::to_string(c.GetSelectedItems()->GetItemIndex(0))); };
    UcpCollectionEventDesc d(1, -1);
    // Only the notice is sent; the collection keeps its five items. The selected index 3 lies
    // after the removed 1 and becomes 2.
    c.CollectionChange(&d);
    EXPECT_EQ(log, (std::vector<std::string>{"b:change", "a:change", "2", "event"}));
    // An item's content change arrives with no description.
    log.clear();
    // Without a description no index shifts, so the selection stays at 2.
    c.GetItem(0)->ItemChange(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:change", "a:change", "2", "event"}));
}

TEST(UcpCollection, DetachingAndDestructionLetContainersGo) {
    // Declared outside the block so that they outlive the collection, whose destructor must clear
    // b's pointer to it.
    FakeContainer a("a", nullptr), b("b", nullptr);
    {
        FakeCollection c(1);
        c.AttachContainer(&a);
        c.AttachContainer(&b);
        EXPECT_EQ(c.IndexOfContainer(&b), 1);
        c.DetachContainer(&a);
        EXPECT_EQ(a.GetCollection(), nullptr);
        EXPECT_EQ(c.IndexOfContainer(&a), -1);
        EXPECT_EQ(c.IndexOfContainer(nullptr), -1);
        c.AttachContainer(nullptr);
        EXPECT_EQ(c.GetContainerCount(), 1);
    }
    EXPECT_EQ(b.GetCollection(), nullptr);
}

TEST(UcpCollection, AnItemBelongsToOneCollectionAtATime) {
    FakeCollection one(0), two(0);
    UcpItem item;
    EXPECT_TRUE(one.SetItemCollection(&item));
    // The refusal leaves the item with its first collection; it can move only after that one
    // clears it.
    EXPECT_FALSE(two.SetItemCollection(&item));
    EXPECT_FALSE(one.SetItemCollection(nullptr));
    two.ClearItemCollection(&item); // not its collection
    EXPECT_EQ(item.GetCollection(), &one);
    one.ClearItemCollection(&item);
    EXPECT_EQ(item.GetCollection(), nullptr);
    EXPECT_TRUE(two.SetItemCollection(&item));
}

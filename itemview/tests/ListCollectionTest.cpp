// The standard list: its change notices, ownership, and the items' captions, hints and
// picture holders.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "itemview/UcpStandardListCollection.h"
#include "itemview/tests/FakeLinks.h"
#include "itemview/tests/ItemViewTestEnv.h"
#include "platform/vcl/graphics/Bitmap.h"

namespace {

// Records the collection's notices: (old, new) pairs, (-2, -2) for an item's own change and
// (-9, n) for the update bracket.
class Recorder : public UcpContainerLink {
public:
    void SetCollection(UcpCollection* c) override { collection = c; }
    UcpCollection* GetCollection() const override { return collection; }
    UcpViewLink* GetViewLink() const override { return nullptr; }
    void OnCollectionBeginUpdate() override { events.emplace_back(-9, 1); }
    void OnCollectionEndUpdate() override { events.emplace_back(-9, 0); }
    // An item's own change arrives as a different description type, so the failed cast tells the
    // two apart and the item case is stored as (-2, -2).
    void OnCollectionChange(UcpEventDescription* d) override {
        if (auto* c = dynamic_cast<UcpCollectionEventDesc*>(d))
            events.emplace_back(c->OldIndex, c->NewIndex);
        else
            events.emplace_back(-2, -2);
    }
    UcpCollection* collection = nullptr;
    std::vector<std::pair<int, int>> events;
};

using Events = std::vector<std::pair<int, int>>;

TEST(ListCollection, EveryChangeIsReportedWithItsIndexes) {
    UcpStandardListCollection list(nullptr);
    Recorder rec;
    list.AttachContainer(&rec);
    auto a = std::make_unique<UcpStandardListItem>("a");
    auto b = std::make_unique<UcpStandardListItem>("b");
    auto c = std::make_unique<UcpStandardListItem>("c");
    EXPECT_EQ(list.Add(a.get()), 0);
    EXPECT_EQ(list.Add(a.get()), -1); // already in: nothing raised
    EXPECT_EQ(list.Add(nullptr), -1);
    // Index 1 equals the count here and is accepted; index 3 on the next line exceeds the count of
    // 2, so c stays out and no notice is recorded.
    list.Insert(1, b.get()); // at count: appends
    list.Insert(3, c.get()); // past count: nothing
    // The order becomes c, a, b, which the moves below start from.
    list.Insert(0, c.get());
    // A move onto its own index still raises a notice, the (1, 1) in the expected list.
    list.Move(1, 1);
    // Takes c from the front to the end, giving a, b, c; the move to 5 that follows is out of
    // range and raises nothing.
    list.Move(0, 2);
    list.Move(0, 5);
    EXPECT_EQ(rec.events, (Events{{-1, 0}, {-1, 1}, {-1, 0}, {1, 1}, {0, 2}}));
    EXPECT_EQ(list.IndexOf(a.get()), 0);
    EXPECT_EQ(list.IndexOf(c.get()), 2);
    EXPECT_EQ(list.GetNextItem(c.get()), nullptr);
    UcpStandardListItem stranger("x");
    EXPECT_EQ(list.GetNextItem(&stranger), nullptr);
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);

    rec.events.clear();
    EXPECT_EQ(list.Extract(9), nullptr);
    // Extract hands b back unbound and leaves a, c, so the Delete(0) that follows hits a.
    EXPECT_EQ(list.Extract(1), b.get());
    EXPECT_EQ(b->GetCollection(), nullptr);
    list.Delete(0); // not owned: the item lives on, unbound
    EXPECT_EQ(a->GetCollection(), nullptr);
    EXPECT_EQ(rec.events, (Events{{1, -1}, {0, -1}}));
    // c is still in the list and its pointer dies before the list does, so it is unbound first.
    list.Clear();
    list.DetachContainer(&rec);
}

TEST(ListCollection, ClearBracketsItsDeletesAndAnEmptyClearRaisesNothing) {
    UcpStandardListCollection list(nullptr);
    Recorder rec;
    list.AttachContainer(&rec);
    list.Clear();
    EXPECT_TRUE(rec.events.empty());
    list.AllowItemsDestroying = true;
    list.Add(new UcpStandardListItem("1"));
    list.Add(new UcpStandardListItem("2"));
    rec.events.clear();
    list.Clear(); // destroys both (ASan checks the rest)
    // Both deletes report index 0: once the first item goes, the second slides into its place. The
    // begin and end marks enclose them.
    EXPECT_EQ(rec.events, (Events{{-9, 1}, {0, -1}, {0, -1}, {-9, 0}}));
    list.DetachContainer(&rec);
}

TEST(ListCollection, CaptionsAndPicturesRepaintButHintsDoNot) {
    UcpStandardListCollection list(nullptr);
    Recorder rec;
    list.AttachContainer(&rec);
    UcpStandardListItem item("a");
    list.Add(&item);
    rec.events.clear();
    // Setting the caption it already has raises nothing.
    item.SetCaption("a");
    item.SetHint("tip");
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(item.GetHint(), "tip");
    item.SetCaption("b");
    item.SetSubItems({"x", "y"});
    // One notice for the new caption and one for the sub items.
    EXPECT_EQ(rec.events.size(), 2u);

    auto* first = new UcpBitmapContainer();
    auto* second = new UcpBitmapContainer();
    first->AddRef(); // the test keeps one of its own
    item.SetGraphicContainer(first);
    // One reference from creation, one from AddRef and one held by the item.
    EXPECT_EQ(first->RefCount(), 3);
    rec.events.clear();
    first->Bitmap()->SetSize(4, 4); // drawing into the picture repaints the item
    EXPECT_FALSE(rec.events.empty());
    item.SetGraphicContainer(second);
    // Drops the creation reference; the item's own keeps the second picture alive.
    second->Release();
    // Replacing the picture gave up the item's reference, 3 - 1 = 2, and the two releases below
    // drop the rest.
    EXPECT_EQ(first->RefCount(), 2);
    rec.events.clear();
    first->Bitmap()->SetSize(8, 8); // no longer the item's picture
    EXPECT_TRUE(rec.events.empty());
    first->Release();
    first->Release();
    // The item is a local declared after the list and dies before it, so it has to leave the list
    // here.
    list.Extract(0);
    list.DetachContainer(&rec);
}

} // namespace

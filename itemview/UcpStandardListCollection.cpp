/*
 * Keeps items in a plain vector of pointers and reports each structural change to the attached
 * containers as a pair of old and new index. Every insertion first claims the item through
 * SetItemCollection, and removals give that claim up again. The vector is changed before the
 * notice goes out, so listeners already see the new order. Items report their own changes
 * separately through ItemChange, including changes in a shared picture, whose handler points back
 * at the item.
 */
#include "itemview/UcpStandardListCollection.h"

#include <algorithm>

#include "itemview/UcpGraphicContainer.h"
#include "platform/vcl/graphics/Bitmap.h"

// ---- UcpStandardListItem ----------------------------------------------------------------------

UcpStandardListItem::UcpStandardListItem() = default;

UcpStandardListItem::UcpStandardListItem(const std::string& Caption) : caption_(Caption) {}

// The holder is shared and may outlive the item, so the handler, which captures this, must come
// off before the reference is given back.
UcpStandardListItem::~UcpStandardListItem() {
    if (graphic_) {
        if (TGraphic* g = graphic_->GetGraphic())
            g->OnChange = nullptr;
        graphic_->Release();
    }
}

void UcpStandardListItem::SetCaption(const std::string& Value) {
    if (caption_ == Value)
        return;
    caption_ = Value;
    ItemChange(nullptr);
}

void UcpStandardListItem::SetSubItems(const std::vector<std::string>& Value) {
    subItems_ = Value;
    ItemChange(nullptr);
}

void UcpStandardListItem::GraphicChange() {
    ItemChange(nullptr);
}

void UcpStandardListItem::SetGraphicContainer(UcpGraphicContainer* Value) {
    // The early return also avoids releasing a holder that is about to be taken again.
    if (Value == graphic_)
        return;
    if (graphic_) {
        if (TGraphic* g = graphic_->GetGraphic())
            g->OnChange = nullptr;
        graphic_->Release();
    }
    graphic_ = Value;
    if (graphic_) {
        graphic_->AddRef();
        if (TGraphic* g = graphic_->GetGraphic())
            g->OnChange = [this](TGraphic*) { GraphicChange(); };
    }
    ItemChange(nullptr);
}

// ---- UcpStandardListCollection ----------------------------------------------------------------

UcpStandardListCollection::UcpStandardListCollection(TComponent* AOwner)
    : UcpGroupedCollection(AOwner) {}

UcpStandardGroups* UcpStandardListCollection::CreateGroups() {
    return new UcpStandardGroups(this);
}

UcpGroups* UcpStandardListCollection::GetGroups() {
    return StandardGroups();
}

UcpStandardGroups* UcpStandardListCollection::StandardGroups() {
    // CreateGroups is virtual, so it is called on first use and not in the constructor, where an
    // override would not yet be reached.
    if (!groups_)
        groups_.reset(CreateGroups());
    return groups_.get();
}

UcpStandardListCollection::~UcpStandardListCollection() {
    // Containers go first so that none repaints from a half-emptied list.
    DetachAllContainers();
    // The groups belong to their makers, who may have gone first.
    groups_.reset();
    // With groups_ already gone, Delete skips CollectionRemoveItem, so clearing no longer touches
    // any group.
    Clear();
}

// -1 stands for "not in the list": (-1, 3) is an insertion at 3, (3, -1) a removal from 3, and two
// real indexes are a move.
void UcpStandardListCollection::Raise(int OldIndex, int NewIndex) {
    UcpCollectionEventDesc desc(OldIndex, NewIndex);
    CollectionChange(&desc);
}

int UcpStandardListCollection::Add(UcpItem* Item) {
    if (!Item || !SetItemCollection(Item))
        return -1;
    items_.push_back(Item);
    const int index = GetCount() - 1;
    Raise(-1, index);
    return index;
}

void UcpStandardListCollection::Insert(int Index, UcpItem* Item) {
    if (!Item || Index < 0 || Index > GetCount() || Item->GetCollection())
        return;
    if (!SetItemCollection(Item))
        return;
    items_.insert(items_.begin() + Index, Item);
    Raise(-1, Index);
}

UcpItem* UcpStandardListCollection::Extract(int Index) {
    UcpItem* item = GetItem(Index);
    if (!item)
        return nullptr;
    items_.erase(items_.begin() + Index);
    ClearItemCollection(item);
    Raise(Index, -1);
    return item;
}

// The order matters: the item leaves the list, then the groups, then its collection link, and only
// after the notice is it destroyed, so its pointer is still valid while listeners react. The
// notice carries the index it used to have.
void UcpStandardListCollection::Delete(int Index) {
    UcpItem* item = GetItem(Index);
    if (!item)
        return;
    items_.erase(items_.begin() + Index);
    if (groups_)
        CollectionRemoveItem(item);
    ClearItemCollection(item);
    Raise(Index, -1);
    if (AllowItemsDestroying)
        delete item;
}

void UcpStandardListCollection::Move(int CurIndex, int NewIndex) {
    const int n = GetCount();
    if (CurIndex < 0 || CurIndex >= n || NewIndex < 0 || NewIndex >= n)
        return;
    UcpItem* item = items_[static_cast<size_t>(CurIndex)];
    items_.erase(items_.begin() + CurIndex);
    // NewIndex counts in the list after the removal, so it is the item's final place: Move(0, 2)
    // on A B C D gives B C A D.
    items_.insert(items_.begin() + NewIndex, item);
    Raise(CurIndex, NewIndex);
}

void UcpStandardListCollection::Clear() {
    if (items_.empty())
        return;
    BeginUpdate();
    while (!items_.empty())
        Delete(0);
    EndUpdate();
}

UcpItem* UcpStandardListCollection::GetFirstItem() {
    return items_.empty() ? nullptr : items_.front();
}

// Finds the item by linear search each time; for long lists, looping by index is cheaper. The last
// item yields null because GetItem refuses the index past the end.
UcpItem* UcpStandardListCollection::GetNextItem(UcpItem* Item) {
    const int i = IndexOf(Item);
    return i < 0 ? nullptr : GetItem(i + 1);
}

int UcpStandardListCollection::IndexOf(const UcpItem* Item) const {
    if (!Item)
        return -1;
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

UcpItem* UcpStandardListCollection::GetItem(int Index) const {
    return Index >= 0 && Index < GetCount() ? items_[static_cast<size_t>(Index)] : nullptr;
}

/*
 * Keeps ordered lists of groups and of the items in them, and converts between an item's global
 * index, its place in a group and its position counted through all groups. Each change is made
 * first and reported afterwards, from group to groups to collection, ending silently where a link
 * is null. In the events -1 as old index means an insertion and -1 as new index a removal. The
 * lists hold plain pointers, and removing an entry does not delete the object.
 */
#include "itemview/UcpGroups.h"

#include <algorithm>

namespace {

template <class T> int Find(const std::vector<T*>& v, const T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// The target is the index the element has afterwards. Moving 0 to 2 in A B C D first leaves B C D,
// then gives B C A D. Equal indexes also answer true, so such a move is still reported.
template <class T> bool MoveIn(std::vector<T*>& v, int cur, int to) {
    const int n = static_cast<int>(v.size());
    if (cur < 0 || cur >= n || to < 0 || to >= n)
        return false;
    T* x = v[static_cast<size_t>(cur)];
    v.erase(v.begin() + cur);
    v.insert(v.begin() + to, x);
    return true;
}

} // namespace

// ---- UcpGroup ---------------------------------------------------------------------------------

int UcpGroup::GetIndex() const {
    return owner_ ? owner_->IndexOf(this) : -1;
}

// Setting the present value raises nothing. The new state is stored before the event, so a
// listener already reads it.
void UcpGroup::SetExpanded(bool Value) {
    if (Value == expanded_)
        return;
    expanded_ = Value;
    UcpGroupStateEventDesc desc(GetIndex(), UcpGroupStateEventDesc::sckExpanded);
    GroupChanged(&desc);
}

void UcpGroup::SetVisible(bool Value) {
    if (Value == visible_)
        return;
    visible_ = Value;
    UcpGroupStateEventDesc desc(GetIndex(), UcpGroupStateEventDesc::sckVisible);
    GroupChanged(&desc);
}

// A group without an owner keeps its change to itself.
void UcpGroup::GroupChanged(UcpEventDescription* Desc) {
    if (owner_)
        owner_->GroupChanged(Desc);
}

// Takes changes inside one group; changes to the list of groups go through GroupsChanged to a
// different handler.
void UcpGroups::GroupChanged(UcpEventDescription* Desc) {
    if (collection_)
        collection_->OnGroupChanged(Desc);
}

void UcpGroups::GroupsChanged(UcpEventDescription* Desc) {
    if (collection_)
        collection_->OnGroupsChanged(Desc);
}

// ---- UcpGroupedCollection ---------------------------------------------------------------------

UcpItem* UcpGroupedCollection::FindGroupedItem(int Position) {
    UcpGroups* groups = GetGroups();
    if (!groups || Position < 0)
        return nullptr;
    // Position is reduced by each group passed. With groups of 3 and 2 items, position 4 becomes 1
    // in the second group, its last item. Hidden and collapsed groups count as well.
    for (int g = 0; g < groups->GetCount(); ++g) {
        UcpGroup* group = groups->GetItem(g);
        const int n = group ? group->GetItemsCount() : 0;
        if (Position < n)
            return group->GetItem(Position);
        Position -= n;
    }
    return nullptr;
}

// Counts places, not distinct items, so an item shown in two groups adds 2.
int UcpGroupedCollection::ComputeGroupedItemsCount() {
    UcpGroups* groups = GetGroups();
    int total = 0;
    for (int g = 0; groups && g < groups->GetCount(); ++g)
        if (UcpGroup* group = groups->GetItem(g))
            total += group->GetItemsCount();
    return total;
}

// Finds the first counted position at or after From. With groups A B and C A, looking for A from 1
// rejects position 0, then adds the 2 items passed to index 1 and answers 3.
int UcpGroupedCollection::IndexOfGroupedItem(const UcpItem* Item, int From) {
    UcpGroups* groups = GetGroups();
    if (!Item || !groups)
        return -1;
    int start = 0;
    for (int g = 0; g < groups->GetCount(); ++g) {
        UcpGroup* group = groups->GetItem(g);
        const int n = group ? group->GetItemsCount() : 0;
        // Each group answers its first place only.
        const int i = n > 0 ? group->IndexOf(Item) : -1;
        if (i >= 0 && start + i >= From)
            return start + i;
        start += n;
    }
    return -1;
}

UcpGroupedItemInfo UcpGroupedCollection::TranslateIndexToGroup(int Index, UcpGroupedItemInfo From) {
    UcpGroups* groups = GetGroups();
    if (!groups || Index < 0 || Index >= GetCount() || From.Group >= groups->GetCount())
        return {};
    UcpItem* item = GetItem(Index);
    for (int g = std::max(From.Group, 0); g < groups->GetCount(); ++g) {
        UcpGroup* group = groups->GetItem(g);
        if (!group)
            continue;
        // The start is inclusive and applies only in the group From names; later groups are read
        // from their beginning. With A B and C A, searching A from index 1 of group 0 gives index
        // 1 of group 1. To find the next place, a caller must pass the index after the last hit.
        const int first = g == From.Group ? std::max(From.Index, 0) : 0;
        for (int i = first; i < group->GetItemsCount(); ++i)
            if (group->GetItem(i) == item)
                return {i, g};
    }
    return {};
}

int UcpGroupedCollection::TranslateIndexToGlobal(UcpGroupedItemInfo Info) {
    UcpGroups* groups = GetGroups();
    if (!groups || Info.Group < 0 || Info.Group >= groups->GetCount())
        return -1;
    UcpGroup* group = groups->GetItem(Info.Group);
    if (!group || Info.Index < 0 || Info.Index >= group->GetItemsCount())
        return -1;
    // Different positions of one item give the same global index, so translating back need not
    // return the position started from.
    return IndexOf(group->GetItem(Info.Index));
}

void UcpGroupedCollection::CollectionRemoveItem(UcpItem* Item) {
    UcpGroups* groups = GetGroups();
    for (int g = 0; groups && g < groups->GetCount(); ++g)
        if (UcpGroup* group = groups->GetItem(g))
            group->OnCollectionRemoveItem(Item);
}

// ---- UcpStandardGroups ------------------------------------------------------------------------

int UcpStandardGroups::Add(UcpGroup* Group) {
    groups_.push_back(Group);
    // Taken before the event, so a listener that changes the list cannot alter the answer.
    const int index = GetCount() - 1;
    UcpGroupsEventDesc desc(-1, index);
    GroupsChanged(&desc);
    return index;
}

void UcpStandardGroups::Insert(int Index, UcpGroup* Group) {
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > GetCount())
        return;
    groups_.insert(groups_.begin() + Index, Group);
    UcpGroupsEventDesc desc(-1, Index);
    GroupsChanged(&desc);
}

void UcpStandardGroups::Delete(int Index) {
    if (Index < 0 || Index >= GetCount())
        return;
    groups_.erase(groups_.begin() + Index);
    // Index is the place the group had before it was removed.
    UcpGroupsEventDesc desc(Index, -1);
    GroupsChanged(&desc);
}

void UcpStandardGroups::Clear() {
    // Removes one at a time from the front, so each group gets its own event with old index 0, and
    // an empty list raises none.
    while (!groups_.empty())
        Delete(0);
}

void UcpStandardGroups::Move(int CurIndex, int NewIndex) {
    if (!MoveIn(groups_, CurIndex, NewIndex))
        return;
    UcpGroupsEventDesc desc(CurIndex, NewIndex);
    GroupsChanged(&desc);
}

int UcpStandardGroups::IndexOf(const UcpGroup* Group) const {
    return Find(groups_, Group);
}

// Answers null out of range, which lets callers pass an unchecked index and test the result.
UcpGroup* UcpStandardGroups::GetItem(int Index) const {
    return Index >= 0 && Index < GetCount() ? groups_[static_cast<size_t>(Index)] : nullptr;
}

// ---- UcpStandardGroup -------------------------------------------------------------------------

void UcpStandardGroup::Raise(int OldIndex, int NewIndex) {
    // The event carries the group's own index besides the item's two; it is -1 while the group has
    // no owner.
    UcpGroupEventDesc desc(GetIndex(), OldIndex, NewIndex);
    GroupChanged(&desc);
}

int UcpStandardGroup::Add(UcpItem* Item) {
    items_.push_back(Item);
    Raise(-1, GetItemsCount() - 1);
    return GetItemsCount() - 1;
}

void UcpStandardGroup::Insert(int Index, UcpItem* Item) {
    if (Index < 0 || Index > GetItemsCount())
        return;
    items_.insert(items_.begin() + Index, Item);
    Raise(-1, Index);
}

void UcpStandardGroup::Delete(int Index) {
    if (Index < 0 || Index >= GetItemsCount())
        return;
    items_.erase(items_.begin() + Index);
    Raise(Index, -1);
}

void UcpStandardGroup::Clear() {
    // Raises one event per item, as clearing the groups does.
    while (!items_.empty())
        Delete(0);
}

void UcpStandardGroup::Move(int CurIndex, int NewIndex) {
    if (MoveIn(items_, CurIndex, NewIndex))
        Raise(CurIndex, NewIndex);
}

int UcpStandardGroup::IndexOf(const UcpItem* Item) const {
    return Find(items_, Item);
}

UcpItem* UcpStandardGroup::GetItem(int Index) const {
    return Index >= 0 && Index < GetItemsCount() ? items_[static_cast<size_t>(Index)] : nullptr;
}

// Keeps the group from holding a pointer to an item that leaves the collection; a group without
// the item raises nothing.
void UcpStandardGroup::OnCollectionRemoveItem(UcpItem* Item) {
    const int i = IndexOf(Item);
    if (i >= 0)
        Delete(i);
}

void UcpStandardGroup::SetCaption(const std::string& Value) {
    if (Value == caption_)
        return;
    caption_ = Value;
    // A new caption has no indexes to report, so the description is null and handlers of group
    // changes must accept that.
    GroupChanged(nullptr);
}

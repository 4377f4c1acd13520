/*
 * Runs two lists in step: the base class's indexes and positions_, the places in groups where
 * those items stand. A call by index goes through the base class first and then adds or drops the
 * places of that item; a call by place changes positions_ first and then calls the base class by
 * name, so the item's other places stay as they are. TranslateIndexToGlobal and
 * TranslateIndexToGroup link the two lists. A forwarded set hands over to the dispatcher's set.
 * Index changes and place changes go out as separate records through DoOnChange.
 */
#include "itemview/UcpSelectedItemsGrouped.h"

#include <algorithm>
#include <tuple>

UcpSelectedItemsGrouped::~UcpSelectedItemsGrouped() {
    if (IsDispatcher() || !Global())
        positions_.clear();
}

UcpGroupedCollection* UcpSelectedItemsGrouped::GetGroupedCollection() const {
    return dynamic_cast<UcpGroupedCollection*>(Collection());
}

UcpSelectedItemsGrouped* UcpSelectedItemsGrouped::SharedGrouped() const {
    return dynamic_cast<UcpSelectedItemsGrouped*>(SharedSet());
}

void UcpSelectedItemsGrouped::NotifyGrouped(UcpGroupedItemInfo Info, UcpSelectionChangeKind Kind) {
    UcpSelectionChangeEventDescGrouped desc(Info, Kind);
    DoOnChange(&desc);
}

std::vector<UcpGroupedItemInfo> UcpSelectedItemsGrouped::OccurrencesOf(int Index) {
    std::vector<UcpGroupedItemInfo> found;
    UcpGroupedCollection* gc = GetGroupedCollection();
    if (!gc || Index < 0)
        return found;
    // Each search resumes one place after the last hit: after Index 2 in Group 0 it starts from
    // {3, 0}. A negative Index ends the walk.
    UcpGroupedItemInfo at = gc->TranslateIndexToGroup(Index, {});
    while (at.Index >= 0) {
        found.push_back(at);
        at = gc->TranslateIndexToGroup(Index, {at.Index + 1, at.Group});
    }
    return found;
}

int UcpSelectedItemsGrouped::Find(UcpGroupedItemInfo Info) const {
    if (Forwarded())
        return -1;
    auto it = std::find(positions_.begin(), positions_.end(), Info);
    return it == positions_.end() ? -1 : static_cast<int>(it - positions_.begin());
}

void UcpSelectedItemsGrouped::RemoveGroupedAt(int Place) {
    if (Forwarded() || Place < 0 || Place >= static_cast<int>(positions_.size()))
        return;
    positions_.erase(positions_.begin() + Place);
}

int UcpSelectedItemsGrouped::GetCountGrouped() {
    if (Forwarded()) {
        UcpSelectedItemsGrouped* s = SharedGrouped();
        return s ? s->GetCountGrouped() : 0;
    }
    return static_cast<int>(positions_.size());
}

UcpGroupedItemInfo UcpSelectedItemsGrouped::GetItemIndexGrouped(int Place) {
    if (Forwarded()) {
        UcpSelectedItemsGrouped* s = SharedGrouped();
        return s ? s->GetItemIndexGrouped(Place) : UcpGroupedItemInfo();
    }
    if (Place < 0 || Place >= static_cast<int>(positions_.size()))
        return {};
    return positions_[static_cast<size_t>(Place)];
}

UcpItem* UcpSelectedItemsGrouped::GetItemGrouped(int Place) {
    UcpGroupedCollection* gc = GetGroupedCollection();
    const UcpGroupedItemInfo at = GetItemIndexGrouped(Place);
    if (!gc || at.Index < 0)
        return nullptr;
    const int index = gc->TranslateIndexToGlobal(at);
    return index < 0 ? nullptr : gc->GetItem(index);
}

UcpItem* UcpSelectedItemsGrouped::GetFirstSelectedItemGrouped() {
    const int count = GetCountGrouped();
    int first = -1;
    UcpGroupedItemInfo best;
    for (int place = 0; place < count; ++place) {
        const UcpGroupedItemInfo at = GetItemIndexGrouped(place);
        // Group counts before Index: Index 4 in Group 0 beats Index 0 in Group 1, although the
        // second has the smaller index.
        if (first < 0 || std::tie(at.Group, at.Index) < std::tie(best.Group, best.Index)) {
            first = place;
            best = at;
        }
    }
    return first < 0 ? nullptr : GetItemGrouped(first);
}

bool UcpSelectedItemsGrouped::IsSelected(UcpGroupedItemInfo Info) {
    if (!GetGroupedCollection())
        return false;
    if (Forwarded()) {
        UcpSelectedItemsGrouped* s = SharedGrouped();
        return s && s->IsSelected(Info);
    }
    return Find(Info) >= 0;
}

void UcpSelectedItemsGrouped::Select(int Index) {
    if (Forwarded() || Index < 0) {
        UcpSelectedItems::Select(Index);
        return;
    }
    // An index may already be selected through one of its places, so only the index step is
    // skipped and the missing places are still added below.
    if (!UcpSelectedItems::IsSelected(Index))
        UcpSelectedItems::Select(Index);
    UcpGroupedCollection* gc = GetGroupedCollection();
    if (!gc)
        return;
    // Single mode limits items, not places: one item may keep several places, and only those of a
    // different item are cleared out. The front place stands for the rest, as they share one item
    // in this mode.
    if (!GetMultiSelect() && !positions_.empty() &&
        gc->TranslateIndexToGlobal(positions_.front()) != Index)
        while (!positions_.empty())
            Deselect(positions_.back());
    for (const UcpGroupedItemInfo& at : OccurrencesOf(Index))
        if (Find(at) < 0) {
            positions_.push_back(at);
            NotifyGrouped(at, ucpscSelected);
        }
}

void UcpSelectedItemsGrouped::Deselect(int Index) {
    if (Forwarded() || Index < 0) {
        UcpSelectedItems::Deselect(Index);
        return;
    }
    UcpSelectedItems::Deselect(Index);
    UcpGroupedCollection* gc = GetGroupedCollection();
    // While the base class follows a collection change it calls this method too; the places are
    // then left for OnCollectionChange to adjust.
    if (!gc || followingChange_)
        return;
    // Walking backwards keeps the unvisited places where they are when one is erased; the copy in
    // at outlives the erase for the record.
    for (size_t i = positions_.size(); i-- > 0;) {
        if (gc->TranslateIndexToGlobal(positions_[i]) != Index)
            continue;
        const UcpGroupedItemInfo at = positions_[i];
        positions_.erase(positions_.begin() + static_cast<long>(i));
        NotifyGrouped(at, ucpscDeselected);
    }
}

void UcpSelectedItemsGrouped::Select(UcpGroupedItemInfo Info) {
    UcpGroupedCollection* gc = GetGroupedCollection();
    if (!gc)
        return;
    if (Forwarded()) {
        if (UcpSelectedItemsGrouped* s = SharedGrouped())
            s->Select(Info);
        return;
    }
    const int index = gc->TranslateIndexToGlobal(Info);
    if (Info.Index < 0 || index < 0 || Find(Info) >= 0)
        return;
    if (!GetMultiSelect() && !positions_.empty() &&
        gc->TranslateIndexToGlobal(positions_.front()) != index)
        while (!positions_.empty())
            Deselect(positions_.back());
    positions_.push_back(Info);
    NotifyGrouped(Info, ucpscSelected);
    // The base class's Select is called by name because Select(int) here would add every other
    // place of the item too.
    if (!UcpSelectedItems::IsSelected(index))
        UcpSelectedItems::Select(index);
}

void UcpSelectedItemsGrouped::Deselect(UcpGroupedItemInfo Info) {
    UcpGroupedCollection* gc = GetGroupedCollection();
    if (!gc)
        return;
    if (Forwarded()) {
        if (UcpSelectedItemsGrouped* s = SharedGrouped())
            s->Deselect(Info);
        return;
    }
    const int place = Info.Index < 0 ? -1 : Find(Info);
    if (place < 0)
        return;
    positions_.erase(positions_.begin() + place);
    NotifyGrouped(Info, ucpscDeselected);
    const int index = gc->TranslateIndexToGlobal(Info);
    for (const UcpGroupedItemInfo& other : positions_)
        if (gc->TranslateIndexToGlobal(other) == index)
            return; // another occurrence keeps the index
    if (index >= 0 && UcpSelectedItems::IsSelected(index))
        UcpSelectedItems::Deselect(index);
}

void UcpSelectedItemsGrouped::Clear() {
    if (Forwarded()) {
        UcpSelectedItems::Clear();
        return;
    }
    // Two notices may follow: the index one from the base class, then a grouped one with a default
    // position. Each is sent only if its own list held something.
    UcpSelectedItems::Clear();
    if (positions_.empty())
        return;
    positions_.clear();
    NotifyGrouped({}, ucpscCleared);
}

void UcpSelectedItemsGrouped::SelectAll(bool ExpandedOnly) {
    UcpGroupedCollection* gc = GetGroupedCollection();
    if (Forwarded()) {
        if (UcpSelectedItemsGrouped* s = SharedGrouped())
            s->SelectAll(ExpandedOnly);
        return;
    }
    if (!GetMultiSelect() || !gc)
        return;
    // Indexes cover the whole collection, including items in hidden or collapsed groups, while the
    // places below cover only the groups that pass the test.
    UcpSelectedItems::SelectAll();
    positions_.clear();
    UcpGroups* groups = gc->GetGroups();
    for (int k = 0; groups && k < groups->GetCount(); ++k) {
        UcpGroup* g = groups->GetItem(k);
        if (!g || !g->Visible() || (ExpandedOnly && !g->Expanded()))
            continue;
        // k counts skipped groups too, so stored group numbers match the group list: with group 0
        // hidden and two items in group 1, the places are {0, 1} and {1, 1}.
        for (int i = 0; i < g->GetItemsCount(); ++i)
            positions_.emplace_back(i, k);
    }
    NotifyGrouped({}, ucpscAllSelected);
}

void UcpSelectedItemsGrouped::SetMultiSelect(bool Value) {
    UcpSelectedItems::SetMultiSelect(Value);
    if (Forwarded() || Value)
        return;
    // The base class counts indexes, so one item selected at two places passes it untouched. The
    // trim here goes by places: of {0, 0} and {3, 1} the second goes and the index stays.
    while (positions_.size() >= 2)
        Deselect(positions_.back());
}

void UcpSelectedItemsGrouped::SetGlobal(bool Value) {
    if (IsDispatcher() || Value == Global())
        return;
    // Going global, the base class calls Clear while the set is still local, and the override
    // empties positions_ with it; only going local needs more.
    UcpSelectedItems::SetGlobal(Value);
    if (Value)
        return;
    positions_.clear();
    if (UcpSelectedItemsGrouped* s = SharedGrouped())
        for (int place = 0; place < s->GetCountGrouped(); ++place)
            positions_.push_back(s->GetItemIndexGrouped(place));
}

void UcpSelectedItemsGrouped::SetFocusedItemIndex(int Index) {
    if (IsDispatcher() || Index == FocusedItemIndex())
        return;
    UcpSelectedItems::SetFocusedItemIndex(Index);
    if (UcpGroupedCollection* gc = GetGroupedCollection()) {
        // Focus by index takes the first place the search gives for the item, and a grouped record
        // goes out only when that place differs from the last one.
        const UcpGroupedItemInfo at = gc->TranslateIndexToGroup(Index, {});
        if (!(at == focusedGrouped_)) {
            focusedGrouped_ = at;
            NotifyGrouped(at, ucpscFocusChanged);
        }
    }
}

void UcpSelectedItemsGrouped::SetFocusedItemIndexGrouped(UcpGroupedItemInfo Info) {
    if (IsDispatcher() || Info == focusedGrouped_)
        return;
    focusedGrouped_ = Info;
    NotifyGrouped(Info, ucpscFocusChanged);
    if (UcpGroupedCollection* gc = GetGroupedCollection()) {
        const int index = gc->TranslateIndexToGlobal(Info);
        // The base version is called so that the given place stays focused; SetFocusedItemIndex
        // here would look the place up again from the index. Moving between two places of one item
        // leaves the index alone and sends just the grouped record.
        if (index != FocusedItemIndex())
            UcpSelectedItems::SetFocusedItemIndex(index);
    }
}

void UcpSelectedItemsGrouped::OnCollectionChange(UcpEventDescription* Desc) {
    if (Forwarded())
        return;
    // The flag keeps Deselect from dropping places during the base step, because places move by
    // the group records handled below.
    followingChange_ = true;
    UcpSelectedItems::OnCollectionChange(Desc);
    followingChange_ = false;
    auto shiftIn = [&](int group, auto&& move) {
        for (size_t i = positions_.size(); i-- > 0;) {
            UcpGroupedItemInfo& p = positions_[i];
            if (p.Group == group && !move(p.Index))
                positions_.erase(positions_.begin() + static_cast<long>(i));
        }
    };
    if (auto* d = dynamic_cast<UcpGroupEventDesc*>(Desc)) {
        const int o = d->OldIndex, n = d->NewIndex;
        // Moving item 1 to 3 maps 1 to 3, 2 to 1 and 3 to 2; each index is matched once against
        // its old value, so no entry shifts twice.
        shiftIn(d->Group, [&](int& i) {
            if (n < 0) { // removed at o
                if (i == o)
                    return false;
                if (i > o)
                    --i;
            } else if (o < 0) { // inserted at n
                if (i >= n)
                    ++i;
            } else if (i == o) {
                i = n;
            } else if (o < i && i <= n) {
                --i;
            } else if (n <= i && i < o) {
                ++i;
            }
            return true;
        });
    } else if (auto* g = dynamic_cast<UcpGroupsEventDesc*>(Desc)) {
        const int o = g->OldIndex, n = g->NewIndex;
        for (size_t i = positions_.size(); i-- > 0;) {
            int& k = positions_[i].Group;
            if (n < 0) {
                if (k == o) {
                    // A removed group takes its places with it. The loop moves on at once, since k
                    // refers to the erased slot.
                    positions_.erase(positions_.begin() + static_cast<long>(i));
                    continue;
                }
                if (k > o)
                    --k;
            } else if (o < 0) {
                if (k >= n)
                    ++k;
            } else if (k == o) {
                k = n;
            } else if (o < k && k <= n) {
                --k;
            } else if (n <= k && k < o) {
                ++k;
            }
        }
    }
}

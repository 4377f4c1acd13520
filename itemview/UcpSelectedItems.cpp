/*
 * Keeps selected indexes in the order they were picked and reports changes to whoever shows them.
 * A global view set holds no selection of its own: its calls go through SharedSet to the
 * dispatcher, while a local set and the dispatcher work on indexes_ directly. Notify hands a
 * change to DoOnChange, where the dispatcher passes it to the global view sets and its collection,
 * and a view set raises OnChange and tells its view. The focused index is kept per set and is not
 * forwarded.
 */
#include "itemview/UcpSelectedItems.h"

#include <algorithm>

UcpSelectedItems::UcpSelectedItems(UcpViewLink* OwnerView)
    : global_(false), ownerView_(OwnerView) {}

UcpSelectedItems::UcpSelectedItems(UcpCollection* OwnerCollection)
    : global_(true), ownerCollection_(OwnerCollection) {}

UcpSelectedItems::~UcpSelectedItems() {
    // A global view set must not clear here: Clear would forward and empty the selection that the
    // other views share.
    if (IsDispatcher() || !global_)
        Clear();
}

UcpCollection* UcpSelectedItems::Collection() const {
    if (ownerCollection_)
        return ownerCollection_;
    UcpContainerLink* c = ownerView_ ? ownerView_->GetContainerLink() : nullptr;
    return c ? c->GetCollection() : nullptr;
}

UcpSelectedItems* UcpSelectedItems::SharedSet() const {
    if (IsDispatcher())
        return nullptr;
    UcpCollection* c = Collection();
    UcpSelectedItems* s = c ? c->GetSelectedItems() : nullptr;
    // A set that finds itself as the shared one gets null, since forwarding to itself would never
    // end.
    return s == this ? nullptr : s;
}

void UcpSelectedItems::Notify(int Index, UcpSelectionChangeKind Kind) {
    UcpSelectionChangeEventDesc desc(Index, Kind);
    DoOnChange(&desc);
}

void UcpSelectedItems::Select(int Index) {
    if (Forwarded()) {
        if (UcpSelectedItems* s = SharedSet())
            s->Select(Index);
        return;
    }
    if (Index < 0 || Find(Index) >= 0)
        return;
    // In single mode the old index leaves first, so listeners hear deselected before selected:
    // with {4} held, Select(7) reports 4 gone, then 7 in.
    if (!multiSelect_ && !indexes_.empty())
        Deselect(indexes_.front());
    indexes_.push_back(Index);
    Notify(Index, ucpscSelected);
}

void UcpSelectedItems::Deselect(int Index) {
    if (Forwarded()) {
        if (UcpSelectedItems* s = SharedSet())
            s->Deselect(Index);
        return;
    }
    const int pos = Index < 0 ? -1 : Find(Index);
    if (pos < 0)
        return;
    indexes_.erase(indexes_.begin() + pos);
    Notify(Index, ucpscDeselected);
}

bool UcpSelectedItems::IsSelected(int Index) {
    if (Forwarded()) {
        UcpSelectedItems* s = SharedSet();
        return s && s->IsSelected(Index);
    }
    return Find(Index) >= 0;
}

void UcpSelectedItems::SelectAll() {
    if (Forwarded()) {
        if (UcpSelectedItems* s = SharedSet())
            s->SelectAll();
        return;
    }
    if (!multiSelect_)
        return;
    UcpCollection* c = Collection();
    if (!c)
        return;
    const int n = c->GetCount();
    // Earlier picks are replaced by 0 to n - 1 in index order, and listeners get one notice with
    // index -1 instead of one per item; an empty collection still sends it.
    indexes_.resize(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        indexes_[static_cast<size_t>(i)] = i;
    Notify(-1, ucpscAllSelected);
}

void UcpSelectedItems::Clear() {
    if (Forwarded()) {
        if (UcpSelectedItems* s = SharedSet())
            s->Clear();
        return;
    }
    if (indexes_.empty())
        return;
    indexes_.clear();
    Notify(-1, ucpscCleared);
}

int UcpSelectedItems::GetCount() {
    if (Forwarded()) {
        UcpSelectedItems* s = SharedSet();
        return s ? s->GetCount() : 0;
    }
    return static_cast<int>(indexes_.size());
}

int UcpSelectedItems::GetItemIndex(int Position) {
    if (Forwarded()) {
        UcpSelectedItems* s = SharedSet();
        return s ? s->GetItemIndex(Position) : -1;
    }
    if (Position < 0 || Position >= static_cast<int>(indexes_.size()))
        return -1;
    return indexes_[static_cast<size_t>(Position)];
}

UcpItem* UcpSelectedItems::GetItem(int Position) {
    if (Forwarded()) {
        UcpSelectedItems* s = SharedSet();
        return s ? s->GetItem(Position) : nullptr;
    }
    const int index = GetItemIndex(Position);
    UcpCollection* c = Collection();
    if (index < 0 || !c || index >= c->GetCount())
        return nullptr;
    return c->GetItem(index);
}

// First means the lowest index, not the earliest pick: for picks {5, 2, 9} the loop settles on
// position 1, index 2. It reads through GetCount and GetItemIndex, so it works for a forwarded set
// as well.
UcpItem* UcpSelectedItems::GetFirstSelectedItem() {
    const int n = GetCount();
    int best = -1, bestPos = -1;
    for (int i = 0; i < n; ++i) {
        const int index = GetItemIndex(i);
        if (index >= 0 && (best < 0 || index < best)) {
            best = index;
            bestPos = i;
        }
    }
    return bestPos < 0 ? nullptr : GetItem(bestPos);
}

int UcpSelectedItems::Find(int Index) const {
    if (Forwarded())
        return -1;
    auto it = std::find(indexes_.begin(), indexes_.end(), Index);
    return it == indexes_.end() ? -1 : static_cast<int>(it - indexes_.begin());
}

void UcpSelectedItems::RemoveAt(int Position) {
    if (Forwarded() || Position < 0 || Position >= static_cast<int>(indexes_.size()))
        return;
    indexes_.erase(indexes_.begin() + Position);
}

bool UcpSelectedItems::GetMultiSelect() {
    if (Forwarded()) {
        UcpSelectedItems* s = SharedSet();
        return s && s->GetMultiSelect();
    }
    return multiSelect_;
}

void UcpSelectedItems::SetMultiSelect(bool Value) {
    if (Forwarded()) {
        if (UcpSelectedItems* s = SharedSet())
            s->SetMultiSelect(Value);
        return;
    }
    multiSelect_ = Value;
    // Trimming from the back keeps the earliest pick: {3, 8, 1} loses 1, then 8, each with its own
    // notice.
    if (!Value)
        while (indexes_.size() >= 2)
            Deselect(indexes_.back());
}

void UcpSelectedItems::SetGlobal(bool Value) {
    if (IsDispatcher() || Value == global_)
        return;
    if (Value) {
        // Clear has to run before global_ is set; afterwards it would forward and wipe the shared
        // selection.
        Clear();
        global_ = true;
        return;
    }
    UcpSelectedItems* s = SharedSet();
    global_ = false;
    if (!s)
        return;
    // Going local starts from a copy of the shared indexes and multi-select switch, with no
    // notice, as the same items stay selected.
    indexes_.clear();
    const int n = s->GetCount();
    for (int i = 0; i < n; ++i)
        indexes_.push_back(s->GetItemIndex(i));
    multiSelect_ = s->GetMultiSelect();
}

void UcpSelectedItems::SetFocusedItemIndex(int Index) {
    if (IsDispatcher() || Index == focused_)
        return;
    focused_ = Index;
    Notify(Index, ucpscFocusChanged);
}

void UcpSelectedItems::BeginChange() {
    if (++changeCount_ == 1)
        SelectionBeginChange();
}

void UcpSelectedItems::EndChange() {
    if (changeCount_ <= 0)
        return;
    if (--changeCount_ == 0)
        SelectionEndChange();
}

void UcpSelectedItems::OnCollectionConnected() {
    if (!global_)
        Clear();
}

void UcpSelectedItems::OnCollectionChange(UcpEventDescription* Desc) {
    if (Forwarded())
        return;
    auto* d = dynamic_cast<UcpCollectionEventDesc*>(Desc);
    if (!d)
        return;
    const int oldI = d->OldIndex, newI = d->NewIndex;
    if (oldI >= 0 && newI < 0) {
        // Deselect goes first, while oldI still means the removed item; after the shift, oldI
        // could name its successor. Removing 5 from {2, 5, 7} reports 5 and leaves {2, 6}.
        Deselect(oldI);
        for (int& e : indexes_)
            if (e > oldI)
                --e;
    } else if (oldI >= 0 && newI >= 0 && oldI != newI) {
        // Moving 1 to 3 turns {1, 2, 4} into {3, 1, 4}: 1 is marked as -4, 2 drops to 1, 4 lies
        // outside the range, and the second loop turns -4 into 3. The mark is negative even for a
        // target of 0, and the same formula undoes it.
        for (int& e : indexes_) {
            if (e == oldI)
                e = -1 - newI; // marked, so the shift below leaves it alone
            else if (oldI < newI && e > oldI && e <= newI)
                --e;
            else if (oldI > newI && e >= newI && e < oldI)
                ++e;
        }
        for (int& e : indexes_)
            if (e < 0)
                e = -1 - e;
    } else if (oldI < 0 && newI >= 0) {
        for (int& e : indexes_)
            if (e >= newI)
                ++e;
    }
}

void UcpSelectedItems::DoOnChange(UcpEventDescription* Desc) {
    if (IsDispatcher()) {
        const int n = ownerCollection_->GetContainerCount();
        // The count is read again on each pass because a listener may remove containers; n bounds
        // the loop if listeners add some.
        for (int i = 0; i < n && i < ownerCollection_->GetContainerCount(); ++i) {
            UcpViewLink* v = ownerCollection_->GetContainer(i)->GetViewLink();
            UcpSelectedItems* s = v ? v->GetSelectedItems() : nullptr;
            if (s && s != this && s->Global())
                s->DoOnChange(Desc);
        }
        // The collection's own event hears the shared selection's changes too.
        ownerCollection_->OnSelectionChanged(Desc);
        return;
    }
    if (OnChange)
        OnChange(dynamic_cast<TObject*>(ownerView_), Desc);
    if (ownerView_)
        ownerView_->OnSelectionChanged(Desc);
}

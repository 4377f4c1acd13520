/*
 * Keeps an open-batch count and passes each begin, end and change on in a fixed order: the
 * selection set, then the containers. An item's change enters through its collection pointer and
 * leaves through the same fan-out. Attaching and detaching keep the container list and each
 * container's own collection pointer in step.
 */
#include "itemview/UcpCollection.h"

#include <algorithm>

#include "itemview/UcpSelectedItems.h"

void UcpItem::ItemChange(UcpEventDescription* Desc) {
    if (collection_)
        collection_->CollectionChange(Desc);
}

int UcpItem::GetIndex() const {
    return collection_ ? collection_->IndexOf(this) : -1;
}

UcpCollection::UcpCollection(TComponent* AOwner) : TComponent(AOwner) {}

UcpCollection::~UcpCollection() {
    // Containers first: detaching lets them call back while the set still exists.
    DetachAllContainers();
    delete selected_;
    selected_ = nullptr;
}

UcpSelectedItems* UcpCollection::GetSelectedItems() {
    // Made on first request, since a call from the constructor would not reach an override of
    // CreateSelectedItems.
    if (!selected_)
        selected_ = CreateSelectedItems();
    return selected_;
}

UcpSelectedItems* UcpCollection::CreateSelectedItems() {
    return new UcpSelectedItems(this);
}

void UcpCollection::BeginUpdate() {
    if (++updateCount_ == 1)
        CollectionBeginUpdate();
}

void UcpCollection::EndUpdate() {
    if (updateCount_ <= 0)
        return; // unbalanced: nothing is open
    // The count stays at 1 while listeners hear the end, so IsCollectionUpdating still answers
    // true, and a BeginUpdate/EndUpdate pair inside a listener goes 1, 2, 1 without a second round
    // of notices.
    if (updateCount_ == 1) {
        CollectionEndUpdate();
        updateCount_ = 0;
        return;
    }
    --updateCount_;
}

void UcpCollection::CollectionBeginUpdate() {
    GetSelectedItems()->OnCollectionBeginUpdate();
    // Looping over a copy keeps the iteration valid when a callback attaches or detaches a
    // container; one attached now hears only later notices.
    const std::vector<UcpContainerLink*> list = containers_;
    for (UcpContainerLink* c : list)
        c->OnCollectionBeginUpdate();
}

void UcpCollection::CollectionEndUpdate() {
    GetSelectedItems()->OnCollectionEndUpdate();
    const std::vector<UcpContainerLink*> list = containers_;
    for (UcpContainerLink* c : list)
        c->OnCollectionEndUpdate();
}

void UcpCollection::CollectionChange(UcpEventDescription* Desc) {
    GetSelectedItems()->OnCollectionChange(Desc);
    const std::vector<UcpContainerLink*> list = containers_;
    for (UcpContainerLink* c : list)
        c->OnCollectionChange(Desc);
    if (OnCollectionChange)
        OnCollectionChange(this, Desc);
}

void UcpCollection::OnSelectionChanged(UcpEventDescription* Desc) {
    if (OnSelectionChange)
        OnSelectionChange(this, Desc);
}

void UcpCollection::AttachContainer(UcpContainerLink* Container) {
    if (!Container || IndexOfContainer(Container) >= 0)
        return;
    // Listed before it is told, so a container that calls AttachContainer again from SetCollection
    // is found and ignored.
    containers_.push_back(Container);
    Container->SetCollection(this);
}

void UcpCollection::DetachContainer(UcpContainerLink* Container) {
    auto it = std::find(containers_.begin(), containers_.end(), Container);
    if (!Container || it == containers_.end())
        return;
    // Removed before it is told, so a nested detach of the same container finds nothing to do.
    containers_.erase(it);
    Container->SetCollection(nullptr);
}

void UcpCollection::DetachAllContainers() {
    // Starts from the front again each time, because a callback may change the list.
    while (!containers_.empty()) {
        UcpContainerLink* c = containers_.front();
        DetachContainer(c);
    }
}

int UcpCollection::IndexOfContainer(const UcpContainerLink* Container) const {
    if (!Container)
        return -1;
    auto it = std::find(containers_.begin(), containers_.end(), Container);
    return it == containers_.end() ? -1 : static_cast<int>(it - containers_.begin());
}

bool UcpCollection::SetItemCollection(UcpItem* Item) {
    // An item that already has a collection, even this one, is refused; it must be cleared there
    // first.
    if (!Item || Item->GetCollection())
        return false;
    Item->SetCollection(this);
    return true;
}

void UcpCollection::ClearItemCollection(UcpItem* Item) {
    if (Item && Item->GetCollection() == this)
        Item->SetCollection(nullptr);
}

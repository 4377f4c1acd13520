// Small stand-ins for a concrete collection, a container and a view, wired the way the real
// ones are.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "itemview/UcpCollection.h"
#include "itemview/UcpSelectedItems.h"

namespace itemviewtest {

// Owns its items, with the vector position as the index. Move, Delete and Insert change the vector
// first and notify afterwards, so listeners see the new order. In the event, -1 stands for no
// position: (index, -1) is a removal and (-1, index) an insertion.
class FakeCollection : public UcpCollection {
public:
    explicit FakeCollection(int count) : UcpCollection(nullptr) {
        for (int i = 0; i < count; ++i) {
            items_.push_back(std::make_unique<UcpItem>());
            SetItemCollection(items_.back().get());
        }
    }
    UcpItem* GetFirstItem() override { return GetItem(0); }
    // The last item leads to an index past the end and so to nullptr, which ends a walk. An item
    // not in the collection has index -1, so its successor is the first item.
    UcpItem* GetNextItem(UcpItem* Item) override { return GetItem(IndexOf(Item) + 1); }
    int IndexOf(const UcpItem* Item) const override {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == Item)
                return static_cast<int>(i);
        return -1;
    }
    UcpItem* GetItem(int Index) const override {
        return Index >= 0 && Index < GetCount() ? items_[static_cast<size_t>(Index)].get()
                                                : nullptr;
    }
    int GetCount() const override { return static_cast<int>(items_.size()); }

    // Moves an item and tells everyone, as a concrete collection does.
    void Move(int from, int to) {
        // The target index counts after the removal: with A B C D, Move(0, 2) leaves B C D, then
        // gives B C A D. The item object itself stays the same, so pointers to it remain valid.
        auto item = std::move(items_[static_cast<size_t>(from)]);
        items_.erase(items_.begin() + from);
        items_.insert(items_.begin() + to, std::move(item));
        UcpCollectionEventDesc d(from, to);
        CollectionChange(&d);
    }
    void Delete(int index) {
        // Unlinked while it still exists, since the erase destroys it. Listeners get only its
        // former index.
        ClearItemCollection(items_[static_cast<size_t>(index)].get());
        items_.erase(items_.begin() + index);
        UcpCollectionEventDesc d(index, -1);
        CollectionChange(&d);
    }
    void Insert(int index) {
        items_.insert(items_.begin() + index, std::make_unique<UcpItem>());
        SetItemCollection(items_[static_cast<size_t>(index)].get());
        UcpCollectionEventDesc d(-1, index);
        CollectionChange(&d);
    }

private:
    std::vector<std::unique_ptr<UcpItem>> items_;
};

class FakeView;

// Writes "name:event" lines to a log that several containers can share, which makes the order
// between them testable. The log may be null, and the view is not owned.
class FakeContainer : public UcpContainerLink {
public:
    FakeContainer(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    // Detaches, so the collection is not left with a pointer to a destroyed container.
    ~FakeContainer() override { SetCollection(nullptr); }
    void SetCollection(UcpCollection* c) override;
    UcpCollection* GetCollection() const override { return collection_; }
    UcpViewLink* GetViewLink() const override;
    void OnCollectionBeginUpdate() override { Log("begin"); }
    void OnCollectionEndUpdate() override { Log("end"); }
    void OnCollectionChange(UcpEventDescription* d) override;
    void LogChange() {
        Log("change");
        if (onChange)
            onChange();
    }
    FakeView* view = nullptr;
    std::function<void()> onChange;

private:
    void Log(const char* what) {
        if (log_)
            log_->push_back(name_ + ":" + what);
    }
    std::string name_;
    std::vector<std::string>* log_;
    UcpCollection* collection_ = nullptr;
};

// Registers itself with its container and unregisters in the destructor, so it has to be destroyed
// before that container.
class FakeView : public TObject, public UcpViewLink {
public:
    explicit FakeView(FakeContainer* c) : container_(c) {
        if (c)
            c->view = this;
    }
    ~FakeView() override {
        if (container_)
            container_->view = nullptr;
    }
    UcpContainerLink* GetContainerLink() const override { return container_; }
    UcpSelectedItems* GetSelectedItems() override { return &set_; }
    void OnSelectionChanged(UcpEventDescription* d) override {
        // Other descriptions, and null, fail the cast and are not recorded.
        if (auto* s = dynamic_cast<UcpSelectionChangeEventDesc*>(d))
            notices.emplace_back(s->Index, s->Kind);
    }
    UcpSelectedItems& set() { return set_; }
    std::vector<std::pair<int, int>> notices;

private:
    FakeContainer* container_;
    UcpSelectedItems set_{static_cast<UcpViewLink*>(this)};
};

inline void FakeContainer::SetCollection(UcpCollection* c) {
    if (c == collection_)
        return;
    UcpCollection* old = collection_;
    // Cleared before detaching, so anything called from there sees no collection. The new one is
    // stored before attaching for the same reason, and the view's set hears last, once the link is
    // complete.
    collection_ = nullptr;
    if (old)
        old->DetachContainer(this);
    collection_ = c;
    if (c)
        c->AttachContainer(this);
    if (view)
        view->set().OnCollectionConnected();
}

// As the real container: the view's set hears the change, then the container reacts.
inline void FakeContainer::OnCollectionChange(UcpEventDescription* d) {
    if (view)
        view->set().OnCollectionChange(d);
    LogChange();
}

// Defined down here because converting to UcpViewLink needs the complete FakeView.
inline UcpViewLink* FakeContainer::GetViewLink() const {
    return view;
}

} // namespace itemviewtest

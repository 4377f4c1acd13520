// The abstract data source of the item views: hands out items by index, owns the selection set
// that views share, knows the containers that show it and tells them of every change.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/Classes.h"

class UcpCollection;
class UcpItem;
class UcpSelectedItems;
class UcpViewLink;

// Base of every change notice. The raiser owns it; receivers read it only during the call.
class UcpEventDescription {
public:
    virtual ~UcpEventDescription() = default;
};

// Added or inserted: (-1, index); moved: (old, new); extracted or deleted: (old, -1).
// A null description instead means that an item's content changed.
class UcpCollectionEventDesc : public UcpEventDescription {
public:
    UcpCollectionEventDesc(int OldIndex, int NewIndex) : OldIndex(OldIndex), NewIndex(NewIndex) {}
    int OldIndex;
    int NewIndex;
};

using UcpChangeEvent = std::function<void(TObject* Sender, UcpEventDescription* Desc)>;

class UcpCollectionEvents {
public:
    virtual ~UcpCollectionEvents() = default;
    virtual void OnCollectionBeginUpdate() = 0;
    virtual void OnCollectionEndUpdate() = 0;
    virtual void OnCollectionChange(UcpEventDescription* Desc) = 0;
};

// What collections and selection sets need of a container; the container implements it.
class UcpContainerLink : public UcpCollectionEvents {
public:
    virtual void SetCollection(UcpCollection* Collection) = 0;
    virtual UcpCollection* GetCollection() const = 0;
    virtual UcpViewLink* GetViewLink() const = 0;
};

// What a view's selection set needs of its view; the view implements it.
class UcpViewLink {
public:
    virtual ~UcpViewLink() = default;
    virtual UcpContainerLink* GetContainerLink() const = 0;
    virtual UcpSelectedItems* GetSelectedItems() = 0;
    virtual void OnSelectionChanged(UcpEventDescription* Desc) = 0;
};

class UcpItem {
public:
    UcpItem() = default;
    virtual ~UcpItem() = default;
    UcpItem(const UcpItem&) = delete;
    UcpItem& operator=(const UcpItem&) = delete;

    // Tells the collection (when there is one) that this item changed.
    virtual void ItemChange(UcpEventDescription* Desc);
    virtual void SetCollection(UcpCollection* Collection) { collection_ = Collection; }
    UcpCollection* GetCollection() const { return collection_; }
    // -1 when the item is in no collection.
    int GetIndex() const;

private:
    UcpCollection* collection_ = nullptr;
};

class UcpCollection : public TComponent {
public:
    explicit UcpCollection(TComponent* AOwner);
    // Frees the selection set and detaches every container.
    ~UcpCollection() override;

    virtual UcpItem* GetFirstItem() = 0;
    virtual UcpItem* GetNextItem(UcpItem* Item) = 0;
    virtual int IndexOf(const UcpItem* Item) const = 0;
    virtual UcpItem* GetItem(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual UcpSelectedItems* GetSelectedItems();
    // Assigning does nothing: the property exists so that the set's own settings are stored.
    virtual void SetSelectedItems(UcpSelectedItems* Value) {}
    virtual void CollectionBeginUpdate();
    virtual void CollectionEndUpdate();
    // Selection set first, then the containers in attach order, then OnCollectionChange.
    virtual void CollectionChange(UcpEventDescription* Desc);
    virtual void OnSelectionChanged(UcpEventDescription* Desc);
    virtual void OnViewIdle(UcpContainerLink* Container) {}
    virtual void OnViewIdleReset(UcpContainerLink* Container) {}

    // Nested batch brackets; listeners hear only the outermost pair.
    void BeginUpdate();
    void EndUpdate();
    bool IsCollectionUpdating() const { return updateCount_ != 0; }

    void AttachContainer(UcpContainerLink* Container);
    void DetachContainer(UcpContainerLink* Container);
    void DetachAllContainers();
    int IndexOfContainer(const UcpContainerLink* Container) const;
    UcpContainerLink* GetContainer(int Index) const { return containers_.at(Index); }
    int GetContainerCount() const { return static_cast<int>(containers_.size()); }

    // Concrete collections call these as items enter and leave.
    bool SetItemCollection(UcpItem* Item);
    void ClearItemCollection(UcpItem* Item);

    bool AllowItemsDestroying = false;
    UcpChangeEvent OnSelectionChange;
    UcpChangeEvent OnCollectionChange;

protected:
    virtual UcpSelectedItems* CreateSelectedItems();

private:
    int updateCount_ = 0;
    std::vector<UcpContainerLink*> containers_;
    UcpSelectedItems* selected_ = nullptr;
};

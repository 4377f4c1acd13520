// The set of selected item indexes with the focused index and the multi-select switch. A
// collection owns one set (the dispatcher); each view owns one of its own, which either keeps
// a local selection or, when Global, forwards to the dispatcher of the collection it shows.
#pragma once

#include <vector>

#include "itemview/UcpCollection.h"

enum UcpSelectionChangeKind {
    ucpscSelected = 0,
    ucpscDeselected = 1,
    ucpscCleared = 2,
    ucpscAllSelected = 3,
    ucpscFocusChanged = 4,
};

class UcpSelectionChangeEventDesc : public UcpEventDescription {
public:
    UcpSelectionChangeEventDesc(int Index, UcpSelectionChangeKind Kind)
        : Index(Index), Kind(Kind) {}
    int Index;
    UcpSelectionChangeKind Kind;
};

class UcpSelectedItems : public TPersistent, public UcpCollectionEvents {
public:
    // A view's set: local at first.
    explicit UcpSelectedItems(UcpViewLink* OwnerView);
    // The dispatcher of a collection: global.
    explicit UcpSelectedItems(UcpCollection* OwnerCollection);
    // The dispatcher and a local set clear themselves first (with the notice).
    ~UcpSelectedItems() override;

    virtual void Select(int Index);
    virtual void Deselect(int Index);
    virtual bool IsSelected(int Index);
    virtual void SelectAll();
    virtual void Clear();
    virtual void DoOnChange(UcpEventDescription* Desc);
    virtual void SelectionBeginChange() {}
    virtual void SelectionEndChange() {}
    virtual void OnCollectionConnected();
    void OnCollectionBeginUpdate() override {}
    void OnCollectionEndUpdate() override {}
    // Keeps the indexes valid when items are removed, moved or inserted.
    void OnCollectionChange(UcpEventDescription* Desc) override;
    virtual int GetItemIndex(int Position);
    virtual UcpItem* GetItem(int Position);
    virtual UcpItem* GetFirstSelectedItem();
    virtual int GetCount();
    // Position in the own set; -1 when absent or forwarded.
    virtual int Find(int Index) const;
    // Without a notice.
    virtual void RemoveAt(int Position);
    virtual bool IsDispatcher() const { return ownerCollection_ != nullptr; }
    virtual bool GetMultiSelect();
    virtual void SetMultiSelect(bool Value);
    virtual void SetGlobal(bool Value);
    virtual void SetFocusedItemIndex(int Index);

    void BeginChange();
    void EndChange();
    bool IsChanging() const { return changeCount_ != 0; }

    bool Global() const { return global_; }
    int FocusedItemIndex() const { return focused_; }
    UcpViewLink* OwnerView() const { return ownerView_; }
    UcpCollection* OwnerCollection() const { return ownerCollection_; }
    // The dispatcher a view's set shares through its view, container and collection.
    UcpSelectedItems* SharedSet() const;

    UcpChangeEvent OnChange;

protected:
    bool Forwarded() const { return global_ && !IsDispatcher(); }
    UcpCollection* Collection() const;
    void Notify(int Index, UcpSelectionChangeKind Kind);

private:
    bool global_;
    bool multiSelect_ = false;
    int focused_ = -1;
    std::vector<int> indexes_;
    int changeCount_ = 0;
    UcpViewLink* ownerView_ = nullptr;
    UcpCollection* ownerCollection_ = nullptr;
};

// The selection of a grouped collection: besides the collection indexes it keeps the grouped
// positions (an item in two groups has two), each change reported with a grouped record, and
// both kept consistent: selecting an index selects its positions and a position its index;
// an index goes when its last selected position goes.
#pragma once

#include <vector>

#include "itemview/UcpGroups.h"
#include "itemview/UcpSelectedItems.h"

class UcpSelectionChangeEventDescGrouped : public UcpEventDescription {
public:
    UcpSelectionChangeEventDescGrouped(UcpGroupedItemInfo Info, UcpSelectionChangeKind Kind)
        : Info(Info), Kind(Kind) {}
    UcpGroupedItemInfo Info;
    UcpSelectionChangeKind Kind;
};

class UcpSelectedItemsGrouped : public UcpSelectedItems {
public:
    using UcpSelectedItems::UcpSelectedItems;
    ~UcpSelectedItemsGrouped() override;

    UcpGroupedCollection* GetGroupedCollection() const;

    void Select(int Index) override;
    void Deselect(int Index) override;
    void Clear() override;
    void SelectAll() override { SelectAll(false); }
    // Every index, and every position of the visible groups (of the expanded ones when asked).
    virtual void SelectAll(bool ExpandedOnly);
    virtual void Select(UcpGroupedItemInfo Info);
    virtual void Deselect(UcpGroupedItemInfo Info);
    virtual bool IsSelected(UcpGroupedItemInfo Info);
    using UcpSelectedItems::IsSelected;
    // Place of a position in the own set; -1 when absent or forwarded.
    virtual int Find(UcpGroupedItemInfo Info) const;
    using UcpSelectedItems::Find;
    // Without a record; own sets only.
    virtual void RemoveGroupedAt(int Place);
    virtual int GetCountGrouped();
    virtual UcpGroupedItemInfo GetItemIndexGrouped(int Place);
    // The collection item of the position at Place; null when there is none.
    virtual UcpItem* GetItemGrouped(int Place);
    // The item of the selected position in the lowest group, lowest index first.
    virtual UcpItem* GetFirstSelectedItemGrouped();
    void SetMultiSelect(bool Value) override;
    // Going local copies the shared positions too, so that they still draw selected.
    void SetGlobal(bool Value) override;
    void SetFocusedItemIndex(int Index) override;
    virtual void SetFocusedItemIndexGrouped(UcpGroupedItemInfo Info);
    UcpGroupedItemInfo FocusedItemIndexGrouped() const { return focusedGrouped_; }
    void OnCollectionChange(UcpEventDescription* Desc) override;

private:
    UcpSelectedItemsGrouped* SharedGrouped() const;
    void NotifyGrouped(UcpGroupedItemInfo Info, UcpSelectionChangeKind Kind);
    // Positions whose item is the collection's item at Index.
    std::vector<UcpGroupedItemInfo> OccurrencesOf(int Index);

    std::vector<UcpGroupedItemInfo> positions_;
    UcpGroupedItemInfo focusedGrouped_;
    // While the index set follows a collection change, the positions follow the group
    // records instead.
    bool followingChange_ = false;
};

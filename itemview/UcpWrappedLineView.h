// The view that lays the items out as equal cells, left to right, in lines that wrap at the
// width of the visible items rectangle; the content scrolls vertically. Supplies the geometry
// the engine asks for, draws only the lines in view, selects the items inside a rubber-band
// area and moves the focus with the arrow, page, Home and End keys.
#pragma once

#include "itemview/UcpGroupedView.h"

enum UcpAutoSizeKind : unsigned char {
    askNone = 0,
    askResizeItems = 1,
    askResizeSpacings = 2,
    askResizeItemsProportional = 3,
    askResizeSpacingsProportional = 4,
};

class UcpWrappedLineView : public UcpGroupedView {
public:
    explicit UcpWrappedLineView(TComponent* AOwner);
    // Leaves the container while the geometry is still this class's.
    ~UcpWrappedLineView() override;

    int ItemSpacing() const { return itemSpacing_; }
    int AutoSizeRange() const { return autoSizeRange_; }
    UcpAutoSizeKind AutoSizeKind() const { return autoSizeKind_; }
    // Values out of range (negative spacings, ranges below 1) are ignored.
    void SetItemSpacing(int Value);
    void SetAutoSizeRange(int Value);
    void SetAutoSizeKind(UcpAutoSizeKind Value);

    int ComputeGroupHeight(UcpGroup* Group) override;
    // Content position of a group's top (0 for the first shown group).
    int GetGroupOffset(int Group);
    int GetItemPositionGrouped(UcpGroupedItemInfo Info);
    UcpGroup* GetGroupAt(int X, int Y, bool HeaderOnly, TRect& Rect) override;
    UcpGroupedItemInfo GetItemAtGrouped(int X, int Y, TRect* Rect) override;
    TRect GetItemRectGrouped(UcpGroupedItemInfo Info) override;
    void MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) override;

    // The sizes every geometric operation uses (after UpdateAutoSize).
    int ActualItemSpacing() const { return s_; }
    int ActualLineSpacing() const { return l_; }
    int ActualItemWidth() const { return w_; }
    int ActualItemHeight() const { return h_; }
    virtual void UpdateAutoSize();
    virtual int ComputeItemsInLineCount();

    UcpItem* GetItemAt(int X, int Y, TRect* Rect = nullptr) override;
    TRect GetItemRect(int Index) override;
    // Content position of the item's line.
    int GetItemPosition(int Index);
    void MakeVisible(int Index, bool Soft) override;
    int GetScrollIncrementSizeY(bool Forward, int Position) override;
    // The next stop past Position: a shown group's top (which stands for its first row) or
    // the top of one of its further rows; collapsed groups are passed over.
    virtual int GetScrollIncrementSizeYGrouped(bool Forward, int Position);
    // Selects the positions from the grouped anchor to Info in group order, through every
    // group between; without a selection or an anchor Info alone, and it becomes the anchor.
    void ItemShiftSelectionGrouped(UcpGroupedItemInfo Info);

protected:
    TRect ComputeBackgroundRect() override;
    TSize ComputeItemsBound() override;
    void UpdateVisibleItemsRect() override;
    // The actual sizes follow the cell.
    void CellSizeChanged() override { UpdateAutoSize(); }
    void DrawItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsSimple(UcpDrawDescriptor* Desc);
    void DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode) override;
    void AreaSelectionSelectItems() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void ProcessArrowKey(WORD Key, bool& Handled) override;
    void ProcessNavigateKey(WORD Key, bool& Handled) override;

    virtual void ProcessArrowKeyGrouped(WORD Key, bool& Handled);
    // Home, End and the page keys over the shown groups' lines.
    virtual void ProcessNavigateKeyGrouped(WORD Key, bool& Handled);

private:
    // A page key's walk from From, line by line across the shown groups.
    UcpGroupedItemInfo PageStep(UcpGroupedItemInfo From, bool Down, int Page);
    // A size changes the cells, so the actual sizes are worked out again.
    template <class T> void SetSize(T& Field, T Value);
    // Focus, anchor and selection follow a key's new index.
    void ApplyKeyFocus(int Index, bool AllowShiftRange);

    int itemSpacing_ = 0;
    int autoSizeRange_ = 10;
    UcpAutoSizeKind autoSizeKind_ = askNone;
    int s_ = 0, l_ = 0, w_ = 50, h_ = 50;
};

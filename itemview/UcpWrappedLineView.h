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
    int LineSpacing() const { return lineSpacing_; }
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int AutoSizeRange() const { return autoSizeRange_; }
    UcpAutoSizeKind AutoSizeKind() const { return autoSizeKind_; }
    // Values out of range (negative spacings, sizes and ranges below 1) are ignored.
    void SetItemSpacing(int Value);
    void SetLineSpacing(int Value);
    void SetItemWidth(int Value);
    void SetItemHeight(int Value);
    void SetAutoSizeRange(int Value);
    void SetAutoSizeKind(UcpAutoSizeKind Value);

    // Groups of a grouped collection one below the other, each a header and its own lines.
    bool ShowInGroups() const { return showInGroups_; }
    void SetShowInGroups(bool Value);
    int GroupHeaderHeight() const { return hh_; }
    int GroupBeforeSpacing() const { return gb_; }
    int GroupAfterSpacing() const { return ga_; }
    // Negative values are ignored.
    void SetGroupHeaderHeight(int Value);
    void SetGroupBeforeSpacing(int Value);
    void SetGroupAfterSpacing(int Value);
    // 0 for a hidden group, the header alone for a collapsed or empty one.
    virtual int ComputeGroupHeight(UcpGroup* Group);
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
    void ItemShiftSelectionSimple(int Index);

protected:
    TRect ComputeBackgroundRect() override;
    TRect ComputeVisibleArea() override;
    TRect ComputeVisibleItemsRect() override;
    TSize ComputeItemsBound() override;
    void UpdateVisibleItemsRect() override;
    void DrawItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsSimple(UcpDrawDescriptor* Desc);
    enum UcpGroupDrawingMode { gdmAll = 0, gdmItems = 1, gdmHeaders = 2 };
    virtual void DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode);
    void DrawAfterItems(UcpDrawDescriptor* Desc) override;
    void AreaSelectionSelectItems() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, bool& Handled) override;
    virtual void ProcessArrowKey(WORD Key, bool& Handled);
    virtual void ProcessNavigateKey(WORD Key, bool& Handled);
    virtual void ProcessHotKey(WORD Key, bool& Handled);

private:
    bool Grouped() const;
    // The groups' stacked heights, walked by the grouped operations.
    template <class F> void WalkGroups(F Visit);
    void ProcessArrowKeyGrouped(WORD Key, bool& Handled);
    template <class T> void SetSize(T& Field, T Value);
    template <class T> void SetGroupSize(T& Field, T Value);
    int Count() const;
    // Focus, anchor and selection follow a key's new index.
    void ApplyKeyFocus(int Index, bool AllowShiftRange);

    int itemSpacing_ = 0, lineSpacing_ = 0, itemWidth_ = 50, itemHeight_ = 50;
    int autoSizeRange_ = 10;
    UcpAutoSizeKind autoSizeKind_ = askNone;
    bool showInGroups_ = false;
    int hh_ = 20, gb_ = 10, ga_ = 10;
    int s_ = 0, l_ = 0, w_ = 50, h_ = 50;
};

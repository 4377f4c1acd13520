// The view that stacks its items in rows, one item per row as wide as the view or its columns,
// optionally under a column header (UcpColumns). Supplies the row geometry, scroll steps by row,
// the keyboard navigation and the rubber-band selection of rows, and routes the mouse to the
// column header while it is over it.
#pragma once

#include <functional>
#include <memory>

#include "itemview/UcpGroupedView.h"

class UcpColumns;
class UcpColumnChangeEventDesc;

using UcpSortColumnEvent = std::function<void(TObject* Sender, int ColumnIndex, bool& Accept)>;
using UcpColumnFitSizeEvent =
    std::function<void(TObject* Sender, int ColumnIndex, int& ColumnWidth)>;

class UcpStackView : public UcpGroupedView {
public:
    static constexpr const char* ColumnHeaderSkinPrefix = "ColumnHeader";

    explicit UcpStackView(TComponent* AOwner);
    // Leaves the container while the geometry is still this class's; frees the columns.
    ~UcpStackView() override;

    bool UseColumns() const { return useColumns_; }
    bool ShowColumnHeader() const { return showColumnHeader_; }
    int ColumnHeaderHeight() const { return columnHeaderHeight_; }
    bool AutoItemWidth() const { return autoItemWidth_; }
    bool AutoItemWidthByColumns() const { return autoItemWidthByColumns_; }
    // Out-of-range values (sizes below 1, negative spacings) are ignored.
    void SetUseColumns(bool Value);
    void SetShowColumnHeader(bool Value);
    void SetColumnHeaderHeight(int Value);
    void SetAutoItemWidth(bool Value);
    void SetAutoItemWidthByColumns(bool Value);

    UcpSortColumnEvent OnSortColumn;
    UcpColumnFitSizeEvent OnColumnFitSizeRequest;

    UcpItem* GetItemAt(int X, int Y, TRect* Rect = nullptr) override;
    TRect GetItemRect(int Index) override;
    void MakeVisible(int Index, bool Soft) override;
    int GetScrollIncrementSizeY(bool Forward, int Position) override;
    void UpdateViewportParams() override;

    void SetSkinData(TspSkinData* Value) override;
    void SetSkinDataName(const std::string& Value) override;
    void ChangeSkinData() override;

    void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseMove(TShiftState Shift, int X, int Y) override;
    void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseEnter(int X, int Y) override;
    void DispatchMouseLeave() override;
    void DispatchShowHint(int X, int Y) override;

    // Row width: the visible columns (widened to the items rectangle unless
    // AutoItemWidthByColumns), or the items rectangle, or ItemWidth.
    virtual int GetItemWidth();
    // Screen x of a column's left edge; 0 out of range.
    virtual int GetColumnOffset(int ColumnIndex);
    int GetColumnsWidth();
    // Content position of a row's top.
    int GetItemPosition(int Index) const;
    // Made on first use, with the view's skin.
    virtual UcpColumns* GetColumns();
    bool HasColumns() const { return columns_ != nullptr; }
    bool MouseOverHeader() const { return overHeader_; }
    virtual TRect ComputeHeaderArea();

    // Called by the columns for every change of one column, or of the list.
    virtual void OnColumnChanged(UcpColumnChangeEventDesc* Desc);
    virtual void OnColumnsChanged(UcpEventDescription* Desc);

    void ItemShiftSelectionGrouped(UcpGroupedItemInfo Info);

    // ---- groups (used while ShowInGroups and the collection has groups)
    UcpGroup* GetGroupAt(int X, int Y, bool HeaderOnly, TRect& Rect) override;
    UcpGroupedItemInfo GetItemAtGrouped(int X, int Y, TRect* Rect) override;
    TRect GetItemRectGrouped(UcpGroupedItemInfo Info) override;
    void MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) override;
    int ComputeGroupHeight(UcpGroup* Group) override;
    int GetGroupOffset(int Group);
    int GetItemPositionGrouped(UcpGroupedItemInfo Info);

protected:
    virtual UcpColumns* CreateColumns();
    TRect ComputeBackgroundRect() override;
    TSize ComputeItemsBound() override;
    void DrawItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsSimple(UcpDrawDescriptor* Desc);
    void DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode) override;
    virtual void ProcessArrowKeyGrouped(WORD Key, bool& Handled);
    virtual void ProcessNavigateKeyGrouped(WORD Key, bool& Handled);
    virtual int GetScrollIncrementSizeYGrouped(bool Forward, int Position);
    virtual void AreaSelectionSelectItemsGrouped();
    void DrawAfterItems(UcpDrawDescriptor* Desc) override;
    void AreaSelectionSelectItems() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void ProcessArrowKey(WORD Key, bool& Handled) override;
    void ProcessNavigateKey(WORD Key, bool& Handled) override;

private:
    // Focus, anchors and selection follow a key's grouped position.
    void FocusGrouped(UcpGroupedItemInfo Info, bool RangeKey);
    void AfterMouseDownGrouped(TMouseButton Button, TShiftState Shift, int X, int Y);
    int Pitch() const { return LineSpacing() + ItemHeight(); }
    bool HeaderShown() const { return useColumns_ && showColumnHeader_; }
    // The columns when they take the mouse at all (shown header), else null.
    UcpColumns* HeaderColumns() const;

    bool useColumns_ = false, showColumnHeader_ = false;
    int columnHeaderHeight_ = 20;
    bool autoItemWidth_ = true, autoItemWidthByColumns_ = true;
    std::unique_ptr<UcpColumns> columns_;
    bool overHeader_ = false;
    bool partialUpdate_ = false;
    TPoint headerHover_{-1, -1};
};

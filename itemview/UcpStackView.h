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
    bool ShowInGroups() const { return showInGroups_; }
    int GroupHeaderHeight() const { return groupHeaderHeight_; }
    int GroupBeforeSpacing() const { return groupBeforeSpacing_; }
    int GroupAfterSpacing() const { return groupAfterSpacing_; }
    int LineSpacing() const { return lineSpacing_; }
    int ItemHeight() const { return itemHeight_; }
    int ItemWidth() const { return itemWidth_; }
    bool AutoItemWidth() const { return autoItemWidth_; }
    bool AutoItemWidthByColumns() const { return autoItemWidthByColumns_; }
    // Out-of-range values (sizes below 1, negative spacings) are ignored.
    void SetUseColumns(bool Value);
    void SetShowColumnHeader(bool Value);
    void SetColumnHeaderHeight(int Value);
    void SetShowInGroups(bool Value);
    void SetGroupHeaderHeight(int Value);
    void SetGroupBeforeSpacing(int Value);
    void SetGroupAfterSpacing(int Value);
    void SetLineSpacing(int Value);
    void SetItemHeight(int Value);
    void SetItemWidth(int Value);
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

    void ItemShiftSelectionSimple(int Index);
    void ItemShiftSelectionGrouped(UcpGroupedItemInfo Info);

    // ---- groups (used while ShowInGroups and the collection has groups)
    bool Grouped() const;
    UcpGroup* GetGroupAt(int X, int Y, bool HeaderOnly, TRect& Rect) override;
    UcpGroupedItemInfo GetItemAtGrouped(int X, int Y, TRect* Rect) override;
    TRect GetItemRectGrouped(UcpGroupedItemInfo Info) override;
    void MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) override;
    // 0 for an invisible group; the header alone for a collapsed or empty one.
    virtual int ComputeGroupHeight(UcpGroup* Group);
    int GetGroupOffset(int Group);
    int GetItemPositionGrouped(UcpGroupedItemInfo Info);

protected:
    virtual UcpColumns* CreateColumns();
    TRect ComputeBackgroundRect() override;
    TRect ComputeVisibleArea() override;
    TRect ComputeVisibleItemsRect() override;
    TSize ComputeItemsBound() override;
    void DrawItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsSimple(UcpDrawDescriptor* Desc);
    enum UcpGroupDrawingMode { gdmAll = 0, gdmItems = 1, gdmHeaders = 2 };
    virtual void DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode);
    virtual void ProcessArrowKeyGrouped(WORD Key, bool& Handled);
    virtual void ProcessNavigateKeyGrouped(WORD Key, bool& Handled);
    virtual int GetScrollIncrementSizeYGrouped(bool Forward, int Position);
    virtual void AreaSelectionSelectItemsGrouped();
    void DrawAfterItems(UcpDrawDescriptor* Desc) override;
    void AreaSelectionSelectItems() override;
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, bool& Handled) override;
    virtual void ProcessArrowKey(WORD Key, bool& Handled);
    virtual void ProcessNavigateKey(WORD Key, bool& Handled);
    virtual void ProcessHotKey(WORD Key, bool& Handled);

private:
    template <class T> void SetProperty(T& Field, T Value);
    // Visit(group, index, content top, height) for each group that takes room, until false.
    template <class F> void WalkGroups(F Visit);
    // Focus, anchors and selection follow a key's grouped position.
    void FocusGrouped(UcpGroupedItemInfo Info, bool RangeKey);
    void AfterMouseDownGrouped(TMouseButton Button, TShiftState Shift, int X, int Y);
    int Count() const;
    int Pitch() const { return lineSpacing_ + itemHeight_; }
    bool HeaderShown() const { return useColumns_ && showColumnHeader_; }
    // The columns when they take the mouse at all (shown header), else null.
    UcpColumns* HeaderColumns() const;

    bool useColumns_ = false, showColumnHeader_ = false, showInGroups_ = false;
    int columnHeaderHeight_ = 20;
    int groupHeaderHeight_ = 20, groupBeforeSpacing_ = 10, groupAfterSpacing_ = 10;
    int lineSpacing_ = 5, itemHeight_ = 20, itemWidth_ = 20;
    bool autoItemWidth_ = true, autoItemWidthByColumns_ = true;
    std::unique_ptr<UcpColumns> columns_;
    bool overHeader_ = false;
    bool partialUpdate_ = false;
    TPoint headerHover_{-1, -1};
};

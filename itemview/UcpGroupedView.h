// A view with groups: the grouped anchor, the group header painter it consults over headers,
// the search for neighbouring groups that keys and scrolling step through, and what the row
// views (stack, wrapped lines) share: the group spacings, the walk over the stacked groups and
// the dispatch of keys.
#pragma once

#include <functional>

#include "itemview/UcpGroups.h"
#include "itemview/UcpView.h"

class UcpGroupHeaderView;

// The repaint record of one grouped position: an item shown twice repaints where it was
// invalidated.
class UcpInvalidateInfoItemGrouped : public UcpInvalidateInfo {
public:
    // Null when either part of Info is negative or the rectangle has no area.
    static UcpInvalidateInfoItemGrouped* Create(const TRect& Rect, UcpGroupedItemInfo Info);
    UcpInvalidateInfo* Clone() const override;
    UcpGroupedItemInfo Info;

private:
    UcpInvalidateInfoItemGrouped(HRGN Region, UcpGroupedItemInfo Info);
};

class UcpGroupedView : public UcpView {
public:
    // The cell sizes a concrete view starts with.
    UcpGroupedView(TComponent* AOwner, int ItemWidth, int ItemHeight, int LineSpacing);
    ~UcpGroupedView() override;

    // The cell of the rows: item width and height and the gap between rows. Sizes below 1 and
    // negative spacings are ignored.
    int ItemWidth() const { return itemWidth_; }
    int ItemHeight() const { return itemHeight_; }
    int LineSpacing() const { return lineSpacing_; }
    void SetItemWidth(int Value);
    void SetItemHeight(int Value);
    void SetLineSpacing(int Value);

    virtual UcpGroup* GetGroupAt(int X, int Y, bool HeaderOnly, TRect& Rect) = 0;
    virtual UcpGroupedItemInfo GetItemAtGrouped(int X, int Y, TRect* Rect) = 0;
    virtual TRect GetItemRectGrouped(UcpGroupedItemInfo Info) = 0;
    virtual void MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) = 0;
    virtual void SetGroupHeaderView(UcpGroupHeaderView* Value);
    UcpGroupHeaderView* GroupHeaderView() const { return headerView_; }
    // The nearest group below (above) Group that is visible, expanded and not empty; -1 none.
    virtual int FindPrevGroupIndex(int Group);
    virtual int FindNextGroupIndex(int Group);
    UcpGroupedCollection* GroupedCollection() const;
    // The drawing state of a grouped position: its own selection and focus.
    virtual UcpItemStateFlags GetItemStateGrouped(UcpGroupedItemInfo Info, const TRect& Rect);
    // The position under the mouse while no button is held; (-1, -1) none.
    virtual UcpGroupedItemInfo GetActiveItemIndexGrouped(TRect* Rect = nullptr);
    virtual bool IsItemActiveGrouped(UcpGroupedItemInfo Info, const TRect& Rect);
    // The collection item shown at a grouped position; null for none.
    UcpItem* ItemAtPosition(UcpGroupedItemInfo Info) const;
    UcpGroups* Groups() const;

    // Groups of a grouped collection one below the other, each a header and its own rows.
    bool ShowInGroups() const { return showInGroups_; }
    void SetShowInGroups(bool Value);
    int GroupHeaderHeight() const { return groupHeaderHeight_; }
    int GroupBeforeSpacing() const { return groupBeforeSpacing_; }
    int GroupAfterSpacing() const { return groupAfterSpacing_; }
    // Negative values are ignored.
    void SetGroupHeaderHeight(int Value);
    void SetGroupBeforeSpacing(int Value);
    void SetGroupAfterSpacing(int Value);
    // 0 for a hidden group, the header alone for a collapsed or empty one.
    virtual int ComputeGroupHeight(UcpGroup* Group) = 0;

    // Selects the run from the anchor to Index (see ucprows::ShiftSelect).
    void ItemShiftSelectionSimple(int Index);

    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    TCursor GetCursorAt(int X, int Y, bool& Handled) override;
    void DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseMove(TShiftState Shift, int X, int Y) override;
    void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DispatchMouseEnter(int X, int Y) override;
    void DispatchMouseLeave() override;
    void DispatchShowHint(int X, int Y) override;
    // A focused header view takes the keys alone; a key the view leaves goes to it as well.
    void DispatchKeyDown(WORD& Key, bool& Handled) override;
    void DispatchKeyUp(WORD& Key, bool& Handled) override;
    void DispatchKeyPress(char16_t& Key, bool& Handled) override;
    void DispatchKillFocus() override;

    UcpGroupedItemInfo GroupedAnchor;

protected:
    enum UcpGroupDrawingMode { gdmAll = 0, gdmItems = 1, gdmHeaders = 2 };

    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The view's own selection keeps grouped positions too.
    UcpSelectedItems* CreateSelectedItems() override;
    // In groups these work on the position pressed, clicked or focused (an item shown twice
    // has two), outside groups as the plain view does.
    void AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseClick(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MakeFocusedVisible(UcpEventDescription* Desc) override;
    bool IsActiveItemChanged(int X, int Y) override;
    bool HeaderHoldsCapture() const;

    // Runs inside the update of a cell size change, before the layout is worked out again.
    virtual void CellSizeChanged() {}
    // Shown in groups, and the collection has them.
    bool Grouped() const;
    int Count() const;
    // Visit(group, index, content top, height) for each group whose height is not 0, in order,
    // with the after-spacing between groups, until Visit answers false.
    template <class F> void WalkGroups(F Visit) {
        UcpGroups* groups = Groups();
        int y = 0;
        for (int k = 0; groups && k < groups->GetCount(); ++k) {
            UcpGroup* g = groups->GetItem(k);
            const int height = ComputeGroupHeight(g);
            if (height == 0)
                continue;
            if (!Visit(g, k, y, height))
                return;
            y += height + groupAfterSpacing_;
        }
    }
    // ComputeGroupHeight for items in rows of PerLine, Pitch apart, LineSpacing of which is
    // the gap below each row but the last.
    int GroupHeightInRows(UcpGroup* Group, int PerLine, int Pitch, int LineSpacing) const;
    // The item under a point of the grouped layout, or null.
    UcpItem* GroupedItemAt(int X, int Y, TRect* Rect);
    // The start of MakeVisible: true when nothing is left to do (no vertical bar, Index out of
    // range, or the view is grouped and scrolled the item's position into view).
    bool MakeVisibleDone(int Index, bool Soft);
    // A vertical scroll: through the bar (animated when soft scrolling is on) or at once.
    void ScrollToY(int Target, bool Soft);
    // Scrolls a grouped item into view (expanding its group): TopOf gives its content top once
    // the group is open; an item on the group's first row brings the header along.
    void ScrollGroupedIntoView(UcpGroupedItemInfo Info, bool Soft, bool FirstRow, int ItemHeight,
                               const std::function<int()>& TopOf);
    // The group whose header (with HeaderOnly false, also whose body) is at screen Y; Rect
    // spans Left..Right.
    UcpGroup* GroupAtY(int Y, bool HeaderOnly, int Left, int Right, TRect& Rect);
    // Draws only the item an item invalidation names (a grouped one in groups); false for a
    // full redraw.
    bool DrawInvalidatedItem(UcpDrawDescriptor* Desc);
    void DrawAfterItems(UcpDrawDescriptor* Desc) override;
    virtual void DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode) = 0;

    // The visible area is the background; the items rectangle is inset by the offsets.
    TRect ComputeVisibleArea() override;
    TRect ComputeVisibleItemsRect() override;

    // Page/Home/End keys, then arrows, then (when neither took the key) the hot keys.
    void KeyDown(WORD& Key, bool& Handled) override;
    virtual void ProcessArrowKey(WORD Key, bool& Handled) = 0;
    virtual void ProcessNavigateKey(WORD Key, bool& Handled) = 0;
    // Ctrl+A selects every item.
    virtual void ProcessHotKey(WORD Key, bool& Handled);

private:
    UcpGroupHeaderView* headerView_ = nullptr;
    int itemWidth_, itemHeight_, lineSpacing_;
    bool showInGroups_ = false;
    int groupHeaderHeight_ = 20, groupBeforeSpacing_ = 10, groupAfterSpacing_ = 10;
};

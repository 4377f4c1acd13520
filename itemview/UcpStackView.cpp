/*
 * Lays out items as one vertical stack of equal rows, optionally with columns and a header above
 * them, and handles drawing, hit testing, scrolling, selection and keys. Rows map to content
 * coordinates through the pitch, and to the view through VisibleItemsRect and the scroll offsets.
 * When the view is grouped, the work that depends on row positions goes to the grouped routines
 * instead. Mouse events are offered to the header first and otherwise passed to the base view,
 * with overHeader_ keeping the header's enter and leave calls paired. Columns are created on first
 * demand, so code that must not create them tests columns_ directly.
 */
#include "itemview/UcpStackView.h"

#include <algorithm>

#include "itemview/UcpColumns.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpLayoutSkinPainter.h"
#include "itemview/UcpRowNavigation.h"
#include "platform/skin/SkinBars.h"

UcpStackView::UcpStackView(TComponent* AOwner) : UcpGroupedView(AOwner, 20, 20, 5) {}

UcpStackView::~UcpStackView() {
    // Detaches while columns_ and this class's overrides still exist; virtual calls made from a
    // base destructor would no longer reach them.
    SetContainer(nullptr);
}

// Never creates columns. Null means the header is hidden or its columns don't exist yet, and the
// mouse handlers then treat the event as one for the rows.
UcpColumns* UcpStackView::HeaderColumns() const {
    return HeaderShown() ? columns_.get() : nullptr;
}

// ---- properties -------------------------------------------------------------------------------

void UcpStackView::SetUseColumns(bool Value) {
    ChangeLayout(useColumns_, Value);
}
void UcpStackView::SetShowColumnHeader(bool Value) {
    ChangeLayout(showColumnHeader_, Value);
}
void UcpStackView::SetColumnHeaderHeight(int Value) {
    // Zero and negative heights are ignored and the old height stays.
    if (Value > 0)
        ChangeLayout(columnHeaderHeight_, Value);
}
void UcpStackView::SetAutoItemWidth(bool Value) {
    ChangeLayout(autoItemWidth_, Value);
}
void UcpStackView::SetAutoItemWidthByColumns(bool Value) {
    ChangeLayout(autoItemWidthByColumns_, Value);
}

// ---- columns ----------------------------------------------------------------------------------

UcpColumns* UcpStackView::CreateColumns() {
    return new UcpColumns(this);
}

UcpColumns* UcpStackView::GetColumns() {
    if (!columns_) {
        columns_.reset(CreateColumns());
        // The skin setters forward only to columns that already exist, so new ones have to pick up
        // the current skin here.
        columns_->Painter()->SetSkinData(SkinData());
        columns_->Painter()->SetSkinDataName(SkinDataName());
        columns_->SetHeaderArea(ComputeHeaderArea());
    }
    return columns_.get();
}

int UcpStackView::GetColumnsWidth() {
    UcpColumns* cols = GetColumns();
    int w = 0;
    for (int i = 0; i < cols->GetCount(); ++i)
        if (cols->GetItem(i)->Visible())
            w += cols->GetItem(i)->Width();
    return w;
}

// With columns, rows are as wide as the visible columns but at least fill the view, unless
// autoItemWidthByColumns_ is set. In a view 400 wide, columns totalling 300 give 400, or 300 with
// that flag; columns totalling 500 give 500 either way.
int UcpStackView::GetItemWidth() {
    const int W = VisibleItemsRect().Width();
    if (useColumns_) {
        const int w = GetColumnsWidth();
        return w < W && !autoItemWidthByColumns_ ? W : w;
    }
    return autoItemWidth_ ? W : ItemWidth();
}

// Gives the column's left edge in view coordinates. A bad index returns 0, which can also be a
// real offset, so check the index first if the difference matters.
int UcpStackView::GetColumnOffset(int ColumnIndex) {
    UcpColumns* cols = GetColumns();
    if (ColumnIndex < 0 || ColumnIndex >= cols->GetCount())
        return 0;
    return cols->GetColumnPosition(ColumnIndex) + VisibleItemsRect().left - ScrollOffsetX();
}

void UcpStackView::OnColumnChanged(UcpColumnChangeEventDesc* Desc) {
    if (!Desc || Desc->ColumnIndex == -1 || !columns_)
        return;
    UcpColumn* col = columns_->GetItem(Desc->ColumnIndex);
    if (!col)
        return;
    const int S = columns_->GetColumnPosition(Desc->ColumnIndex);
    const int W = VisibleItemsRect().Width();
    const int SX = ScrollOffsetX();
    const int left = S - SX - ItemsOffsets().Left;
    switch (Desc->Kind) {
    case UcpColumnChangeEventDesc::ckCaption:
    case UcpColumnChangeEventDesc::ckAlignment:
    case UcpColumnChangeEventDesc::ckMargin:
        // These changes stay inside the column, so a repaint is needed only if it is in view. A
        // column at 100, 80 wide, with a scroll of 200 and no left offset has left = -100 and ends
        // at -20, so it is skipped.
        if (left < W && left + col->Width() > 0)
            Invalidate();
        break;
    case UcpColumnChangeEventDesc::ckVisible:
        // The rows' width follows the visible columns.
        InvalidateViewportParams();
        // There is no test for a column scrolled off to the left, because showing or hiding it
        // still moves the columns after it.
        if (left < W)
            Invalidate();
        break;
    case UcpColumnChangeEventDesc::ckWidth: {
        if (left < W)
            Invalidate();
        // True while a dragged column leaves the content ending short of the view's right edge.
        // With a scroll of 200, columns totalling 550, no left offset and a view 400 wide, 350 <
        // 400 holds, and the scroll position is kept instead of jumping under the pointer.
        partialUpdate_ = columns_->GetIsColumnTracking() && SX > 0 &&
                         GetColumnsWidth() - SX - ItemsOffsets().Left < W;
        // Called directly because partialUpdate_ is set only for the length of this call.
        UpdateViewportParams();
        partialUpdate_ = false;
        Invalidate();
        break;
    }
    }
}

void UcpStackView::OnColumnsChanged(UcpEventDescription*) {
    InvalidateViewportParams();
    Invalidate();
}

// ---- skin -------------------------------------------------------------------------------------

void UcpStackView::SetSkinData(TspSkinData* Value) {
    // The columns go first, so whatever the base call sets off already finds the header on the new
    // skin. Columns not yet created take the skin over in GetColumns.
    if (columns_)
        columns_->Painter()->SetSkinData(Value);
    UcpGroupedView::SetSkinData(Value);
}

void UcpStackView::SetSkinDataName(const std::string& Value) {
    if (columns_)
        columns_->Painter()->SetSkinDataName(Value);
    UcpGroupedView::SetSkinDataName(Value);
}

void UcpStackView::ChangeSkinData() {
    if (columns_)
        columns_->Painter()->ChangeSkinData();
    UcpGroupedView::ChangeSkinData();
}

// ---- rectangles -------------------------------------------------------------------------------

TRect UcpStackView::ComputeHeaderArea() {
    UcpContainer* c = Container();
    if (!c || !HeaderShown())
        return TRect();
    // The header stops short of a visible vertical scroll bar, so this area goes stale whenever
    // the bar appears or disappears.
    return TRect(0, 0,
                 c->Width() - (c->VertScrollBarVisible() ? c->VerticalScrollBar()->Width() : 0),
                 columnHeaderHeight_);
}

TRect UcpStackView::ComputeBackgroundRect() {
    TRect r = ucprows::ClientRect(Container());
    if (Container() && HeaderShown())
        r.top = ComputeHeaderArea().bottom;
    return r;
}

TSize UcpStackView::ComputeItemsBound() {
    const UcpItemsOffsets& o = ItemsOffsets();
    if (Grouped()) {
        // Every group that takes room, with its after-spacing.
        const int total = GetGroupOffset(Groups()->GetCount());
        // No group takes any room, so the size is empty and the offsets are left out, just as for
        // an ungrouped view without items.
        if (total == 0)
            return TSize(0, 0);
        // The total includes the spacing after the last group, which is not part of the content.
        return TSize(GetItemWidth() + o.Left, o.Top + o.Bottom + total - GroupAfterSpacing());
    }
    const int count = Count();
    if (count == 0)
        return TSize(0, 0);
    // Spacing counts only between rows: 3 rows of 20 with a spacing of 5 and no offsets are 70
    // high, not 75.
    return TSize(GetItemWidth() + o.Left,
                 count * ItemHeight() + (count - 1) * LineSpacing() + o.Top + o.Bottom);
}

void UcpStackView::UpdateViewportParams() {
    if (columns_)
        columns_->SetHeaderArea(ComputeHeaderArea());
    if (partialUpdate_ && Container()) {
        // While a column is dragged narrower at the right end, keep the scroll state: only
        // the rectangles and the content size follow.
        UpdateBackgroundRect();
        UpdateVisibleArea();
        UpdateVisibleItemsRect();
        UpdateItemsBound();
        ResetIdle();
    } else {
        UcpGroupedView::UpdateViewportParams();
    }
    // Set a second time because the header's width depends on the vertical scroll bar, whose
    // visibility may differ after the update.
    if (columns_)
        columns_->SetHeaderArea(ComputeHeaderArea());
}

int UcpStackView::GetItemPosition(int Index) const {
    return Index * Pitch();
}

// Only a negative index is rejected; one past the end gives the place where that row would be.
// With a pitch of 25, R.top at 24 and a scroll of 30, row 2 starts at 50 + 24 - 30 = 44. Grouped
// views get an empty rectangle because their rows don't sit at multiples of the pitch.
TRect UcpStackView::GetItemRect(int Index) {
    if (Index < 0 || !Container() || Grouped())
        return TRect();
    const TRect& R = VisibleItemsRect();
    const int left = R.left - ScrollOffsetX();
    const int top = Index * Pitch() + R.top - ScrollOffsetY();
    return TRect(left, top, left + GetItemWidth(), top + ItemHeight());
}

UcpItem* UcpStackView::GetItemAt(int X, int Y, TRect* Rect) {
    UcpCollection* c = CollectionOf();
    if (!c)
        return nullptr;
    if (!UcpPointInRect(VisibleArea(), TPoint(X, Y)))
        return nullptr;
    if (Grouped())
        return GroupedItemAt(X, Y, Rect);
    const TRect& R = VisibleItemsRect();
    const int x = X - R.left + ScrollOffsetX(), y = Y - R.top + ScrollOffsetY();
    // Negative y must be rejected before the division: integer division rounds toward zero, so -3
    // / 25 would hit row 0.
    if (x < 0 || y < 0 || x > GetItemWidth())
        return nullptr;
    const int row = y / Pitch();
    // The second test rejects the gap between rows. With a pitch of 25 and a height of 20, y = 47
    // falls in row 1 at offset 22, which is past the row.
    if (row >= c->GetCount() || y - row * Pitch() > ItemHeight())
        return nullptr;
    if (Rect)
        *Rect = GetItemRect(row);
    return c->GetItem(row);
}

// ---- scrolling --------------------------------------------------------------------------------

void UcpStackView::MakeVisible(int Index, bool Soft) {
    if (MakeVisibleDone(Index, Soft))
        return;
    const TRect& R = VisibleItemsRect();
    const int P = Pitch();
    const int reference =
        AllowScrollAlignment() ? ScrollOffsetY() : Container()->VerticalScrollBar()->Position();
    const int top = Index * P;
    int target;
    // The row starts at or below the top of the view, so only its lower edge can be out of sight.
    if (top >= reference) {
        if (reference >= top + R.top + ItemHeight() - R.bottom)
            return;
        // For a view 100 high starting at 0, a pitch of 25 and rows of 20, row 6 starts at 150.
        // Without alignment the target is 150 + 20 - 100 = 70, which puts the row's bottom on the
        // view's bottom. With alignment it is 25 * (6 - 4 + 1) + 1 = 76, just past the row
        // boundary at 75.
        target = AllowScrollAlignment() ? P * (Index - R.Height() / P + 1) + 1
                                        : top + R.top + ItemHeight() - R.bottom;
    } else {
        target = top;
    }
    ScrollToY(target, Soft);
}

int UcpStackView::GetScrollIncrementSizeY(bool Forward, int Position) {
    if (!Container() || !CollectionOf())
        return 0;
    if (Grouped())
        return GetScrollIncrementSizeYGrouped(Forward, Position);
    const int P = Pitch();
    // Finds the next row boundary in the given direction. With a pitch of 25 and a spacing of 5,
    // position 30 goes forward to 50 and back to 25. From 22, inside the gap after row 0, forward
    // also goes to 50, so the step is never just the rest of a gap. Backward from 0, -1 / 25
    // rounds to 0 and nothing moves.
    const int k = Forward ? (Position + LineSpacing()) / P + 1 : (Position - 1) / P;
    return k * P - Position;
}

// ---- drawing ----------------------------------------------------------------------------------

void UcpStackView::DrawItems(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!Container() || !iv || !c)
        return;
    if (Grouped())
        DrawItemsGrouped(Desc, gdmItems);
    else if (!DrawInvalidatedItem(Desc))
        DrawItemsSimple(Desc);
}

void UcpStackView::DrawItemsSimple(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c)
        return;
    const int P = Pitch();
    const TRect& R = VisibleItemsRect();
    const int S = ScrollOffsetY();
    const int count = c->GetCount();
    const int width = GetItemWidth();
    // Starts at the first row that can show instead of walking all of them: a scroll of 130 with a
    // pitch of 25 and no top offset starts at row 5, partly above the view. The max covers a top
    // offset larger than the scroll.
    for (int row = std::max(0, (S - ItemsOffsets().Top) / P); row < count; ++row) {
        const int top = row * P + R.top - S;
        if (top >= VisibleArea().bottom)
            break;
        const TRect r(R.left - ScrollOffsetX(), top, R.left - ScrollOffsetX() + width,
                      top + ItemHeight());
        ucprows::DrawIn(Desc, r,
                        [&] { iv->DrawItem(c->GetItem(row), Desc, GetItemState(row, r)); });
    }
}

void UcpStackView::DrawAfterItems(UcpDrawDescriptor* Desc) {
    if (!Container() || !CollectionOf() || !ItemViewOf())
        return;
    // The header is drawn after the base's own additions, so it lies on top of them and of the
    // rows.
    UcpGroupedView::DrawAfterItems(Desc);
    if (!HeaderShown())
        return;
    UcpColumns* cols = GetColumns();
    const TRect& H = cols->HeaderArea();
    const int SX = ScrollOffsetX();
    // The rectangle scrolls sideways with the rows but always reaches the header area's right
    // edge. With a header 400 wide, a scroll of 100, columns totalling 600 and no left offset, it
    // runs from -100 to 500.
    ucprows::DrawIn(Desc,
                    TRect(H.left - SX, H.top,
                          std::max<int>(H.right, GetColumnsWidth() + ItemsOffsets().Left - SX),
                          H.bottom),
                    [&] { cols->DrawHeader(Desc); });
}

// ---- selection --------------------------------------------------------------------------------

void UcpStackView::AreaSelectionSelectItems() {
    UcpSelectedItems* sel = GetSelectedItems();
    // Without Shift or Ctrl the box replaces the old selection, and the clearing happens even when
    // the view has no items.
    if (!pressShift_.Contains(ssShift) && !pressShift_.Contains(ssCtrl))
        sel->Clear();
    const int count = Count();
    if (count == 0)
        return;
    if (Grouped()) {
        AreaSelectionSelectItemsGrouped();
        return;
    }
    const TRect& R = VisibleItemsRect();
    const int S = ScrollOffsetY();
    const TRect a = ComputeAreaSelectionBound();
    const int left = a.left - R.left, right = a.right - R.left;
    const int top = a.top + S - R.top, bottom = a.bottom + S - R.top;
    // A box wholly above the rows must leave here, since a small negative bottom divided by the
    // pitch would round to row 0.
    if (right < 0 || bottom < 0 || left > GetItemWidth())
        return;
    const int P = Pitch();
    // Adding the spacing makes a top edge inside a gap start at the next row. With a pitch of 25
    // and a spacing of 5, a box from 21 to 24 gives first 1 and last 0, so the loop selects
    // nothing.
    const int first = std::max(0, (LineSpacing() + top) / P);
    const int last = std::min(count - 1, bottom / P);
    const bool toggle = pressShift_.Contains(ssCtrl);
    for (int i = first; i <= last; ++i)
        ucprows::ToggleSelect(sel, i, toggle);
}

void UcpStackView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!Grouped()) {
        // The base handles the press only when ShiftPress reports that it did not.
        if (!ucprows::ShiftPress(this, ItemViewOf(), CollectionOf(), Shift, X, Y, anchorIndex_))
            UcpGroupedView::AfterMouseDown(Button, Shift, X, Y);
        return;
    }
    AfterMouseDownGrouped(Button, Shift, X, Y);
}

// ---- keys -------------------------------------------------------------------------------------

void UcpStackView::ProcessArrowKey(WORD Key, bool& Handled) {
    const int count = Count();
    // Handled stays untouched for other keys, so the caller can still act on them.
    if (!Container() || count == 0 || (Key != VK_UP && Key != VK_DOWN))
        return;
    Handled = true;
    if (Grouped()) {
        ProcessArrowKeyGrouped(Key, Handled);
        return;
    }
    UcpSelectedItems* sel = GetSelectedItems();
    const int f = sel->FocusedItemIndex();
    // With nothing focused, either key goes to row 0; otherwise the clamp stops at both ends
    // without wrapping.
    const int next = f < 0 ? 0 : std::clamp(Key == VK_UP ? f - 1 : f + 1, 0, count - 1);
    if (next != f)
        ucprows::FocusByKey(sel, anchorIndex_, next, KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL));
    // Runs even when the focus stays put, so an arrow key at the end of the list still brings a
    // scrolled-off focused row back into view.
    MakeVisible(next, true);
}

void UcpStackView::ProcessNavigateKey(WORD Key, bool& Handled) {
    if (!Container() || !CollectionOf())
        return;
    Handled = true;
    if (Grouped())
        ProcessNavigateKeyGrouped(Key, Handled);
    else
        ucprows::NavigateRows(this, anchorIndex_, Key, Count(), 1, Pitch(), ItemHeight());
}

// ---- mouse routing ----------------------------------------------------------------------------

void UcpStackView::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    if (cols && cols->PointInHeaderArea(X, Y)) {
        cols->MouseDown(Button, Shift, X, Y);
        return;
    }
    UcpGroupedView::DispatchMouseDown(Button, Shift, X, Y);
}

void UcpStackView::DispatchMouseMove(TShiftState Shift, int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    TObject* holder = CaptureHolder();
    // While something else holds the capture, its moves go to the base view even over the header,
    // so a drag begun elsewhere is not cut off.
    if (!cols || (holder && holder != cols)) {
        UcpGroupedView::DispatchMouseMove(Shift, X, Y);
        return;
    }
    // A drag begun in the header keeps getting moves after the pointer leaves the header area.
    if (holder == cols) {
        cols->MouseMove(Shift, X, Y);
        return;
    }
    if (cols->PointInHeaderArea(X, Y)) {
        // The flag makes MouseEnter fire once per visit, although this code runs on each move.
        if (!overHeader_) {
            overHeader_ = true;
            cols->MouseEnter(X, Y);
        }
        cols->MouseMove(Shift, X, Y);
        if (UcpItemView* iv = ItemViewOf())
            iv->DoHideHint();
        else
            HideHint();
        // Each move over the header starts the hint wait anew, and the stored point tells
        // DispatchShowHint where the pointer was last.
        RestartAnimation(vaStartHint);
        headerHover_ = TPoint(X, Y);
        return;
    }
    if (overHeader_) {
        overHeader_ = false;
        cols->MouseLeave();
    }
    UcpGroupedView::DispatchMouseMove(Shift, X, Y);
}

void UcpStackView::DispatchMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    TObject* holder = CaptureHolder();
    // The capture decides before the position does: a header drag ends in the header wherever the
    // button is released, and a drag held by another object ends in the base view even over the
    // header.
    if (cols && (holder == cols || (!holder && cols->PointInHeaderArea(X, Y)))) {
        cols->MouseUp(Button, Shift, X, Y);
        return;
    }
    UcpGroupedView::DispatchMouseUp(Button, Shift, X, Y);
}

void UcpStackView::DispatchMouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    if (!cols || !cols->PointInHeaderArea(X, Y)) {
        UcpGroupedView::DispatchMouseDblClick(Button, Shift, X, Y);
        return;
    }
    const int divider = cols->DividerColumn();
    if (divider >= 0 && OnColumnFitSizeRequest) {
        if (UcpColumn* col = cols->GetItem(divider)) {
            int width = col->Width();
            // The handler returns the fitted width through its last argument, which starts as the
            // current width, so leaving it alone changes nothing. It must not delete the column,
            // since col is used again afterwards.
            OnColumnFitSizeRequest(this, divider, width);
            if (width > 0 && width != col->Width()) {
                col->SetWidth(width);
                // The double click's own press began a drag from the old width.
                cols->RestartTracking(X);
                cols->MouseMove(Shift, X, Y);
            }
        }
    }
    cols->MouseDblClick(Button, Shift, X, Y);
}

void UcpStackView::DispatchMouseEnter(int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    if (cols && cols->PointInHeaderArea(X, Y)) {
        // Setting the flag here keeps the next mouse move from sending a second MouseEnter.
        overHeader_ = true;
        cols->MouseEnter(X, Y);
    }
    UcpGroupedView::DispatchMouseEnter(X, Y);
}

void UcpStackView::DispatchMouseLeave() {
    if (overHeader_) {
        overHeader_ = false;
        // Uses columns_ rather than HeaderColumns, so the columns still get their MouseLeave if
        // the header was hidden while the pointer was over it.
        if (columns_)
            columns_->MouseLeave();
    }
    UcpGroupedView::DispatchMouseLeave();
}

void UcpStackView::DispatchShowHint(int X, int Y) {
    UcpColumns* cols = HeaderColumns();
    if (cols && overHeader_) {
        cols->DoShowHint(headerHover_.x, headerHover_.y);
        return;
    }
    UcpGroupedView::DispatchShowHint(X, Y);
}

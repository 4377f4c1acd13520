#include "itemview/UcpStackView.h"

#include <algorithm>

#include "itemview/UcpColumns.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpLayoutSkinPainter.h"
#include "itemview/UcpRowNavigation.h"
#include "platform/skin/SkinBars.h"

UcpStackView::UcpStackView(TComponent* AOwner) : UcpGroupedView(AOwner) {}

UcpStackView::~UcpStackView() {
    SetContainer(nullptr);
}

int UcpStackView::Count() const {
    UcpCollection* c = CollectionOf();
    return c ? c->GetCount() : 0;
}

UcpColumns* UcpStackView::HeaderColumns() const {
    return HeaderShown() ? columns_.get() : nullptr;
}

// ---- properties -------------------------------------------------------------------------------

template <class T> void UcpStackView::SetProperty(T& Field, T Value) {
    if (Field == Value)
        return;
    BeginUpdate();
    Field = Value;
    InvalidateViewportParams();
    EndUpdate();
}

void UcpStackView::SetUseColumns(bool Value) {
    SetProperty(useColumns_, Value);
}
void UcpStackView::SetShowColumnHeader(bool Value) {
    SetProperty(showColumnHeader_, Value);
}
void UcpStackView::SetColumnHeaderHeight(int Value) {
    if (Value > 0)
        SetProperty(columnHeaderHeight_, Value);
}
void UcpStackView::SetShowInGroups(bool Value) {
    if (Value != showInGroups_) {
        anchorIndex_ = -1;
        GroupedAnchor = UcpGroupedItemInfo();
    }
    SetProperty(showInGroups_, Value);
}
void UcpStackView::SetGroupHeaderHeight(int Value) {
    if (Value >= 0)
        SetProperty(groupHeaderHeight_, Value);
}
void UcpStackView::SetGroupBeforeSpacing(int Value) {
    if (Value >= 0)
        SetProperty(groupBeforeSpacing_, Value);
}
void UcpStackView::SetGroupAfterSpacing(int Value) {
    if (Value >= 0)
        SetProperty(groupAfterSpacing_, Value);
}
void UcpStackView::SetLineSpacing(int Value) {
    if (Value >= 0)
        SetProperty(lineSpacing_, Value);
}
void UcpStackView::SetItemHeight(int Value) {
    if (Value > 0)
        SetProperty(itemHeight_, Value);
}
void UcpStackView::SetItemWidth(int Value) {
    if (Value > 0)
        SetProperty(itemWidth_, Value);
}
void UcpStackView::SetAutoItemWidth(bool Value) {
    SetProperty(autoItemWidth_, Value);
}
void UcpStackView::SetAutoItemWidthByColumns(bool Value) {
    SetProperty(autoItemWidthByColumns_, Value);
}

// ---- columns ----------------------------------------------------------------------------------

UcpColumns* UcpStackView::CreateColumns() {
    return new UcpColumns(this);
}

UcpColumns* UcpStackView::GetColumns() {
    if (!columns_) {
        columns_.reset(CreateColumns());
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

int UcpStackView::GetItemWidth() {
    const int W = VisibleItemsRect().Width();
    if (useColumns_) {
        const int w = GetColumnsWidth();
        return w < W && !autoItemWidthByColumns_ ? W : w;
    }
    return autoItemWidth_ ? W : itemWidth_;
}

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
        if (left < W && left + col->Width() > 0)
            Invalidate();
        break;
    case UcpColumnChangeEventDesc::ckVisible:
        // The rows' width follows the visible columns.
        InvalidateViewportParams();
        if (left < W)
            Invalidate();
        break;
    case UcpColumnChangeEventDesc::ckWidth: {
        if (left < W)
            Invalidate();
        partialUpdate_ = columns_->GetIsColumnTracking() && SX > 0 &&
                         GetColumnsWidth() - SX - ItemsOffsets().Left < W;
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
    return TRect(0, 0,
                 c->Width() - (c->VertScrollBarVisible() ? c->VerticalScrollBar()->Width() : 0),
                 columnHeaderHeight_);
}

TRect UcpStackView::ComputeBackgroundRect() {
    UcpContainer* c = Container();
    if (!c)
        return TRect();
    TRect r(0, 0, c->Width(), c->Height());
    if (HeaderShown())
        r.top = ComputeHeaderArea().bottom;
    if (c->HorzScrollBarVisible())
        r.bottom -= c->HorizontalScrollBar()->Height();
    if (c->VertScrollBarVisible())
        r.right -= c->VerticalScrollBar()->Width();
    return r;
}

TRect UcpStackView::ComputeVisibleArea() {
    return ComputeBackgroundRect();
}

TRect UcpStackView::ComputeVisibleItemsRect() {
    return ucprows::InsetItemsRect(VisibleArea(), ItemsOffsets());
}

TSize UcpStackView::ComputeItemsBound() {
    const UcpItemsOffsets& o = ItemsOffsets();
    if (Grouped()) {
        // Every group that takes room, with its after-spacing.
        const int total = GetGroupOffset(Groups()->GetCount());
        if (total == 0)
            return TSize(0, 0);
        return TSize(GetItemWidth() + o.Left, o.Top + o.Bottom + total - groupAfterSpacing_);
    }
    const int count = Count();
    if (count == 0)
        return TSize(0, 0);
    return TSize(GetItemWidth() + o.Left,
                 count * itemHeight_ + (count - 1) * lineSpacing_ + o.Top + o.Bottom);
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
    if (columns_)
        columns_->SetHeaderArea(ComputeHeaderArea());
}

int UcpStackView::GetItemPosition(int Index) const {
    return Index * Pitch();
}

TRect UcpStackView::GetItemRect(int Index) {
    if (Index < 0 || !Container() || Grouped())
        return TRect();
    const TRect& R = VisibleItemsRect();
    const int left = R.left - ScrollOffsetX();
    const int top = Index * Pitch() + R.top - ScrollOffsetY();
    return TRect(left, top, left + GetItemWidth(), top + itemHeight_);
}

UcpItem* UcpStackView::GetItemAt(int X, int Y, TRect* Rect) {
    UcpCollection* c = CollectionOf();
    if (!c)
        return nullptr;
    const TRect& V = VisibleArea();
    if (X < V.left || X > V.right || Y < V.top || Y > V.bottom)
        return nullptr;
    if (Grouped()) {
        const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, Rect);
        return info.Index < 0 ? nullptr
                              : c->GetItem(GroupedCollection()->TranslateIndexToGlobal(info));
    }
    const TRect& R = VisibleItemsRect();
    const int x = X - R.left + ScrollOffsetX(), y = Y - R.top + ScrollOffsetY();
    if (x < 0 || y < 0 || x > GetItemWidth())
        return nullptr;
    const int row = y / Pitch();
    if (row >= c->GetCount() || y - row * Pitch() > itemHeight_)
        return nullptr;
    if (Rect)
        *Rect = GetItemRect(row);
    return c->GetItem(row);
}

// ---- scrolling --------------------------------------------------------------------------------

void UcpStackView::MakeVisible(int Index, bool Soft) {
    if (IsUpdatingLocked())
        UpdateViewportParams();
    UcpContainer* c = Container();
    if (!c || !CollectionOf() || Index < 0 || Index >= Count() || !c->VertScrollBarVisible())
        return;
    if (Grouped()) {
        const UcpGroupedItemInfo info = GroupedCollection()->TranslateIndexToGroup(Index, {});
        if (info.Index >= 0)
            MakeVisibleGrouped(info, Soft);
        return;
    }
    TspSkinScrollBar* bar = c->VerticalScrollBar();
    const TRect& R = VisibleItemsRect();
    const int P = Pitch();
    const int reference = AllowScrollAlignment() ? ScrollOffsetY() : bar->Position();
    const int top = Index * P;
    int target;
    if (top >= reference) {
        if (reference >= top + R.top + itemHeight_ - R.bottom)
            return;
        target = AllowScrollAlignment() ? P * (Index - R.Height() / P + 1) + 1
                                        : top + R.top + itemHeight_ - R.bottom;
    } else {
        target = top;
    }
    if (Soft)
        bar->SetPosition(target);
    else
        SetScrollsPosHard(target, -1);
}

int UcpStackView::GetScrollIncrementSizeY(bool Forward, int Position) {
    if (!Container() || !CollectionOf())
        return 0;
    if (Grouped())
        return GetScrollIncrementSizeYGrouped(Forward, Position);
    const int P = Pitch();
    const int k = Forward ? (Position + lineSpacing_) / P + 1 : (Position - 1) / P;
    return k * P - Position;
}

// ---- drawing ----------------------------------------------------------------------------------

void UcpStackView::DrawItems(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!Container() || !iv || !c)
        return;
    if (auto* info = dynamic_cast<UcpInvalidateInfoItem*>(Desc->GetInvalidateInfo());
        info && !Grouped()) {
        UcpItem* item = c->GetItem(info->Index);
        if (!item)
            return;
        const TRect r = GetItemRect(info->Index);
        Desc->GetDrawRect() = r;
        iv->DrawItem(item, Desc, GetItemState(info->Index, r));
        return;
    }
    if (Grouped())
        DrawItemsGrouped(Desc, gdmItems);
    else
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
    for (int row = std::max(0, (S - ItemsOffsets().Top) / P); row < count; ++row) {
        const int top = row * P + R.top - S;
        if (top >= VisibleArea().bottom)
            break;
        const TRect r(R.left - ScrollOffsetX(), top, R.left - ScrollOffsetX() + width,
                      top + itemHeight_);
        Desc->PushState();
        Desc->GetDrawRect() = r;
        iv->DrawItem(c->GetItem(row), Desc, GetItemState(row, r));
        Desc->PopState();
    }
}

void UcpStackView::DrawAfterItems(UcpDrawDescriptor* Desc) {
    if (!Container() || !CollectionOf() || !ItemViewOf())
        return;
    if (Grouped())
        DrawItemsGrouped(Desc, gdmHeaders);
    UcpGroupedView::DrawAfterItems(Desc);
    if (!HeaderShown())
        return;
    UcpColumns* cols = GetColumns();
    const TRect& H = cols->HeaderArea();
    const int SX = ScrollOffsetX();
    Desc->PushState();
    Desc->GetDrawRect() =
        TRect(H.left - SX, H.top,
              std::max<int>(H.right, GetColumnsWidth() + ItemsOffsets().Left - SX), H.bottom);
    cols->DrawHeader(Desc);
    Desc->PopState();
}

// ---- selection --------------------------------------------------------------------------------

void UcpStackView::AreaSelectionSelectItems() {
    UcpSelectedItems* sel = GetSelectedItems();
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
    if (right < 0 || bottom < 0 || left > GetItemWidth())
        return;
    const int P = Pitch();
    const int first = std::max(0, (lineSpacing_ + top) / P);
    const int last = std::min(count - 1, bottom / P);
    const bool toggle = pressShift_.Contains(ssCtrl);
    for (int i = first; i <= last; ++i) {
        if (toggle && sel->IsSelected(i))
            sel->Deselect(i);
        else
            sel->Select(i);
    }
}

void UcpStackView::ItemShiftSelectionSimple(int Index) {
    ucprows::ShiftSelect(GetSelectedItems(), anchorIndex_, Index);
}

void UcpStackView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!Grouped()) {
        if (!ucprows::ShiftPress(this, ItemViewOf(), CollectionOf(), Shift, X, Y, anchorIndex_))
            UcpGroupedView::AfterMouseDown(Button, Shift, X, Y);
        return;
    }
    AfterMouseDownGrouped(Button, Shift, X, Y);
}

// ---- keys -------------------------------------------------------------------------------------

void UcpStackView::KeyDown(WORD& Key, bool& Handled) {
    if (Key >= VK_PRIOR && Key <= VK_HOME)
        ProcessNavigateKey(Key, Handled);
    else if (Key >= VK_LEFT && Key <= VK_DOWN)
        ProcessArrowKey(Key, Handled);
    if (!Handled)
        ProcessHotKey(Key, Handled);
}

void UcpStackView::ProcessArrowKey(WORD Key, bool& Handled) {
    const int count = Count();
    if (!Container() || count == 0 || (Key != VK_UP && Key != VK_DOWN))
        return;
    Handled = true;
    if (Grouped()) {
        ProcessArrowKeyGrouped(Key, Handled);
        return;
    }
    UcpSelectedItems* sel = GetSelectedItems();
    const int f = sel->FocusedItemIndex();
    const int next = f < 0 ? 0 : std::clamp(Key == VK_UP ? f - 1 : f + 1, 0, count - 1);
    if (next != f)
        ucprows::FocusByKey(sel, anchorIndex_, next, KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL));
    MakeVisible(next, true);
}

void UcpStackView::ProcessNavigateKey(WORD Key, bool& Handled) {
    if (!Container() || !CollectionOf())
        return;
    Handled = true;
    if (Grouped())
        ProcessNavigateKeyGrouped(Key, Handled);
    else
        ucprows::NavigateRows(this, anchorIndex_, Key, Count(), 1, Pitch(), itemHeight_);
}

void UcpStackView::ProcessHotKey(WORD Key, bool& Handled) {
    ucprows::SelectAllKey(GetSelectedItems(), Key, KeyIsDown(VK_CONTROL), Handled);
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
    if (!cols || (holder && holder != cols)) {
        UcpGroupedView::DispatchMouseMove(Shift, X, Y);
        return;
    }
    if (holder == cols) {
        cols->MouseMove(Shift, X, Y);
        return;
    }
    if (cols->PointInHeaderArea(X, Y)) {
        if (!overHeader_) {
            overHeader_ = true;
            cols->MouseEnter(X, Y);
        }
        cols->MouseMove(Shift, X, Y);
        if (UcpItemView* iv = ItemViewOf())
            iv->DoHideHint();
        else
            HideHint();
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
        overHeader_ = true;
        cols->MouseEnter(X, Y);
    }
    UcpGroupedView::DispatchMouseEnter(X, Y);
}

void UcpStackView::DispatchMouseLeave() {
    if (overHeader_) {
        overHeader_ = false;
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

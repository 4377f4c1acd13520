#include "itemview/UcpWrappedLineView.h"

#include <algorithm>

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpRowNavigation.h"
#include "itemview/UcpSelectedItemsGrouped.h"
#include "platform/skin/SkinBars.h"

UcpWrappedLineView::UcpWrappedLineView(TComponent* AOwner) : UcpGroupedView(AOwner, 50, 50, 0) {}

UcpWrappedLineView::~UcpWrappedLineView() {
    SetContainer(nullptr);
}

// ---- sizes ------------------------------------------------------------------------------------

template <class T> void UcpWrappedLineView::SetSize(T& Field, T Value) {
    ChangeLayout(Field, Value, [this] { CellSizeChanged(); });
}

void UcpWrappedLineView::SetItemSpacing(int Value) {
    if (Value >= 0)
        SetSize(itemSpacing_, Value);
}

void UcpWrappedLineView::SetAutoSizeRange(int Value) {
    if (Value > 0)
        SetSize(autoSizeRange_, Value);
}

void UcpWrappedLineView::SetAutoSizeKind(UcpAutoSizeKind Value) {
    SetSize(autoSizeKind_, Value);
}

void UcpWrappedLineView::UpdateAutoSize() {
    const int W = VisibleItemsRect().Width();
    const bool counted = CollectionOf() != nullptr;
    switch (autoSizeKind_) {
    case askResizeItems:
    case askResizeItemsProportional: {
        s_ = itemSpacing_;
        l_ = LineSpacing();
        int b = ItemWidth() + autoSizeRange_;
        if (b < W - 1) {
            const int n = (W - b) / (s_ + b) + 1;
            if (counted && n < Count())
                b = (W - (n - 1) * s_) / n;
        } else {
            b = W - 1;
        }
        // A view narrower than two pixels has no meaningful layout: keep a 1-pixel cell.
        w_ = std::max(1, b);
        h_ = autoSizeKind_ == askResizeItems
                 ? ItemHeight()
                 : std::max(1,
                            static_cast<int>(static_cast<double>(ItemHeight() * w_) / ItemWidth()));
        break;
    }
    case askResizeSpacings:
    case askResizeSpacingsProportional: {
        w_ = ItemWidth();
        h_ = ItemHeight();
        int b = std::max(0, itemSpacing_ - autoSizeRange_);
        if (b + 2 * w_ < W) {
            const int n = (W - w_) / (b + w_) + 1;
            if (n > 1 && counted && n < Count())
                b = (W - n * w_) / (n - 1);
            b = std::min(b, itemSpacing_ + autoSizeRange_);
        }
        s_ = b;
        l_ = autoSizeKind_ == askResizeSpacings ? LineSpacing()
                                                : std::max(0, b + LineSpacing() - itemSpacing_);
        break;
    }
    default:
        s_ = itemSpacing_;
        l_ = LineSpacing();
        w_ = ItemWidth();
        h_ = ItemHeight();
        break;
    }
}

int UcpWrappedLineView::ComputeItemsInLineCount() {
    const int W = VisibleItemsRect().Width();
    return std::max(1, (W - w_) / (w_ + s_) + 1);
}

// ---- rectangles -------------------------------------------------------------------------------

TRect UcpWrappedLineView::ComputeBackgroundRect() {
    return ucprows::ClientRect(Container());
}

void UcpWrappedLineView::UpdateVisibleItemsRect() {
    UcpView::UpdateVisibleItemsRect();
    UpdateAutoSize();
}

TSize UcpWrappedLineView::ComputeItemsBound() {
    if (Grouped()) {
        int total = 0;
        WalkGroups([&](UcpGroup*, int, int, int height) {
            total += height + GroupAfterSpacing();
            return true;
        });
        if (total == 0)
            return TSize(0, 0);
        const int n = ComputeItemsInLineCount();
        return TSize(n * w_ + (n - 1) * s_,
                     total - GroupAfterSpacing() + ItemsOffsets().Top + ItemsOffsets().Bottom);
    }
    const int count = Count();
    if (count == 0)
        return TSize(0, 0);
    const int n = ComputeItemsInLineCount();
    const int line = h_ + l_;
    return TSize(std::min(n, count) * w_ + (n - 1) * s_,
                 (count + n - 1) / n * line - l_ + ItemsOffsets().Top + ItemsOffsets().Bottom);
}

TRect UcpWrappedLineView::GetItemRect(int Index) {
    if (Index < 0 || !Container() || Grouped())
        return TRect();
    const int n = ComputeItemsInLineCount();
    const TRect& R = VisibleItemsRect();
    const int left = R.left + Index % n * (w_ + s_);
    const int top = R.top + Index / n * (h_ + l_) - ScrollOffsetY();
    return TRect(left, top, left + w_, top + h_);
}

int UcpWrappedLineView::GetItemPosition(int Index) {
    return Index / ComputeItemsInLineCount() * (h_ + l_);
}

UcpItem* UcpWrappedLineView::GetItemAt(int X, int Y, TRect* Rect) {
    UcpCollection* c = CollectionOf();
    if (!c)
        return nullptr;
    if (Grouped())
        return GroupedItemAt(X, Y, Rect);
    if (!UcpPointInRect(VisibleArea(), TPoint(X, Y)))
        return nullptr;
    const TRect& R = VisibleItemsRect();
    const int dx = X - R.left, dy = Y + ScrollOffsetY() - R.top;
    if (dx < 0 || dy < 0)
        return nullptr;
    const int cell = w_ + s_, line = h_ + l_;
    const int n = ComputeItemsInLineCount();
    const int column = dx / cell;
    if (dx - column * cell > w_ || column >= n)
        return nullptr;
    const int row = dy / line;
    if (dy - row * line > h_)
        return nullptr;
    const int i = row * n + column;
    if (i >= c->GetCount())
        return nullptr;
    if (Rect)
        *Rect = GetItemRect(i);
    return c->GetItem(i);
}

// ---- scrolling --------------------------------------------------------------------------------

void UcpWrappedLineView::MakeVisible(int Index, bool Soft) {
    if (MakeVisibleDone(Index, Soft))
        return;
    const int line = h_ + l_;
    const int H = VisibleItemsRect().Height();
    const int top = GetItemPosition(Index);
    const int P =
        AllowScrollAlignment() ? ScrollOffsetY() : Container()->VerticalScrollBar()->Position();
    int target;
    if (P > top)
        target = top;
    else if (P < top + h_ - H)
        target = AllowScrollAlignment() ? top - (H / line - 1) * line + 1 : top + h_ - H;
    else
        return;
    ScrollToY(target, Soft);
}

int UcpWrappedLineView::GetScrollIncrementSizeY(bool Forward, int Position) {
    if (!Container() || !CollectionOf())
        return 0;
    const int line = h_ + l_;
    if (Grouped()) {
        // The next (previous) group top or row top past the position.
        TspSkinScrollBar* bar = Container()->VerticalScrollBar();
        int target = Forward ? std::max(0, bar->Max() - bar->PageSize()) : 0;
        const int n = ComputeItemsInLineCount();
        WalkGroups([&](UcpGroup* g, int, int y, int height) {
            std::vector<int> stops{y};
            if (height > GroupHeaderHeight())
                for (int r = 0; r < (g->GetItemsCount() + n - 1) / n; ++r)
                    stops.push_back(y + GroupHeaderHeight() + GroupBeforeSpacing() + r * line);
            for (int stop : stops) {
                if (Forward && stop > Position) {
                    target = std::min(target, stop);
                    return false;
                }
                if (!Forward && stop < Position)
                    target = std::max(target, stop);
            }
            return Forward || y < Position;
        });
        return target - Position;
    }
    const int k = Forward ? (Position + l_) / line + 1 : (Position - 1) / line;
    return k * line - Position;
}

// ---- drawing ----------------------------------------------------------------------------------

void UcpWrappedLineView::DrawItems(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c)
        return;
    if (Grouped()) {
        DrawItemsGrouped(Desc, gdmItems);
        return;
    }
    if (!DrawInvalidatedItem(Desc))
        DrawItemsSimple(Desc);
}

void UcpWrappedLineView::DrawItemsSimple(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c)
        return;
    const int n = ComputeItemsInLineCount();
    const int line = h_ + l_, cell = w_ + s_;
    const TRect& R = VisibleItemsRect();
    const int S = ScrollOffsetY();
    const int first = std::max(0, (S - ItemsOffsets().Top) / line) * n;
    const int count = c->GetCount();
    for (int i = first; i < count; ++i) {
        const int top = R.top + i / n * line - S;
        if (top >= VisibleArea().bottom)
            break;
        const TRect r(R.left + i % n * cell, top, R.left + i % n * cell + w_, top + h_);
        ucprows::DrawIn(Desc, r, [&] { iv->DrawItem(c->GetItem(i), Desc, GetItemState(i, r)); });
    }
}

// ---- selection --------------------------------------------------------------------------------

void UcpWrappedLineView::AreaSelectionSelectItems() {
    UcpSelectedItems* sel = GetSelectedItems();
    if (!pressShift_.Contains(ssShift) && !pressShift_.Contains(ssCtrl))
        sel->Clear();
    const int count = Count();
    if (count == 0)
        return;
    if (Grouped()) {
        // Every item whose cell meets the area, by its collection index.
        const TRect a = ComputeAreaSelectionBound();
        const bool toggle = pressShift_.Contains(ssCtrl);
        UcpGroupedCollection* gc = GroupedCollection();
        WalkGroups([&](UcpGroup* g, int k, int, int height) {
            if (height <= GroupHeaderHeight())
                return true;
            for (int i = 0; i < g->GetItemsCount(); ++i)
                if (UcpIsRectsIntersect(GetItemRectGrouped({i, k}), a))
                    ucprows::ToggleSelect(sel, gc->TranslateIndexToGlobal({i, k}), toggle);
            return true;
        });
        return;
    }
    const TRect& R = VisibleItemsRect();
    const int S = ScrollOffsetY();
    const TRect a = ComputeAreaSelectionBound();
    const int left = a.left - R.left, top = a.top + S - R.top;
    const int right = a.right - R.left, bottom = a.bottom + S - R.top;
    if (right < 0 || bottom < 0)
        return;
    const int n = ComputeItemsInLineCount();
    const int cell = w_ + s_, line = h_ + l_;
    const int firstColumn = std::clamp((s_ + left) / cell, 0, n - 1);
    const int lastColumn = std::clamp(right / cell, 0, n - 1);
    const int firstRow = std::max(0, (l_ + top) / line);
    const int lastRow = bottom / line;
    const bool toggle = pressShift_.Contains(ssCtrl);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = firstColumn; col <= lastColumn; ++col) {
            const int i = row * n + col;
            if (i >= count)
                break;
            ucprows::ToggleSelect(sel, i, toggle);
        }
    }
}

void UcpWrappedLineView::MakeFocusedVisible(UcpEventDescription* Desc) {
    if (!Grouped() || !dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems())) {
        UcpGroupedView::MakeFocusedVisible(Desc);
        return;
    }
    auto* d = dynamic_cast<UcpSelectionChangeEventDescGrouped*>(Desc);
    if (d && d->Kind == ucpscFocusChanged && d->Info.Index >= 0)
        MakeVisibleGrouped(d->Info, true);
}

void UcpWrappedLineView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Grouped() && GroupHeaderView()) {
        // A press on a header belongs to the header: the click clears nothing.
        TRect r;
        if (UcpGroup* g = GetGroupAt(X, Y, true, r)) {
            pressHandled_ = GroupHeaderView()->GroupHitTest(X, Y, g, r);
            return;
        }
    }
    if (!ucprows::ShiftPress(this, ItemViewOf(), CollectionOf(), Shift, X, Y, anchorIndex_))
        UcpView::AfterMouseDown(Button, Shift, X, Y);
}

// ---- keys -------------------------------------------------------------------------------------

void UcpWrappedLineView::ApplyKeyFocus(int Index, bool AllowShiftRange) {
    ucprows::FocusByKey(GetSelectedItems(), anchorIndex_, Index,
                        AllowShiftRange && KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL));
}

void UcpWrappedLineView::ProcessArrowKey(WORD Key, bool& Handled) {
    const int count = Count();
    if (!Container() || !CollectionOf() || count == 0)
        return;
    if (Grouped()) {
        ProcessArrowKeyGrouped(Key, Handled);
        return;
    }
    const int n = ComputeItemsInLineCount();
    const int f = GetSelectedItems()->FocusedItemIndex();
    int next = 0;
    if (f >= 0) {
        Handled = true;
        switch (Key) {
        case VK_LEFT:
            next = f - 1;
            break;
        case VK_RIGHT:
            next = f + 1;
            break;
        case VK_UP:
            next = f < n ? f : f - n;
            break;
        default:
            next = (count - 1) / n == f / n ? f : f + n;
            break;
        }
        next = std::clamp(next, 0, count - 1);
    }
    if (next != f)
        ApplyKeyFocus(next, true);
    MakeVisible(next, true);
}

void UcpWrappedLineView::ProcessNavigateKey(WORD Key, bool& Handled) {
    if (!Container() || !CollectionOf())
        return;
    Handled = true;
    ucprows::NavigateRows(this, anchorIndex_, Key, Count(), ComputeItemsInLineCount(), h_ + l_, h_);
}

// ---- groups -----------------------------------------------------------------------------------

int UcpWrappedLineView::ComputeGroupHeight(UcpGroup* Group) {
    return GroupHeightInRows(Group, ComputeItemsInLineCount(), h_ + l_, l_);
}

int UcpWrappedLineView::GetGroupOffset(int Group) {
    int offset = 0;
    WalkGroups([&](UcpGroup*, int k, int y, int) {
        offset = y;
        return k < Group;
    });
    // Past the last group: below everything.
    UcpGroups* groups = Groups();
    if (groups && Group >= groups->GetCount()) {
        offset = 0;
        WalkGroups([&](UcpGroup*, int, int y, int height) {
            offset = y + height + GroupAfterSpacing();
            return true;
        });
    }
    return offset;
}

int UcpWrappedLineView::GetItemPositionGrouped(UcpGroupedItemInfo Info) {
    return GetGroupOffset(Info.Group) + GroupHeaderHeight() + GroupBeforeSpacing() +
           Info.Index / ComputeItemsInLineCount() * (h_ + l_);
}

TRect UcpWrappedLineView::GetItemRectGrouped(UcpGroupedItemInfo Info) {
    if (!Grouped() || Info.Index < 0 || Info.Group < 0)
        return TRect();
    const int n = ComputeItemsInLineCount();
    const TRect& R = VisibleItemsRect();
    const int left = R.left + Info.Index % n * (w_ + s_);
    const int top = R.top + GetItemPositionGrouped(Info) - ScrollOffsetY();
    return TRect(left, top, left + w_, top + h_);
}

UcpGroupedItemInfo UcpWrappedLineView::GetItemAtGrouped(int X, int Y, TRect* Rect) {
    UcpGroupedItemInfo found;
    if (!Grouped() || !UcpPointInRect(VisibleArea(), TPoint(X, Y)))
        return found;
    const TRect& R = VisibleItemsRect();
    const int dx = X - R.left, dy = Y - R.top + ScrollOffsetY();
    const int cell = w_ + s_, line = h_ + l_;
    const int n = ComputeItemsInLineCount();
    const int column = dx / std::max(1, cell);
    if (dx < 0 || dy < 0 || dx - column * cell > w_ || column >= n)
        return found;
    WalkGroups([&](UcpGroup* g, int k, int y0, int height) {
        if (y0 + height < dy)
            return true;
        const int rowsTop = y0 + GroupHeaderHeight() + GroupBeforeSpacing();
        if (rowsTop > dy || !g->Expanded())
            return false;
        const int row = (dy - rowsTop) / line;
        if (dy - rowsTop - row * line > h_)
            return false;
        const int i = row * n + column;
        if (i >= g->GetItemsCount())
            return false;
        found = UcpGroupedItemInfo(i, k);
        if (Rect) {
            const int left = R.left + column * cell,
                      top = R.top + rowsTop + row * line - ScrollOffsetY();
            *Rect = TRect(left, top, left + w_, top + h_);
        }
        return false;
    });
    return found;
}

UcpGroup* UcpWrappedLineView::GetGroupAt(int, int Y, bool HeaderOnly, TRect& Rect) {
    if (!Grouped())
        return nullptr;
    return GroupAtY(Y, HeaderOnly, VisibleItemsRect().left, VisibleItemsRect().right, Rect);
}

void UcpWrappedLineView::MakeVisibleGrouped(UcpGroupedItemInfo Info, bool Soft) {
    ScrollGroupedIntoView(Info, Soft, Info.Index / ComputeItemsInLineCount() == 0, h_,
                          [&] { return GetItemPositionGrouped(Info); });
}

void UcpWrappedLineView::DrawItemsGrouped(UcpDrawDescriptor* Desc, UcpGroupDrawingMode Mode) {
    UcpItemView* iv = ItemViewOf();
    UcpGroupedCollection* gc = GroupedCollection();
    if (!iv || !gc)
        return;
    const TRect& R = VisibleItemsRect();
    const int S = ScrollOffsetY(), top0 = ItemsOffsets().Top;
    const int n = ComputeItemsInLineCount();
    const int line = h_ + l_, cell = w_ + s_;
    UcpGroupHeaderView* headers = GroupHeaderView();
    WalkGroups([&](UcpGroup* g, int k, int y, int height) {
        if (S - top0 > y + height)
            return true;
        if (Mode != gdmItems && headers) {
            const TRect hr(R.left, R.top + y - S, R.right, R.top + y - S + GroupHeaderHeight());
            if (hr.Width() > 0 && hr.Height() > 0 && hr.bottom > VisibleArea().top &&
                hr.top < VisibleArea().bottom)
                ucprows::DrawIn(Desc, hr, [&] { headers->DrawGroupHeader(g, Desc); });
        }
        if (Mode != gdmHeaders && g->Expanded()) {
            const int rowsTop = y + GroupHeaderHeight() + GroupBeforeSpacing();
            const int firstRow = S - top0 - rowsTop > 0 ? (S - top0 - rowsTop) / line : 0;
            for (int i = firstRow * n; i < g->GetItemsCount(); ++i) {
                const int top = R.top + rowsTop + i / n * line - S;
                if (top >= VisibleArea().bottom)
                    return false;
                const TRect r(R.left + i % n * cell, top, R.left + i % n * cell + w_, top + h_);
                ucprows::DrawIn(Desc, r, [&] {
                    iv->DrawItem(g->GetItem(i), Desc, GetItemStateGrouped({i, k}, r));
                });
            }
        }
        return R.top + y + height - S < VisibleArea().bottom;
    });
}

void UcpWrappedLineView::ProcessArrowKeyGrouped(WORD Key, bool& Handled) {
    UcpGroupedCollection* gc = GroupedCollection();
    UcpGroups* groups = Groups();
    UcpSelectedItems* sel = GetSelectedItems();
    const int f = sel->FocusedItemIndex();
    auto* grouped = dynamic_cast<UcpSelectedItemsGrouped*>(sel);
    UcpGroupedItemInfo at = grouped ? grouped->FocusedItemIndexGrouped() : UcpGroupedItemInfo();
    if (at.Index < 0 && f >= 0)
        at = gc->TranslateIndexToGroup(f, {});
    UcpGroupedItemInfo next(0, FindNextGroupIndex(-1));
    if (at.Index >= 0) {
        Handled = true;
        const int n = ComputeItemsInLineCount();
        const int count = groups->GetItem(at.Group)->GetItemsCount();
        const int lines = (count + n - 1) / n;
        next = at;
        if (Key == VK_LEFT) {
            if (at.Index > 0) {
                next.Index = at.Index - 1;
            } else if (int p = FindPrevGroupIndex(at.Group); p >= 0) {
                next = {groups->GetItem(p)->GetItemsCount() - 1, p};
            }
        } else if (Key == VK_RIGHT) {
            if (at.Index + 1 < count) {
                next.Index = at.Index + 1;
            } else if (int q = FindNextGroupIndex(at.Group); q >= 0) {
                next = {0, q};
            }
        } else if (Key == VK_UP) {
            if (at.Index >= n) {
                next.Index = at.Index - n;
            } else if (int p = FindPrevGroupIndex(at.Group); p >= 0) {
                const int pc = groups->GetItem(p)->GetItemsCount();
                next = {std::min(at.Index + n * ((pc + n - 1) / n - 1), pc - 1), p};
            }
        } else {
            if (at.Index / n < lines - 1) {
                next.Index = std::min(at.Index + n, count - 1);
            } else if (int q = FindNextGroupIndex(at.Group); q >= 0) {
                const int qc = groups->GetItem(q)->GetItemsCount();
                next = {std::min(at.Index - n * (lines - 1), qc - 1), q};
            }
        }
    }
    if (next.Group < 0 || next == at)
        return;
    const int index = gc->TranslateIndexToGlobal(next);
    if (index < 0)
        return;
    if (grouped && !(KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL) && sel->GetMultiSelect())) {
        // The position itself takes the focus and the selection (an item shown twice keeps
        // its place).
        grouped->SetFocusedItemIndexGrouped(next);
        sel->BeginChange();
        sel->Clear();
        grouped->Select(next);
        sel->EndChange();
        anchorIndex_ = index;
    } else {
        ApplyKeyFocus(index, true);
    }
    GroupedAnchor = next;
    MakeVisibleGrouped(next, true);
}

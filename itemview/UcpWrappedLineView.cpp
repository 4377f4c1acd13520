/*
 * Lays items out in rows of equal cells that wrap at the width of the visible items rectangle,
 * either as one flat list or group by group. The geometry rests on four sizes, the cell w_ by h_
 * and the gaps s_ and l_, which UpdateAutoSize derives once that rectangle is stored, and on the
 * number of cells per row computed from them. Rectangles, hit tests, painting, rubber-band
 * selection, keys and scroll steps share these numbers, so a change to one formula must be matched
 * in the others. Flat code addresses an item by one index; grouped code uses an index and a group,
 * and finds the tops of groups with WalkGroups. Positions are kept in content coordinates, and
 * ScrollOffsetY converts them to client coordinates.
 */
#include "itemview/UcpWrappedLineView.h"

#include <algorithm>
#include <tuple>

#include "itemview/UcpContainer.h"
#include "itemview/UcpGroupHeaderView.h"
#include "itemview/UcpItemView.h"
#include "itemview/UcpRowNavigation.h"
#include "itemview/UcpSelectedItemsGrouped.h"
#include "platform/skin/SkinBars.h"

UcpWrappedLineView::UcpWrappedLineView(TComponent* AOwner) : UcpGroupedView(AOwner, 50, 50, 0) {}

// Detaches while the wrapped geometry still exists. Once this body ends, virtual calls no longer
// reach this class, and UcpView declares geometry such as GetItemRect as pure, so a detach from
// the base destructor would come too late.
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

// Turns the item size, the spacings and the width of VisibleItemsRect into the sizes in use.
// Nothing is stretched to fill the row when the items fit in a single row or there is no
// collection to count.
void UcpWrappedLineView::UpdateAutoSize() {
    const int W = VisibleItemsRect().Width();
    const bool counted = CollectionOf() != nullptr;
    switch (autoSizeKind_) {
    case askResizeItems:
    case askResizeItemsProportional: {
        s_ = itemSpacing_;
        l_ = LineSpacing();
        // Item width plus range is the smallest cell here, and the row is then filled. With width
        // 100, range 20, gap 10 and W 500, b is 120, n is 380 / 130 + 1 = 3, and b grows to (500 -
        // 20) / 3 = 160.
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
        // The proportional kind keeps the item's shape: 100 by 80 widened to 160 becomes 128 high.
        // The floor of 1 keeps the height from dropping to zero, and rows are found by dividing by
        // h_ + l_.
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
        // The column count comes from the smallest gap, which is then stretched. With cells of
        // 100, spacing 20, range 10 and W 500, b starts at 10, n is 400 / 110 + 1 = 4, the gap
        // becomes 100 / 3 = 33, and the cap below brings it to 30.
        int b = std::max(0, itemSpacing_ - autoSizeRange_);
        if (b + 2 * w_ < W) {
            const int n = (W - w_) / (b + w_) + 1;
            if (n > 1 && counted && n < Count())
                b = (W - n * w_) / (n - 1);
            b = std::min(b, itemSpacing_ + autoSizeRange_);
        }
        s_ = b;
        // In the proportional kind the row gap changes by as many pixels as the column gap, not by
        // the same ratio: with s_ at 30 instead of 20, a line spacing of 15 becomes 25.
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
    // A row of n cells has only n - 1 gaps, so the first cell is taken off before dividing: W 500,
    // cell 160 and gap 10 give 340 / 170 + 1 = 3. The floor of 1 matters because callers divide by
    // the result.
    return std::max(1, (W - w_) / (w_ + s_) + 1);
}

// ---- rectangles -------------------------------------------------------------------------------

TRect UcpWrappedLineView::ComputeBackgroundRect() {
    return ucprows::ClientRect(Container());
}

void UcpWrappedLineView::UpdateVisibleItemsRect() {
    // The base call must come first: UpdateAutoSize reads the width it has just stored.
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
    // The row count is rounded up: 10 items, 3 to a row, need (10 + 2) / 3 = 4 rows. With h_ 80
    // and l_ 5 the height is 4 * 85 - 5 = 335 plus the margins, as the last row has no gap below
    // it.
    return TSize(std::min(n, count) * w_ + (n - 1) * s_,
                 (count + n - 1) / n * line - l_ + ItemsOffsets().Top + ItemsOffsets().Bottom);
}

TRect UcpWrappedLineView::GetItemRect(int Index) {
    // Only the lower bound is checked: an index past the last item gets the rectangle its cell
    // would have. When grouped, a flat index does not fix a place, so the answer is empty and
    // GetItemRectGrouped has to be used.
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
    // Division truncates toward zero, so without this test a point 5 pixels left of the cells
    // would count as column 0.
    if (dx < 0 || dy < 0)
        return nullptr;
    const int cell = w_ + s_, line = h_ + l_;
    const int n = ComputeItemsInLineCount();
    const int column = dx / cell;
    // Points in the gap after a cell hit nothing. The column test rejects the spare strip at the
    // right, where row * n + column would otherwise name an item of the next row.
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
    // An item above the view goes to its top, and one below ends at its bottom edge. With rows of
    // 80, gaps of 5, H 200 and position 0, row 3 starts at 255 and the plain target is 255 + 80 -
    // 200 = 135. The aligned form counts whole rows instead.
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
    if (Grouped())
        return GetScrollIncrementSizeYGrouped(Forward, Position);
    const int k = Forward ? (Position + l_) / line + 1 : (Position - 1) / line;
    return k * line - Position;
}

// ---- drawing ----------------------------------------------------------------------------------

void UcpWrappedLineView::DrawItems(UcpDrawDescriptor* Desc) {
    UcpItemView* iv = ItemViewOf();
    UcpCollection* c = CollectionOf();
    if (!iv || !c)
        return;
    if (DrawInvalidatedItem(Desc))
        return;
    if (Grouped())
        DrawItemsGrouped(Desc, gdmItems);
    else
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
    // Clearing comes before the empty checks, so a plain band over blank space removes the
    // selection. With Shift or Ctrl the old selection is not cleared.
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
    // A band wholly above or left of the cells ends here; the divisions and clamps below would
    // otherwise turn small negative numbers into the first row or column.
    if (right < 0 || bottom < 0)
        return;
    const int n = ComputeItemsInLineCount();
    const int cell = w_ + s_, line = h_ + l_;
    // Adding the gap drops a column the band has just missed: with cells of 160 and gap 10, a left
    // edge at 159 gives 169 / 170 = 0 and one at 160 gives column 1. The clamp keeps row * n + col
    // inside its own row.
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

void UcpWrappedLineView::AfterMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    UcpSelectedItems* sel = GetSelectedItems();
    if (!Shift.Contains(ssShift) || !sel->GetMultiSelect()) {
        UcpGroupedView::AfterMouseDown(Button, Shift, X, Y);
        return;
    }
    if (!Grouped()) {
        ucprows::ShiftPress(this, ItemViewOf(), CollectionOf(), Shift, X, Y, anchorIndex_);
        return;
    }
    auto* grouped = dynamic_cast<UcpSelectedItemsGrouped*>(sel);
    UcpItemView* iv = ItemViewOf();
    TRect r;
    const UcpGroupedItemInfo info = GetItemAtGrouped(X, Y, &r);
    UcpItem* item = ItemAtPosition(info);
    if (!grouped || !iv || !item || !iv->ItemHitTest(X, Y, r, item))
        return;
    // The focus is set here because ItemShiftSelectionGrouped changes only the selection and, when
    // there was none to use, the anchor.
    grouped->SetFocusedItemIndexGrouped(info);
    ItemShiftSelectionGrouped(info);
}

void UcpWrappedLineView::ItemShiftSelectionGrouped(UcpGroupedItemInfo Info) {
    auto* sel = dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems());
    UcpGroups* groups = Groups();
    if (!sel || !groups || !GroupedCollection() || Info.Index < 0)
        return;
    if (sel->GetCountGrouped() == 1 && sel->IsSelected(Info))
        return;
    const int groupCount = groups->GetCount();
    auto countOf = [&](int k) {
        UcpGroup* g = groups->GetItem(k);
        return g ? g->GetItemsCount() : 0;
    };
    if (Info.Group < 0 || Info.Group >= groupCount || Info.Index >= countOf(Info.Group))
        return;
    const UcpGroupedItemInfo anchor = GroupedAnchor;
    // With no selection or no usable anchor there is no range to build: the item is selected and
    // becomes the anchor for the next Shift press.
    if (sel->GetCountGrouped() == 0 || anchor.Index < 0 || anchor.Group < 0 ||
        anchor.Group >= groupCount) {
        sel->Select(Info);
        GroupedAnchor = Info;
        return;
    }
    // Group first, then index: item 4 of group 1 comes before item 0 of group 3. GroupedAnchor is
    // not moved below, so the next Shift press grows or shrinks the range from the same end.
    const bool forward = std::tie(anchor.Group, anchor.Index) < std::tie(Info.Group, Info.Index);
    sel->BeginChange();
    sel->Clear();
    // Group by group, whatever their state: positions that name no item select nothing.
    for (UcpGroupedItemInfo at = anchor; at.Group >= 0 && at.Group < groupCount;) {
        if (at.Index >= 0 && at.Index < countOf(at.Group))
            sel->Select(at);
        if (at == Info)
            break;
        if (forward) {
            if (++at.Index >= countOf(at.Group))
                at = {0, at.Group + 1};
            if (at.Group == Info.Group && at.Index > Info.Index)
                break;
        } else {
            if (--at.Index < 0) {
                --at.Group;
                // An empty group gives -1 here, which the range test above does not select, and
                // the next step moves on to the group before it.
                at.Index = at.Group >= 0 ? countOf(at.Group) - 1 : -1;
            }
            if (at.Group == Info.Group && at.Index < Info.Index)
                break;
        }
    }
    sel->EndChange();
}

// ---- keys -------------------------------------------------------------------------------------

void UcpWrappedLineView::ApplyKeyFocus(int Index, bool AllowShiftRange) {
    // Shift extends a range only when Ctrl is up, and both keys are read at this moment, not
    // passed in with the key.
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
            // Down stays put only in the last row. With 10 items, 3 to a row, index 8 goes to 11
            // and the clamp brings it to 9, the last item; index 9 does not move.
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
    if (Grouped())
        ProcessNavigateKeyGrouped(Key, Handled);
    else
        ucprows::NavigateRows(this, anchorIndex_, Key, Count(), ComputeItemsInLineCount(), h_ + l_,
                              h_);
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
    // The first walk stops at the wanted group; past the end it would leave the top of the last
    // one, so a second walk adds that group's height and spacing.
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
    // Content position, without the scroll offset. A group at 200 with a header of 24, 6 before
    // the rows, rows 85 apart and 3 to a row puts index 7 at 200 + 24 + 6 + 2 * 85 = 400.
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
        // The first group whose bottom is not above the point decides, and each path after this
        // ends the walk. Headers, the spacing around them, closed groups and gaps between rows
        // leave the answer empty.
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
                // Up from the first row keeps the column in the last row of the previous group, or
                // takes its last item. With 3 to a row, column 2 and 7 items there, 2 + 3 * 2 = 8
                // is limited to 6.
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
    if (next.Group < 0 || next == at || gc->TranslateIndexToGlobal(next) < 0)
        return;
    if (!grouped) {
        ApplyKeyFocus(gc->TranslateIndexToGlobal(next), true);
    } else {
        // The position itself takes the focus and the selection (an item shown twice keeps
        // its place).
        grouped->SetFocusedItemIndexGrouped(next);
        if (KeyIsDown(VK_SHIFT) && !KeyIsDown(VK_CONTROL) && sel->GetMultiSelect()) {
            ItemShiftSelectionGrouped(next);
        } else {
            sel->BeginChange();
            sel->Clear();
            grouped->Select(next);
            sel->EndChange();
            GroupedAnchor = next;
        }
    }
    MakeVisibleGrouped(next, true);
}

UcpGroupedItemInfo UcpWrappedLineView::PageStep(UcpGroupedItemInfo From, bool Down, int Page) {
    UcpGroups* groups = Groups();
    auto countOf = [&](int k) { return groups->GetItem(k)->GetItemsCount(); };
    const int n = ComputeItemsInLineCount();
    const int p0 = GetItemPositionGrouped(From);
    const int column = From.Index % n;
    // Walks by row starts, so stepping by n cannot jump over a short last row; the column is put
    // back at the end and limited to the group's size.
    UcpGroupedItemInfo at(From.Index - column, From.Group);
    auto distance = [&] {
        const int q = GetItemPositionGrouped(at);
        return Down ? q - p0 : p0 - q;
    };
    while (distance() < Page) {
        if (Down && at.Index + n < countOf(at.Group)) {
            at.Index += n;
        } else if (!Down && at.Index >= n) {
            at.Index -= n;
        } else {
            const int k = Down ? FindNextGroupIndex(at.Group) : FindPrevGroupIndex(at.Group);
            if (k < 0)
                break;
            // Going up enters a group at the first item of its last row: 7 items, 3 to a row, give
            // 6 / 3 * 3 = 6.
            at = {Down ? 0 : (countOf(k) - 1) / n * n, k};
        }
    }
    at.Index = std::min(at.Index + column, countOf(at.Group) - 1);
    // Less than half a page away: to the group's end in the direction of the key.
    if (distance() < Page / 2)
        at.Index = Down ? countOf(at.Group) - 1 : 0;
    return at;
}

void UcpWrappedLineView::ProcessNavigateKeyGrouped(WORD Key, bool& Handled) {
    Handled = true;
    auto* sel = dynamic_cast<UcpSelectedItemsGrouped*>(GetSelectedItems());
    UcpGroups* groups = Groups();
    const int firstGroup = FindNextGroupIndex(-1);
    if (!sel || !groups || firstGroup < 0)
        return;
    const int lastGroup = FindPrevGroupIndex(groups->GetCount());
    auto countOf = [&](int k) { return groups->GetItem(k)->GetItemsCount(); };
    const UcpGroupedItemInfo focus = sel->FocusedItemIndexGrouped();
    // A focus outside the shown groups (none, or its group closed since) pages from the
    // nearest shown group after it.
    UcpGroupedItemInfo from = focus;
    if (focus.Index < 0 || focus.Group < 0 || focus.Group >= groups->GetCount() ||
        FindNextGroupIndex(focus.Group - 1) != focus.Group || focus.Index >= countOf(focus.Group)) {
        const int k = FindNextGroupIndex(focus.Group);
        from = k >= 0 ? UcpGroupedItemInfo(0, k)
                      : UcpGroupedItemInfo(countOf(lastGroup) - 1, lastGroup);
    }
    TspSkinScrollBar* bar = Container()->VerticalScrollBar();
    const int page = bar->PageSize();
    UcpGroupedItemInfo next;
    if (Key == VK_HOME)
        next = {0, firstGroup};
    else if (Key == VK_END)
        next = {countOf(lastGroup) - 1, lastGroup};
    else
        next = PageStep(from, Key == VK_NEXT, page);
    // Read before anything changes. If the target is already the only selected item, the focus and
    // anchor are updated without clearing and selecting again. Shift is not consulted, so these
    // keys do not extend a range.
    const bool onlyNext = sel->GetCountGrouped() == 1 && sel->IsSelected(next);
    if (!(next == focus) || !onlyNext) {
        sel->SetFocusedItemIndexGrouped(next);
        GroupedAnchor = next;
        if (!onlyNext) {
            sel->BeginChange();
            sel->Clear();
            sel->Select(next);
            sel->EndChange();
        }
    }
    if (Key == VK_HOME || Key == VK_END) {
        MakeVisibleGrouped(next, true);
        return;
    }
    if (!Container()->VertScrollBarVisible())
        return;
    if (Key == VK_PRIOR && FindPrevGroupIndex(next.Group) < 0) {
        bar->SetPosition(GetGroupOffset(next.Group)); // its header shows
        return;
    }
    int p = bar->Position();
    // Used to keep the focused row at the same height on the screen. With the bar at 100, the old
    // row at 150 and the new one at 405, the bar goes to 355 and the row again stands 50 below the
    // top. If the old row was out of view, the new one goes to the top.
    const int qOld = GetItemPositionGrouped(from), qNew = GetItemPositionGrouped(next);
    if (p < qOld + h_ && qOld < p + page) {
        // The old row keeps its place on the screen.
        if (p > qOld)
            p = qOld;
        else if (qOld > p + page - h_)
            p = qOld + h_ - page;
        bar->SetPosition(p + qNew - qOld);
    } else {
        bar->SetPosition(qNew);
    }
}

int UcpWrappedLineView::GetScrollIncrementSizeYGrouped(bool Forward, int Position) {
    UcpGroups* groups = Groups();
    TspSkinScrollBar* bar = Container()->VerticalScrollBar();
    int target = Forward ? std::max(0, bar->Max() - bar->PageSize()) : 0;
    if (!groups)
        return target - Position;
    const int n = ComputeItemsInLineCount();
    const int line = h_ + l_;
    const int hh = GroupHeaderHeight(), gb = GroupBeforeSpacing(), ga = GroupAfterSpacing();
    auto open = [](UcpGroup* g) { return g->Expanded() && g->GetItemsCount() > 0; };
    int y = 0;
    for (int k = 0; k < groups->GetCount(); ++k) {
        UcpGroup* g = groups->GetItem(k);
        const int height = ComputeGroupHeight(g);
        if (height == 0)
            continue;
        if (Forward ? y + height <= Position : y + height < Position) {
            // Passed: backwards its last row's top is the best stop so far.
            if (!Forward && open(g))
                target = g->GetItemsCount() > n ? y + height - h_ : y;
            y += height + ga;
            continue;
        }
        if (!open(g)) {
            y += hh + ga;
            continue;
        }
        if (Forward && y > Position)
            return y - Position;
        // Going back from the header or the first row stops at the group's top, so the header
        // comes into view with the row.
        if (!Forward && y < Position && Position < y + hh + gb + line)
            return y - Position;
        const int rowsTop = y + hh + gb;
        const int c = Position < rowsTop ? 0
                      : Forward          ? (Position - rowsTop + l_) / line
                                         : (Position - rowsTop - 1) / line + 1;
        if (Forward) {
            if (g->GetItemsCount() > (c + 1) * n)
                return rowsTop + (c + 1) * line - Position;
            // The next group that is open, past closed and empty ones.
            int next = y + height + ga;
            for (int j = k + 1; j < groups->GetCount(); ++j) {
                UcpGroup* gj = groups->GetItem(j);
                const int hj = ComputeGroupHeight(gj);
                if (hj == 0)
                    continue;
                if (open(gj))
                    return next - Position;
                next += hj + ga;
            }
            return target - Position;
        }
        // From the top of the second row a step back goes to the top of the group, not of the
        // first row, so that the header shows.
        if (c == 1)
            return y - Position;
        if (c >= 2)
            return rowsTop + (c - 1) * line - Position;
        // The last row of the nearest open group before this one.
        int prev = y;
        for (int j = k - 1; j >= 0; --j) {
            UcpGroup* gj = groups->GetItem(j);
            const int hj = ComputeGroupHeight(gj);
            if (hj == 0)
                continue;
            // Since prev is the top of the group below, prev - ga is the bottom of this one, and
            // taking off h_ gives its last row: 600 - 10 - 80 = 510. A group of one row is entered
            // at its top, header included.
            if (open(gj))
                return (gj->GetItemsCount() > n ? prev - ga - h_ : prev - hj - ga) - Position;
            prev -= hj + ga;
        }
        return target - Position;
    }
    return target - Position;
}

/*
 * Turns keys and shift-clicks into focus, selection and scrolling for items laid out in lines of
 * equal pitch. The functions keep no state: the caller stores the anchor, the fixed end of a
 * range, and passes it by reference. Replacing a selection is bracketed by BeginChange and
 * EndChange, so the clearing and the new selection form one change.
 */
#include "itemview/UcpRowNavigation.h"

#include <algorithm>

#include "itemview/UcpContainer.h"
#include "itemview/UcpItemView.h"
#include "platform/skin/SkinBars.h"

namespace ucprows {

TRect InsetItemsRect(const TRect& V, const UcpItemsOffsets& O) {
    TRect r;
    // Offsets that do not fit collapse the rectangle instead of turning it inside out. For a width
    // from 0 to 100 with Left 30 and Right 80, left becomes 30 and right, with only 70 remaining,
    // also 30.
    r.left = V.Width() < O.Left ? V.right : V.left + O.Left;
    r.right = V.right - r.left < O.Right ? r.left : V.right - O.Right;
    r.top = V.Height() < O.Top ? V.bottom : V.top + O.Top;
    r.bottom = V.bottom - r.top < O.Bottom ? r.top : V.bottom - O.Bottom;
    return r;
}

void ShiftSelect(UcpSelectedItems* Sel, int& Anchor, int Index) {
    if (Index < 0 || (Sel->GetCount() == 1 && Sel->IsSelected(Index)))
        return;
    if (Sel->GetCount() > 0 && Anchor >= 0) {
        Sel->BeginChange();
        Sel->Clear();
        const int step = Index >= Anchor ? 1 : -1;
        // Both ends are included and either direction works: anchor 5 and index 2 select 5, 4, 3,
        // 2. The anchor stays put, so the next range starts from the same item.
        for (int i = Anchor;; i += step) {
            Sel->Select(i);
            if (i == Index)
                break;
        }
        Sel->EndChange();
        return;
    }
    Sel->Select(Index);
    Anchor = Index;
}

bool ShiftPress(UcpView* View, UcpItemView* ItemView, UcpCollection* Collection, TShiftState Shift,
                int X, int Y, int& Anchor) {
    UcpSelectedItems* sel = View->GetSelectedItems();
    if (!Shift.Contains(ssShift) || !sel->GetMultiSelect())
        return false;
    TRect r;
    UcpItem* item = View->GetItemAt(X, Y, &r);
    // True although nothing is selected: a shift press beside the items counts as dealt with and
    // keeps the selection.
    if (!ItemView || !Collection || !item || !ItemView->ItemHitTest(X, Y, r, item))
        return true;
    const int index = Collection->IndexOf(item);
    sel->SetFocusedItemIndex(index);
    ShiftSelect(sel, Anchor, index);
    return true;
}

void FocusByKey(UcpSelectedItems* Sel, int& Anchor, int Index, bool RangeKey) {
    Sel->SetFocusedItemIndex(Index);
    // A range key extends from the anchor; otherwise Index becomes the sole selection and the new
    // anchor.
    if (RangeKey && Sel->GetMultiSelect()) {
        ShiftSelect(Sel, Anchor, Index);
        return;
    }
    Sel->BeginChange();
    Sel->Clear();
    Sel->Select(Index);
    Sel->EndChange();
    Anchor = Index;
}

void SelectAllKey(UcpSelectedItems* Sel, WORD Key, bool CtrlDown, bool& Handled) {
    if (Key != 'A' && Key != 'a')
        return;
    Handled = true;
    if (CtrlDown)
        Sel->SelectAll();
}

void NavigateRows(UcpView* View, int& Anchor, WORD Key, int Count, int PerLine, int Pitch,
                  int ItemHeight) {
    UcpContainer* c = View->Container();
    if (!c || Count == 0)
        return;
    // Whole lines only, and Pitch must not be zero. Height 250 with pitch 60 gives 4 lines, so
    // with 3 items per line Page Down moves from item 7 to 19, limited to the last item.
    const int rowsPerPage = View->VisibleArea().Height() / Pitch;
    UcpSelectedItems* sel = View->GetSelectedItems();
    const int f = sel->FocusedItemIndex();
    // Stays 0 for Home and for any key not tested below.
    int next = 0;
    if (Key == VK_PRIOR)
        next = f - PerLine * rowsPerPage;
    else if (Key == VK_NEXT)
        next = f + PerLine * rowsPerPage;
    else if (Key == VK_END)
        next = Count - 1;
    next = std::clamp(next, 0, Count - 1);
    const bool onlyNext = sel->GetCount() == 1 && sel->IsSelected(next);
    if (next != f || !onlyNext) {
        sel->SetFocusedItemIndex(next);
        Anchor = next;
        if (!onlyNext) {
            sel->BeginChange();
            sel->Clear();
            sel->Select(next);
            sel->EndChange();
        }
    }
    if (Key == VK_HOME || Key == VK_END) {
        View->MakeVisible(next, true);
        return;
    }
    if (!c->VertScrollBarVisible())
        return;
    TspSkinScrollBar* bar = c->VerticalScrollBar();
    auto positionOf = [&](int i) { return i / PerLine * Pitch; };
    int p = bar->Position();
    const int page = bar->PageSize();
    const int q = f >= 0 ? positionOf(f) : 0;
    int target;
    // If the old focused item is at least partly in view, the position is first shifted to show it
    // fully, then moved by a page: from 130 with the item at 120, it becomes 120, then 360 after
    // four lines of 60. Otherwise the bar goes straight to the new item's line.
    if (f >= 0 && p < q + ItemHeight && q < p + page) {
        if (p > q)
            p = q;
        else if (q > p + page - ItemHeight)
            p = q + ItemHeight - page;
        target = Key == VK_PRIOR ? p - rowsPerPage * Pitch : p + rowsPerPage * Pitch;
    } else {
        target = positionOf(next);
    }
    bar->SetPosition(target);
}

void ToggleSelect(UcpSelectedItems* Sel, int Index, bool Toggle) {
    if (Toggle && Sel->IsSelected(Index))
        Sel->Deselect(Index);
    else
        Sel->Select(Index);
}

// The container's area without its visible scroll bars; null gives an empty rectangle.
TRect ClientRect(UcpContainer* C) {
    if (!C)
        return TRect();
    TRect r(0, 0, C->Width(), C->Height());
    if (C->HorzScrollBarVisible())
        r.bottom -= C->HorizontalScrollBar()->Height();
    if (C->VertScrollBarVisible())
        r.right -= C->VerticalScrollBar()->Width();
    return r;
}

} // namespace ucprows

// Selection, keyboard and drawing steps shared by the views that lay their items out in rows of
// equal pitch (the stack view: one item per row; the wrapped-line view: several).
#pragma once

#include "itemview/UcpGroupedView.h"

namespace ucprows {

// The visible area inset by the items offsets, never inverted.
TRect InsetItemsRect(const TRect& Visible, const UcpItemsOffsets& Offsets);
// Selects the run from the anchor to Index; without a selection or an anchor, Index alone
// becomes the selection and the anchor. Nothing when Index is the only item selected.
void ShiftSelect(UcpSelectedItems* Sel, int& Anchor, int Index);
// A Shift press with multi-selection: focuses the hit item and runs the Shift selection to
// it. False when the press is not one (the caller does the ordinary press).
bool ShiftPress(UcpView* View, UcpItemView* ItemView, UcpCollection* Collection, TShiftState Shift,
                int X, int Y, int& Anchor);
// Focuses Index; with RangeKey (Shift without Ctrl) and multi-selection the Shift selection
// runs to it, otherwise it becomes the only selected item and the anchor.
void FocusByKey(UcpSelectedItems* Sel, int& Anchor, int Index, bool RangeKey);
// "A" is always handled; with Ctrl down it selects every item.
void SelectAllKey(UcpSelectedItems* Sel, WORD Key, bool CtrlDown, bool& Handled);
// Home, End, Page Up and Page Down over rows of PerLine items Pitch pixels apart.
void NavigateRows(UcpView* View, int& Anchor, WORD Key, int Count, int PerLine, int Pitch,
                  int ItemHeight);

// Selects Index, or with Toggle deselects it when it is already selected (a Ctrl area).
void ToggleSelect(UcpSelectedItems* Sel, int Index, bool Toggle);
// Runs Draw with the descriptor's drawing rectangle set to Rect, restoring its state after.
template <class F> void DrawIn(UcpDrawDescriptor* Desc, const TRect& Rect, F Draw) {
    Desc->PushState();
    Desc->GetDrawRect() = Rect;
    Draw();
    Desc->PopState();
}
// The container's client rectangle less its visible scroll bars; empty without a container.
TRect ClientRect(UcpContainer* Container);

} // namespace ucprows

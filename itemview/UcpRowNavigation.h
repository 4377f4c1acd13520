// Selection and keyboard steps shared by the views that lay their items out in rows of equal
// pitch (the stack view: one item per row; the wrapped-line view: several).
#pragma once

#include <functional>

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

// Visit(group, index, content top, height) for each group whose HeightOf is not 0, in order,
// with AfterSpacing between groups, until Visit answers false.
template <class H, class F>
void WalkGroups(UcpGroups* Groups, int AfterSpacing, H HeightOf, F Visit) {
    int y = 0;
    for (int k = 0; Groups && k < Groups->GetCount(); ++k) {
        UcpGroup* g = Groups->GetItem(k);
        const int height = HeightOf(g);
        if (height == 0)
            continue;
        if (!Visit(g, k, y, height))
            return;
        y += height + AfterSpacing;
    }
}

// The group at content position Y (a header hit, or with HeaderOnly false also a body hit);
// Rect spans Left..Right at screen top Origin + the group's content top.
template <class Walk>
UcpGroup* GroupAt(Walk WalkAll, int Y, int HeaderHeight, bool HeaderOnly, int Left, int Right,
                  int Origin, TRect& Rect) {
    UcpGroup* found = nullptr;
    WalkAll([&](UcpGroup* g, int, int top, int height) {
        if (Y > top + height)
            return true;
        const int rel = Y - top;
        if (rel >= 0 && rel <= HeaderHeight) {
            found = g;
            Rect = TRect(Left, Origin + top, Right, Origin + top + HeaderHeight);
        } else if (!HeaderOnly && rel > HeaderHeight && rel <= height) {
            found = g;
            Rect = TRect(Left, Origin + top, Right, Origin + top + height);
        }
        return false;
    });
    return found;
}

// Scrolls a grouped item into view (expanding its group): TopOf gives its content top once the
// group is open; an item on the group's first row brings the header (HeaderAndBefore) along.
void MakeGroupedVisible(UcpGroupedView* View, bool ShowInGroups, UcpGroupedItemInfo Info, bool Soft,
                        bool FirstRow, int ItemHeight, int HeaderAndBefore,
                        const std::function<int()>& TopOf);

} // namespace ucprows

// Mouse and wheel input of the line container: hit tests, gestures, item resizing, the
// edge auto-scroll and hover hints.
#include <algorithm>

#include "components/timeline/KivTimelineMath.h"
#include "components/timelinectl/KivLineContainer.h"
#include "components/trimbar/KivControlCursors.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

namespace {
// Milliseconds between auto-scroll ticks. A tick moves the bar by one SmallChange, so this value
// also sets the scrolling speed.
constexpr unsigned kScrollInterval = 50;
} // namespace

// Tests the point against a single item, so callers loop over the items. 0 means the two-pixel
// border of the control, 1 means "not on this item", 2 the head and 3 the body of a line, 7 the
// resize strip and 8 the head divider. For a group the remaining codes come from its own HitTest.
// Both vertical edges count as inside, so a Y shared by two stacked items belongs to whichever the
// caller tries first.
int TKivLineContainer3::HitTest(int X, int Y, int index) const {
    if (X < 2 || Y < 2 || X > ClientWidth() - 2 || Y > ClientHeight() - 2)
        return 0;
    TKivBaseLine3* item = Item(index);
    if (!item || !ItemIsVisible(item) || Y < item->DrawRect.top || Y > item->DrawRect.bottom)
        return 1;
    // Comes before the group and head tests, so the strip works along the full width of both kinds
    // of item. With a bottom of 30, Y from 27 to 30 answers 7.
    if (ResizeLine && Y > item->DrawRect.bottom - 4)
        return 7;
    if (TKivLineGroup3* g = AsGroup(item))
        return g->HitTest(TPoint(X, Y), nullptr);
    const int head = item->WidthHead();
    // The grab zone is wider on the head's side: with a head width of 100, X from 93 to 103
    // answers 8. It exists only while the lowest bit of HeadStyle is set.
    if ((static_cast<int>(Param->HeadStyle) & 1) && X > head - 8 && X < head + 4)
        return 8;
    return X < Param->HeadWidth ? 2 : 3;
}

// Picks the gesture from the hit code and stores it in Mode, which MouseMove and MouseUp then
// follow. 1 and 4 are presses that may become a drag of an item or a selection, 2 leaves the
// gesture to the line, 3 is the expander, 5 resizes an item, 6 moves the head divider and 7 is a
// right press on a head.
void TKivLineContainer3::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (UpdateCount > 0)
        return;
    // MouseMove does nothing of its own while this is set, so a move that arrives during focus
    // changes or event handlers cannot act on a half-prepared gesture.
    InMouseDown = true;
    LastMouseX = X;
    LastMouseY = Y;
    if (TabStop() && CanFocus())
        SetFocus();
    TKivDrawItem3* p = nullptr;
    for (int i = 0; i < ItemCount(); ++i) {
        TKivBaseLine3* item = Items()[i];
        if (!item->IsVisible())
            continue;
        const int c = HitTest(X, Y, i);
        if (c == 1)
            continue;
        // A press on the expander (5) leaves PressedItem as it was, since it starts no gesture on
        // the item.
        if (c > 1 && c != 5)
            PressedItem = item;
        // HoverAccepted holds the answer from the last hover in MouseMove; a handler that refused
        // there also blocks dragging and resizing here.
        if (HoverAccepted && (c == 2 || c == 4 || c == 6)) {
            Mode = Button == mbRight ? 7 : 1;
            TargetIndex = i;
            p = PressedItem;
        } else if (c == 3) {
            TKivLine3* line = AsLine(item);
            TargetIndex = i;
            const int s = line->MouseDown(Button, Shift, X, Y);
            // The line handles the press first and reports the selection it hit. Only its mouse
            // mode 2 becomes a selection drag run by the container; otherwise the line keeps the
            // gesture and Mode becomes 2.
            if (s >= 0 && line->MouseMode == 2 && HoverAccepted) {
                DragSelection = line->GetSelection(s);
                if (DragSelection) {
                    Param->MoveStartPos = DragSelection->StartPos;
                    Param->MoveEndPos = DragSelection->EndPos;
                }
                Mode = 4;
                p = DragSelection;
            } else {
                p = line;
                DragSelection = line->ActiveSelectionIndex >= 0
                                    ? line->GetSelection(line->ActiveSelectionIndex)
                                    : nullptr;
                if (DragSelection) {
                    // Selection rectangles are measured from the end of the head, so the head
                    // width is taken off before comparing.
                    const int x = X - Param->HeadWidth;
                    if (x >= DragSelection->DrawRect.left && x <= DragSelection->DrawRect.right)
                        p = DragSelection;
                }
                Mode = 2;
            }
        } else if (HoverAccepted && c == 7) {
            p = item;
            Mode = 5;
        } else if (HoverAccepted && c == 8) {
            p = item;
            Mode = 6;
        } else if (c == 5) {
            Mode = 3;
            p = item;
            if (item->Enabled)
                CollapseExpand(i, !item->Expanded);
        }
        // The first item that answers anything but 1 ends the search. That includes 0, so a press
        // on the border starts no gesture.
        break;
    }
    // Must stay ahead of the timer setup below, so that a press on something disabled does not
    // start auto-scrolling.
    if (p && !p->Enabled)
        Mode = 0;
    // The timer is shared with the hover hint. Installing a new OnTimer here replaces a hint that
    // was still waiting, and MouseUp switches the timer off.
    if (VertScrollBar && VertScrollBar->Visible() && (Mode == 4 || Mode == 1) && Timer) {
        Timer->SetInterval(kScrollInterval);
        Timer->OnTimer = [this](TObject*) { OnScrollTimer(); };
        Timer->SetEnabled(true);
    }
    // Opening a group or resizing an item leaves the selected state alone.
    if (p && p->Enabled && Mode != 3 && Mode != 5)
        p->SetSelected(true);
    if (OnMouseDownItem)
        OnMouseDownItem(Sender(), Button, Shift, X + Left(), Y + Top(), p);
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
    InMouseDown = false;
}

// Reports the current drop place of a dragged group or line. DragAccepted is set to true before
// the event, and MouseUp carries out the move only if it is still true by then.
void TKivLineContainer3::RaiseMoveDragEvent() {
    DragAccepted = true;
    // TrackTarget can leave TargetIndex one past the last item, so the reported index is limited
    // here.
    const int n = std::min(TargetIndex, ItemCount() - 1);
    if (TKivLineGroup3* g = AsGroup(PressedItem)) {
        if (OnMoveGroupDrag)
            OnMoveGroupDrag(Sender(), g, GlobalIndexToGroupIndex(n), n, DragAccepted);
    } else if (TKivLine3* l = AsLine(PressedItem)) {
        int inGroup = -1;
        // Counts from the first line below the header: with the header at 4 and n at 7 the result
        // is 2. On the header itself it is 0, because the extra one is then not subtracted.
        if (HeaderGroup)
            inGroup = n - HeaderGroup->GlobalIndex - (HeaderGroup->GlobalIndex < n ? 1 : 0);
        if (OnMoveLineDrag)
            OnMoveLineDrag(Sender(), l, HeaderGroup, GlobalIndexToLineIndex(n), inGroup, n,
                           DragAccepted);
    }
}

// Advances the gesture held in Mode, or handles hovering when Mode is 0. A move to the same point
// is ignored; as MouseDown stores its point, a repeated move message without real motion cannot
// turn a press into a drag.
void TKivLineContainer3::MouseMove(TShiftState Shift, int X, int Y) {
    if (UpdateCount > 0 || InMouseDown || (X == LastMouseX && Y == LastMouseY)) {
        TspSkinCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    LastMouseX = X;
    LastMouseY = Y;
    bool changed = false;
    switch (Mode) {
    case 5:
        ChangeSize(X, Y);
        changed = true;
        if (OnScrollBarUpdate)
            OnScrollBarUpdate();
        break;
    case 1: {
        TKivBaseLine3* item = Item(TargetIndex);
        bool accept = true;
        if (TKivLineGroup3* g = AsGroup(item)) {
            if (g->Enabled && OnStartGroupDrag)
                OnStartGroupDrag(Sender(), g, accept);
        } else if (TKivLine3* l = AsLine(item); l && l->Enabled && OnStartLineDrag) {
            OnStartLineDrag(Sender(), l, accept);
        }
        // Permission is asked once, on the first real move. 1000 is the running drag, while 8
        // matches no case here and so idles until MouseUp resets it.
        Mode = accept && item && item->Enabled ? 1000 : 8;
        break;
    }
    case 1000:
        changed = TrackTarget(X, Y);
        // Brings a target past the end back to the last item, since SelectGroupHeader needs a real
        // item to find a group.
        TargetIndex = std::min(TargetIndex, ItemCount() - 1);
        SetOwnerCursor(kivcursor::CloseHand, true);
        // Checked even when the target index did not change, because the group also depends on
        // where the pointer stands on a header.
        if (!AsGroup(PressedItem))
            changed |= SelectGroupHeader(TargetIndex, X, Y);
        if (changed)
            RaiseMoveDragEvent();
        break;
    case 4:
        if (DragSelection) {
            bool accept = true;
            if (OnStartSelDrag)
                OnStartSelDrag(Sender(), AsLine(Item(TargetIndex)), DragSelection, accept);
            if (accept) {
                SetOwnerCursor(kivcursor::CloseHand, true);
                const double p = Query(6, X - Param->HeadWidth);
                // Remembers how far the pointer is from both ends, so the selection does not jump
                // to it. Grabbing 10 to 14 at 12 gives offsets 2 and -2; with the pointer at 20,
                // SendOnMoveSelection gets 18 to 22.
                GrabOffsetStart = p - DragSelection->StartPos;
                GrabOffsetEnd = p - DragSelection->EndPos;
                LastDragX = X;
                Mode = 1001;
            } else {
                Mode = 8;
            }
        }
        break;
    case 1001:
        changed = TrackTarget(X, Y) || X != LastDragX;
        // Stored before SendOnMoveSelection, which computes the new position from LastDragX and
        // not from an argument.
        LastDragX = X;
        TargetIndex = std::min(TargetIndex, ItemCount() - 1);
        // Over a group header nothing is sent, so the positions found over the last line stay in
        // force.
        if (changed && AsLine(Item(TargetIndex))) {
            DragAccepted = true;
            SendOnMoveSelection();
        }
        break;
    case 6:
        SetLineHeadWidth(X);
        break;
    case 2:
        if (TKivLine3* l = AsLine(PressedItem))
            l->MouseMove(Shift, X, Y, OnTryChangeCursor, HoverAccepted);
        break;
    default:
        break;
    }
    if (changed)
        DrawLine();
    if (Mode == 0) {
        // Starts each hover as allowed; the cursor handlers below and the line's own MouseMove may
        // withdraw it, and the next MouseDown reads the result.
        HoverAccepted = true;
        if (Items().empty())
            SetCursor(crDefault);
        TKivDrawItem3* hovered = nullptr;
        int c = 1;
        for (int i = 0; i < ItemCount(); ++i) {
            TKivBaseLine3* item = Items()[i];
            // Lines of a closed group are skipped, as they are drawn behind its header.
            if (!item->IsVisible() || (AsLine(item) && !item->Expanded))
                continue;
            c = HitTest(X, Y, i);
            if (c == 1)
                continue;
            hovered = item;
            if (c == 8) {
                if (OnTryChangeCursor)
                    OnTryChangeCursor(Sender(), item, 0, HoverAccepted);
                if (HoverAccepted)
                    SetOwnerCursor(kivcursor::MoveH, true);
            } else if (c == 7) {
                if (OnTryChangeCursor)
                    OnTryChangeCursor(Sender(), item, AsGroup(item) ? 2 : 1, HoverAccepted);
                if (HoverAccepted)
                    SetOwnerCursor(kivcursor::MoveV, true);
            } else if (c == 3) {
                TKivLine3* l = AsLine(item);
                const int s = l->MouseMove(Shift, X, Y, OnTryChangeCursor, HoverAccepted);
                TKivSelection3* sel = l->GetSelection(s);
                // A selection under the pointer takes precedence over its line, both for the hint
                // and for OnMouseMoveItem.
                hovered = sel ? static_cast<TKivDrawItem3*>(sel) : l;
            } else {
                SetOwnerCursor(crDefault, false);
            }
            break;
        }
        if (c == 0 || c == 1)
            SetOwnerCursor(crDefault, false);
        // The hint restarts only when the hovered object changes, so moving about within one item
        // neither hides nor delays it.
        if (hovered != HintItem) {
            HintItem = hovered;
            Application->CancelHint();
            if (hovered && hovered->Enabled && hovered->ShowHint && !hovered->Hint.empty()) {
                SetHint(hovered->Hint);
                if (Timer) {
                    Timer->SetInterval(
                        static_cast<unsigned>(std::max(Application->HintPause(), 1)));
                    Timer->OnTimer = [this](TObject*) {
                        // One shot: the timer stops itself before the hint opens, and the hint
                        // appears where the pointer is now, not where it was when the wait began.
                        Timer->SetEnabled(false);
                        Application->ActivateHint(ClientToScreen(TPoint(LastMouseX, LastMouseY)));
                    };
                    Timer->SetEnabled(true);
                }
            } else {
                SetHint("");
            }
        }
        if (hovered && !hovered->Enabled)
            SetOwnerCursor(crDefault, false);
        if (OnMouseMoveItem)
            OnMouseMoveItem(Sender(), Shift, X + Left(), Y + Top(), hovered);
    }
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

// Resizes the pressed item so that its bottom follows the pointer, then shifts everything below
// it. With an item at 40 to 70 and Y at 100, the height becomes 60 and the items below are given a
// shift of 30.
void TKivLineContainer3::ChangeSize(int X, int Y) {
    (void)X;
    TKivBaseLine3* item = PressedItem;
    if (!item)
        return;
    const int minimum = AsGroup(item) ? Param->GroupHeight : Param->LineHeight;
    int h = std::max(Y - item->DrawRect.top, minimum);
    LineResized = true;
    if (OnLineResizeing) {
        OnLineResizeing(Sender(), item, h);
        // The handler may have lowered the height, so the minimum is applied again.
        h = std::max(h, minimum);
    }
    // A copy of the old rectangle: the shift below needs the old bottom after SetDrawRect has
    // replaced it.
    const TRect r = item->DrawRect;
    item->SetDrawRect(TRect(r.left, r.top, r.right, r.top + h), true);
    SetFixedHeight();
    ChangePosY(item->GlobalIndex + 1, ItemCount() - 1, false, r.top + h - r.bottom);
    RedrawLines(true);
}

// Finishes the gesture and returns the container to Mode 0. Dropping happens before the cleanup,
// since MoveElement and DropSelection still read HeaderGroup, DragSelection and the move
// positions.
void TKivLineContainer3::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (UpdateCount > 0)
        return;
    // No real point matches this, so the next move is processed even if the pointer has not left
    // the release point.
    LastMouseX = LastMouseY = -1;
    if (Timer)
        Timer->SetEnabled(false);
    const int m = Mode;
    SetMouseCapture(false);
    if (m == 1000 && DragAccepted) {
        // Only the highlight goes here. HeaderGroup itself must survive until MoveElement has read
        // it as the destination group.
        if (HeaderGroup)
            HeaderGroup->SelectHeader(false);
        MoveElement();
        HeaderGroup = nullptr;
        SetOwnerCursor(crDefault, false);
    } else if (DragSelection && m == 1001) {
        TKivLine3* pressed = AsLine(PressedItem);
        if (DragAccepted) {
            if (pressed)
                pressed->MouseUp(Button, Shift, X, Y);
            DropSelection();
        } else if (pressed) {
            // A refused drag skips the line's own MouseUp, so its press state is cleared by hand.
            pressed->ActiveSelectionIndex = -1;
            pressed->MouseMode = 0;
        }
        SetOwnerCursor(crDefault, false);
    } else if ((m == 4 || m == 2) && PressedItem) {
        PressedItem->MouseUp(Button, Shift, X, Y);
    }
    if (OnMouseUpItem)
        OnMouseUpItem(Sender(), Button, Shift, X + Left(), Y + Top(), GetObjectByCoordinate(X, Y));
    // OnLineResizeing fires during the drag; this event comes once, at the end, with the final
    // height.
    if (LineResized) {
        if (OnLineResize && PressedItem)
            OnLineResize(Sender(), PressedItem, PressedItem->Height);
        LineResized = false;
    }
    DragSelection = nullptr;
    if (HeaderGroup) {
        HeaderGroup->SelectHeader(false);
        HeaderGroup = nullptr;
    }
    Mode = 0;
    if (Markers)
        Markers->Clear();
    Param->MoveStartPos = Param->MoveEndPos = -1;
    DrawLine();
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

// Scrolls while a drag is held beyond the visible rows. The pointer may be at rest, so the last
// stored position is used and the target is looked up again after the rows have moved under it.
void TKivLineContainer3::OnScrollTimer() {
    if (!VertScrollBar)
        return;
    const int F = LastFixedBottom();
    const int X = LastMouseX, Y = LastMouseY;
    bool changed = false;
    if (Y < F) {
        const bool selFromScrolled = DragSelection && DragSelection->Line() &&
                                     DragSelection->Line()->GlobalIndex >= FixedLineCount;
        // Scrolling up is only for things dragged from the scrolling rows. An item from the fixed
        // rows may simply be moving among them.
        if (selFromScrolled || (PressedItem && PressedItem->GlobalIndex >= FixedLineCount)) {
            VertScrollBar->SetPosition(VertScrollBar->Position() - VertScrollBar->SmallChange);
            changed = TrackTarget(X, Y);
        }
    } else if (Y > ClientHeight()) {
        VertScrollBar->SetPosition(VertScrollBar->Position() + VertScrollBar->SmallChange);
        changed = TrackTarget(X, Y);
    }
    if (!changed)
        return;
    DragAccepted = true;
    if (Mode == 1000) {
        RaiseMoveDragEvent();
    } else if (Mode == 1001) {
        if (TKivLine3* l = AsLine(Item(std::min(TargetIndex, ItemCount() - 1)))) {
            if (l->Enabled)
                SendOnMoveSelection();
            else
                DragAccepted = false;
        }
        Invalidate();
    }
}

// Scrolls ten units per wheel notch of 120: a delta of 240 lowers the position by 20, and -120
// raises it by 10. The bar moves whatever the inherited handler answered.
bool TKivLineContainer3::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    const bool handled = TspSkinCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    if (VertScrollBar && VertScrollBar->Visible())
        VertScrollBar->SetPosition(VertScrollBar->Position() - (WheelDelta / 120) * 10);
    return handled;
}

void TKivLineContainer3::WMContextMenu(TMessage& m) {
    if (m.Result != 0)
        return;
    // The cast to a signed 16-bit value keeps negative coordinates, which occur on monitors left
    // of or above the primary one.
    const int sx = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(m.LParam)));
    const int sy = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(m.LParam)));
    // A menu asked for from the keyboard has no point; the test comes before Top is added,
    // which would otherwise turn (-1, -1) into an ordinary point.
    TPoint p(-1, -1);
    if (sx != -1 || sy != -1)
        p = ScreenToClient(TPoint(sx, sy + Top()));
    if (OnContextPopupTL)
        OnContextPopupTL(this, p);
}

// Called for key-down messages, despite its name. The handler sees the key first, and a nonzero
// Result keeps it from the inherited processing.
void TKivLineContainer3::WMChar(TMessage& m) {
    if (OnWMChar)
        OnWMChar(Sender(), m);
    if (m.Result != 0) {
        m.WParam = 0; // eaten: the control's own key handling does not see it
        return;
    }
    TspSkinCustomControl::Dispatch(&m);
}

void TKivLineContainer3::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_CONTEXTMENU:
        WMContextMenu(m);
        return;
    // The class library delivers key presses as WM_KEYDOWN; CN_KEYDOWN may still be sent.
    case CN_KEYDOWN:
    case WM_KEYDOWN:
        WMChar(m);
        return;
    case WM_ERASEBKGND:
        // Tells Windows the background is done, which avoids the flicker of an erase before
        // painting.
        m.Result = 1;
        return;
    case CM_MOUSELEAVE:
        return;
    case CM_HINTSHOW:
        // A hint window may draw the item whose hint shows.
        if (auto* info = reinterpret_cast<THintInfo*>(m.LParam)) {
            // The hint is attributed to the Sender when that is a control, so the outer component
            // appears as its owner.
            if (auto* control = dynamic_cast<TControl*>(Sender()))
                info->HintControl = control;
            info->HintData = HintItem;
        }
        TspSkinCustomControl::Dispatch(Message);
        return;
    case WM_LBUTTONDBLCLK: {
        if (UpdateCount > 0)
            return;
        const TPoint pt(static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(m.LParam))),
                        static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(m.LParam))));
        for (int i = 0; i < ItemCount(); ++i) {
            TKivBaseLine3* item = Items()[i];
            if (!item->IsVisible())
                continue;
            const int c = HitTest(pt.x, pt.y, i);
            if (c == 0 || c == 1)
                continue;
            if (c == 3) {
                // A double click in the body belongs to the line, and Param->OnDblClick is not
                // raised from here.
                AsLine(item)->DblClick(pt);
                return;
            }
            if (c == 5) {
                Mode = 0; // the press already opened or closed the group
                return;
            }
            item->SetSelected(true);
            // Ends any gesture before the handler runs, so a dialog opened there does not leave a
            // drag pending.
            Mode = 0;
            if (Param->OnDblClick)
                Param->OnDblClick(Sender(), item, c == 2 ? 1 : 0);
            return;
        }
        return;
    }
    default:
        TspSkinCustomControl::Dispatch(Message);
    }
}

void TKivLineContainer3::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop)
        OnDragDrop(this, Source, X + Left(), Y + Top());
}

void TKivLineContainer3::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without a handler nothing can be dropped; with one, acceptance is the starting value that
    // the handler receives.
    Accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, Source, X + Left(), Y + Top(), State, Accept);
}

void TKivLineContainer3::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag)
        OnEndDrag(this, Target, X + Left(), Y + Top());
}

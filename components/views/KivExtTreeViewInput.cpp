// Mouse, keyboard, editing, hints and dragging of the tree view.
#include <algorithm>
#include <cstdlib>

#include "components/views/KivExtTreeView.h"
#include "platform/vcl/Forms.h"

namespace {

// The cast to SHORT keeps the sign of the packed word: 0xFFF6 comes out as -10, not 65526. Points
// left of or above the origin, as on a second monitor, depend on this.
int LParamX(LPARAM l) {
    return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(l)));
}
int LParamY(LPARAM l) {
    return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(l)));
}

// The right and bottom edges lie outside, so a box 11 wide at left 20 covers x 20 to 30. An empty
// rectangle matches no point.
bool InRect(const TRect& r, int x, int y) {
    return !r.IsEmpty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Clears a flag when the scope ends, however it ends.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

} // namespace

// Turns a client x into the unscrolled coordinate in which section widths and item offsets are
// measured: with the bar at 40, client x 10 becomes 50. A hidden bar counts as 0, whatever
// position it still holds.
int TKivExtTreeView::ContentX(int x) const {
    return x + (hScroll_->Visible() ? hScroll_->Position() : 0);
}

// One timer serves three jobs, so starting one replaces the job that was pending. The timer is
// stopped first and started last, so no tick can meet a new interval with the old timerEvent_.
void TKivExtTreeView::SetTimerEvent(TTimerEvents event) {
    timer_->SetEnabled(false);
    switch (event) {
    case teDragScroll:
        timer_->SetInterval(100);
        break;
    case teShowHint:
        timer_->SetInterval(static_cast<unsigned>(std::max(1, Application->HintPause())));
        break;
    case teHideHint:
        timer_->SetInterval(static_cast<unsigned>(std::max(1, Application->HintHidePause())));
        break;
    }
    timerEvent_ = event;
    timer_->SetEnabled(true);
}

void TKivExtTreeView::OnTimerTick(TObject*) {
    switch (timerEvent_) {
    case teDragScroll: {
        // The pointer is read afresh on each tick, because it may rest outside the control without
        // causing any mouse moves while the scrolling has to go on.
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        const TPoint p = ScreenToClient(TPoint(cursor.x, cursor.y));
        // The step grows with the distance from the edge: 25 pixels above gives -2 - 3 = -5, 25
        // pixels below gives 5. Inside the control nothing scrolls, but the timer keeps running.
        if (p.y < 0)
            ScrollVertBy(p.y / 10 - 3);
        else if (p.y > Height())
            ScrollVertBy((p.y - Height()) / 10 + 3);
        break;
    }
    case teHideHint:
        hintWindow_->SetVisible(false);
        timer_->SetEnabled(false);
        break;
    case teShowHint:
        ShowHintNow();
        break;
    }
}

// Places the hint over the row, centred on its height: with itemHeight_ 18 and a hint 14 high it
// starts 1 pixel below hintPos_. The timer is then reused for the hide job, which is why the show
// branch of OnTimerTick need not stop it.
void TKivExtTreeView::ShowHintNow() {
    const TPoint screen = ClientToScreen(hintPos_);
    TRect r = hintWindow_->CalcHintRect(std::max(1, Screen->Width() - 50 - screen.x), hintText_);
    const int h = r.Height();
    r = TRect(screen.x, screen.y + (itemHeight_ - h) / 2 - 1, screen.x + r.Width(),
              screen.y + (itemHeight_ - h) / 2 - 1 + h);
    hintWindow_->ActivateHint(r, hintText_);
    SetTimerEvent(teHideHint);
}

void TKivExtTreeView::ScrollVertBy(int delta) {
    if (vScroll_->Visible())
        vScroll_->SetPosition(vScroll_->Position() + delta);
}

// The target is held as an absolute index, with -1 for none. DragOver calls this on each move, so
// the repaint is limited to real changes.
void TKivExtTreeView::SetDropTarget(TKivExtTreeViewNode* node) {
    const int index = node ? node->GetAbsoluteIndex() : -1;
    if (index != dropTarget_) {
        dropTarget_ = index;
        Invalidate();
    }
}

// ---- selection helpers ----

void TKivExtTreeView::SelectOnly(TKivExtTreeViewNode* node) {
    // The loop covers the nodes in collapsed branches too, so no hidden selection survives. The
    // given node must not be null; it is skipped here so that it isn't switched off and on again.
    for (int i = 0; i < nodes_->GetItemsCount(); ++i) {
        TKivExtTreeViewNode* n = nodes_->GetItem(i);
        if (n != node)
            n->SetSelected(false);
    }
    node->SetSelected(true);
}

// Has to run before the node is collapsed, while its descendants still count as visible; MouseDown
// calls it in that order. The walk stops at the last descendant, as it would otherwise clear the
// siblings that follow.
void TKivExtTreeView::DeselectVisibleDescendants(TKivExtTreeViewNode* node) {
    const TKivExtTreeViewNode* last = node->LastVisibleDescendant();
    if (last == node)
        return;
    for (auto* n = node->GetNextVisible(); n; n = n->GetNextVisible()) {
        n->SetSelected(false);
        if (n == last)
            break;
    }
}

// Selects both ends and the visible rows between them. With rows A B C D, going from C to A, the
// search below C finds no A, so the second walk goes up through C, B and A.
void TKivExtTreeView::SelectRange(TKivExtTreeViewNode* from, TKivExtTreeViewNode* to) {
    for (int i = 0; i < nodes_->GetItemsCount(); ++i)
        nodes_->GetItem(i)->SetSelected(false);
    // Walk from the anchor towards the node, whichever side of it the node lies.
    bool down = false;
    for (auto* n = from; n; n = n->GetNextVisible())
        if (n == to) {
            down = true;
            break;
        }
    for (auto* n = from; n; n = down ? n->GetNextVisible() : n->GetPrevVisible()) {
        n->SetSelected(true);
        if (n == to)
            break;
    }
}

void TKivExtTreeView::ScrollRowIntoView(TKivExtTreeViewNode* node) {
    if (!vScroll_->Visible())
        return;
    // The position is relative to the top of the item area, so a negative value means the row
    // starts above it. In an area 100 high, a row 20 high at 90 scrolls by 10, just enough to show
    // it whole.
    const int top = GetItemPosition(node);
    if (top < 0)
        ScrollVertBy(top);
    else if (top + RowHeight(node) > GetClientHeight())
        ScrollVertBy(top + RowHeight(node) - GetClientHeight());
}

// ---- mouse ----

void TKivExtTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!Focused() && CanFocus())
        SetFocus();
    // A pending edit lasts for one press only; the test further down sets it again if this press
    // qualifies. A running edit is ended before the press can change the selection.
    editPending_ = false;
    if (edit_->Visible())
        EndEditing();
    const double now = Clock();
    const int x = ContentX(X);
    if (Y < hh()) {
        if (hotSection_ != -1 && !onDivider_) {
            pressedSection_ = hotSection_;
            Invalidate();
        }
        // Remembered for Click, which uses it to tell a header click from a click on a row; a
        // press on the rows resets it to -1.
        clickedSection_ = GetColumn(x);
        if (onDivider_) {
            int right = 0;
            // Picks the first section whose right edge, widened by DividerGrip, reaches x. A press
            // slightly right of a divider therefore still resizes the section on its left.
            for (int i = 0; i < GetSectionsCount(); ++i) {
                right += sections_[i].Width;
                if (right + DividerGrip >= x) {
                    trackedSection_ = i;
                    break;
                }
            }
            if (trackedSection_ != -1) {
                // MouseMove works out each new width from these two start values instead of adding
                // up small steps, so holding at the minimum width causes no drift.
                trackStartX_ = x;
                trackStartWidth_ = sections_[trackedSection_].Width;
                if (OnSectionTrack)
                    OnSectionTrack(this, trackedSection_, trackStartWidth_, tsTrackBegin);
            }
        }
        if (OnHeaderMouseDown)
            OnHeaderMouseDown(this, Button, Shift, X, Y);
        lastMouseDown_ = now;
        return;
    }
    clickedSection_ = -1;
    TKivExtTreeViewNode* node = GetItemAt(x, Y - hh());
    if (node && Button == mbLeft) {
        // Editing needs a plain press on the text of the node that was already selected, more than
        // 0.7 by Clock() after the previous press. The test must come before the selection code
        // below, or a first click would pass as a second one.
        if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && node->Selected() && !readOnly_ &&
            node == GetSelected() && x >= GetItemOffSet(node, 0) && x <= GetSectionWidth(0) &&
            now - lastMouseDown_ > 0.7)
            editPending_ = true;
        // The x is a content coordinate and the y a client one. MouseMove measures the drag
        // distance with the same mix.
        mouseDownPt_ = TPoint(x, Y);
        leftDownOnNode_ = true;
        // The check and expand rectangles are relative to the row's top, so y is brought into the
        // same terms. The check box is tested first, and a press on it neither expands nor
        // selects.
        const int ry = Y - hh() - GetItemPosition(node);
        if (showCheckBoxes_ && InRect(GetCheckRect(node), x, ry)) {
            ChangeCheckState(node);
        } else if ((node->GetHasChildren() && InRect(GetExpandRect(node), x, ry)) || AutoExpand) {
            if (node->Expanded())
                DeselectVisibleDescendants(node);
            node->SetExpanded(!node->Expanded());
            ChangeScrollSize();
        } else if (multiSelect_) {
            // Plain and Ctrl presses move the anchor, while a Shift press with an existing
            // selection leaves it. Repeated Shift presses thus span from the same row each time.
            if (!Shift.Contains(ssShift)) {
                if (Shift.Contains(ssCtrl))
                    node->SetSelected(!node->Selected());
                else
                    SelectOnly(node);
                anchor_ = node;
            } else if (!GetSelected()) {
                anchor_ = node;
                node->SetSelected(true);
            } else {
                SelectRange(anchor_ ? anchor_ : GetSelected(), node);
            }
        } else {
            const bool had = GetSelected() != nullptr;
            node->SetSelected(true);
            if (!had)
                ChangeScrollSize();
            ScrollRowIntoView(node);
        }
    }
    // A right press on a row that is already selected leaves a multiple selection as it is; only
    // an unselected row replaces it.
    if (node && Button == mbRight && !node->Selected())
        SelectOnly(node);
    if (node)
        Invalidate();
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y - hh());
    lastMouseDown_ = now;
}

void TKivExtTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // MouseMove holds this flag while it runs, so a release delivered from inside one of its
    // handlers is ignored here.
    if (inMouseMove_)
        return;
    mouseUpPt_ = TPoint(ContentX(X), Y);
    leftDownOnNode_ = false;
    if (dragging_) {
        bool accept = false;
        // This last query decides the outcome: DragDrop follows only if it was accepted, while
        // DoEndDrag follows in both cases, with a null target after a refusal. DragOver can start
        // the scroll timer, so DoEndDrag, which stops it, has to come later.
        DragOver(this, X, Y, dsDragLeave, accept);
        dragging_ = false;
        if (accept)
            DragDrop(this, X, Y);
        DoEndDrag(accept ? this : nullptr, X, Y);
        SetCursor(savedCursor_ == -1 ? crDefault : savedCursor_);
    }
    if (Y < hh() && OnHeaderMouseUp)
        OnHeaderMouseUp(this, Button, Shift, X, Y);
    // The edit opens on release, not on press, so that a press followed by movement can still
    // become a drag, which clears editPending_.
    if (editPending_ && GetSelected()) {
        editPending_ = false;
        StartEditing(GetSelected());
    }
    if (trackedSection_ != -1) {
        ChangeScrollSize();
        // The index is copied and the field reset before the event, so the handler finds the
        // tracking already finished.
        const int t = trackedSection_;
        trackedSection_ = -1;
        if (OnSectionTrack)
            OnSectionTrack(this, t, sections_[t].Width, tsTrackEnd);
        Invalidate();
    }
    if (pressedSection_ != -1) {
        pressedSection_ = -1;
        Invalidate();
    }
    if (Y >= hh() && OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y - hh());
}

void TKivExtTreeView::Click() {
    // A divider drag must not count as a header click. The check on trackedSection_ relies on
    // Click running before MouseUp, which resets that field.
    if (clickedSection_ != -1) {
        if (trackedSection_ == -1 && OnSectionClick)
            OnSectionClick(this, clickedSection_);
        clickedSection_ = -1;
        return;
    }
    TspSkinCustomControl::Click();
}

// Acts only when the pointer enters or leaves a divider. Saving on each move would overwrite
// savedCursor_ with the split cursor itself; -1 means nothing is saved.
void TKivExtTreeView::ApplyCursor(bool wasOnDivider) {
    if (onDivider_ == wasOnDivider)
        return;
    if (onDivider_) {
        savedCursor_ = Cursor();
        SetCursor(crHSplit);
    } else {
        SetCursor(savedCursor_ == -1 ? crDefault : savedCursor_);
        savedCursor_ = -1;
    }
    Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()), HTCLIENT);
}

void TKivExtTreeView::UpdateHint(TShiftState, int x, int Y, TKivExtTreeViewNode* node) {
    const int col = GetColumn(x);
    const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
    std::string text;
    int start = 0;
    if (col == 0) {
        const int tl = GetItemOffSet(node, 0);
        const int sec0 = GetSectionWidth(0);
        // A hint is offered only for text that is cut off. With the text at 30, a section 100 wide
        // and a text width of 70, the text would end at 100, beyond the usable 98, so it
        // qualifies.
        if (x >= tl && x <= sec0 && tl + TextWidthOf(node, node->Text()) > sec0 - 2) {
            text = node->Text();
            start = tl;
        }
    } else if (col > 0 && node->SubItems()->Count() >= col) {
        // Section 0 is the node's own text, so section n shows sub item n - 1, and a node may have
        // fewer sub items than there are sections.
        int left = 0;
        for (int i = 0; i < col; ++i)
            left += sections_[i].Width;
        const int right = left + sections_[col].Width;
        const TKivExtTreeSubItem* si = node->SubItems()->GetSubItem(col - 1);
        const int img = node->Selected() ? si->SelectedIndex() : si->ImageIndex();
        // Assumes the left-aligned start that DrawItem uses. That holds for the other alignments
        // as well, since DrawItem falls back to it when the content doesn't fit.
        int s = left + Gap + 1;
        if (images_ && img >= 0)
            s += images_->Width() + Gap;
        if (x >= s && x <= right && s + TextWidthOf(node, si->Text()) > right - 2) {
            text = si->Text();
            start = s;
        }
    }
    const TPoint pos(start - 5 - hpos, hh() + GetItemPosition(node) + 1);
    // Entering another cell arms the hint, and scheduling one disarms it, so further moves in the
    // same cell don't restart the delay. Over a cell without cut-off text it stays armed, and the
    // hint can still come once the pointer reaches such text.
    if (col != hintColumn_ || node != hintNode_)
        hintArmed_ = true;
    if (hintArmed_) {
        hintWindow_->SetVisible(false);
        if (timer_->Enabled() && timerEvent_ != teDragScroll)
            timer_->SetEnabled(false);
        if (!text.empty()) {
            hintText_ = text;
            hintPos_ = pos;
            SetTimerEvent(teShowHint);
            hintArmed_ = false;
        }
    }
    hintColumn_ = col;
    hintNode_ = node;
    if (hotNode_ != node->GetAbsoluteIndex()) {
        hotNode_ = node->GetAbsoluteIndex();
        Invalidate();
    }
}

void TKivExtTreeView::MouseMove(TShiftState Shift, int X, int Y) {
    FlagScope scope(inMouseMove_);
    const bool wasOnDivider = onDivider_;
    onDivider_ = false;
    const int oldHot = hotSection_;
    // During a divider drag the hot section stays frozen, even if the pointer crosses into a
    // neighbour.
    if (trackedSection_ == -1)
        hotSection_ = -1;
    const int x = ContentX(X);
    if (trackedSection_ != -1) {
        // With the drag begun at 100 on a section 80 wide, a pointer at 130 gives 110.
        // minSectionWidth_ is the floor however far left it goes.
        const int w = std::max(minSectionWidth_, x + trackStartWidth_ - trackStartX_);
        if (w != sections_[trackedSection_].Width) {
            SetSectionWidth(trackedSection_, w);
            const int hpos = hScroll_->Visible() ? hScroll_->Position() : 0;
            // When the view is scrolled so far that the sections no longer reach past the right
            // edge, the new scroll range waits for MouseUp.
            if (!hScroll_->Visible() || Width() < GetSectionsWidth() - hpos || hpos == 0)
                ChangeScrollSize();
            if (OnSectionTrack)
                OnSectionTrack(this, trackedSection_, w, tsTrackMove);
            Invalidate();
        }
        onDivider_ = true;
    } else if (Y < hh()) {
        hotSection_ = GetColumn(x);
        if (hotSection_ >= 0) {
            int right = 0;
            for (int i = 0; i <= hotSection_; ++i)
                right += sections_[i].Width;
            const int left = right - sections_[hotSection_].Width;
            const bool nearRight = std::abs(x - right) <= DividerGrip;
            // The first section has no divider on its left, so its left edge doesn't count.
            const bool nearLeft = std::abs(x - left) <= DividerGrip && hotSection_ > 0;
            onDivider_ = nearRight || nearLeft;
        }
        hotNode_ = -1;
        Invalidate();
        if (OnHeaderMouseMove)
            OnHeaderMouseMove(this, Shift, X, Y);
    } else if (TKivExtTreeViewNode* node = GetItemAt(x, Y - hh())) {
        UpdateHint(Shift, x, Y, node);
    } else {
        hintWindow_->SetVisible(false);
        if (hotNode_ != -1) {
            hotNode_ = -1;
            Invalidate();
        }
    }
    // Comes before the drag code, so that the drag cursor set below has the last word.
    ApplyCursor(wasOnDivider);
    if (hotSection_ != oldHot)
        Invalidate();
    if (dragging_) {
        bool accept = false;
        DragOver(this, X, Y, dsDragMove, accept);
        SetCursor(accept ? DragCursor : crNoDrop);
        return;
    }
    // More than 3 pixels on either axis starts the drag, so a slightly shaky click stays a click.
    if (leftDownOnNode_ && DragMode == dmAutomatic &&
        (std::abs(x - mouseDownPt_.x) > 3 || std::abs(Y - mouseDownPt_.y) > 3)) {
        dragging_ = true;
        editPending_ = false;
        savedCursor_ = Cursor();
        if (OnStartDrag)
            OnStartDrag(this);
        SetDropTarget(GetItemAt(x, Y - hh()));
        bool accept = false;
        DragOver(this, X, Y, dsDragEnter, accept);
        return;
    }
    if (Y >= hh() && OnMouseMove)
        OnMouseMove(this, Shift, X, Y - hh());
}

// X is a content coordinate. Only the rows now on screen are measured, so wider text further down
// may still be cut. The sections' widths are compared with the same edge test as for hovering, but
// with 2 more pixels of tolerance.
void TKivExtTreeView::AutoSizeSection(int X) {
    int section = 0, right = 0;
    for (int i = 0; i < GetSectionsCount(); ++i) {
        right += sections_[i].Width;
        if (std::abs(right - X) <= DividerGrip + 2) {
            section = i;
            break;
        }
    }
    int best = 0;
    const int ch = GetClientHeight();
    TKivExtTreeViewNode* n = GetFirstVisibleNode();
    for (int top = n ? GetItemPosition(n) : 0; n && top < ch;
         top += RowHeight(n), n = n->GetNextVisible()) {
        int w = 0;
        if (section == 0) {
            w = GetItemOffSet(n, 0) + Gap + TextWidthOf(n, n->Text());
        } else if (n->SubItems()->Count() >= section) {
            const TKivExtTreeSubItem* si = n->SubItems()->GetSubItem(section - 1);
            const int img = n->Selected() ? si->SelectedIndex() : si->ImageIndex();
            w = TextWidthOf(n, si->Text()) + 2 * Gap;
            if (images_ && img >= 0)
                w += images_->Width() + Gap;
        }
        best = std::max(best, w);
    }
    sections_[section].Width = std::max(best, minSectionWidth_);
    ChangeScrollSize();
    Invalidate();
    // The divider has moved away from the pointer, so a move to the corner recomputes the hot
    // section, the divider flag and the cursor.
    MouseMove(TShiftState(), 0, 0);
}

void TKivExtTreeView::DblClickMsg(TMessage& m) {
    const int x = ContentX(LParamX(m.LParam));
    if (hotSection_ != -1 && OnSectionDblClick)
        OnSectionDblClick(this, hotSection_);
    if (onDivider_ && hotSection_ != -1)
        AutoSizeSection(x);
    // mouseUpPt_ comes from the last release and already holds a content x, so it must not go
    // through ContentX again. Only a double click on the text itself toggles the node.
    if (TKivExtTreeViewNode* node = GetItemAt(mouseUpPt_.x, mouseUpPt_.y - hh())) {
        const int tl = GetItemOffSet(node, 0);
        if (mouseUpPt_.x >= tl && mouseUpPt_.x <= tl + TextWidthOf(node, node->Text()))
            node->SetExpanded(!node->Expanded());
    }
}

bool TKivExtTreeView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // No scrolling while the edit is open, since its row would move away beneath it. Only the sign
    // of WheelDelta counts: each call moves three rows, whether it is 120 or 240.
    if (vScroll_->Visible() && !edit_->Visible()) {
        const int step = 3 * itemHeight_;
        ScrollVertBy(WheelDelta < 1 ? step : -step);
    }
    return TspSkinCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TKivExtTreeView::MouseLeaveMsg() {
    hotSection_ = -1;
    hotNode_ = -1;
    leftDownOnNode_ = false;
    // Forgetting the hint cell makes re-entry arm the hint again, even in the same cell. Clearing
    // leftDownOnNode_ above keeps a later move from starting a drag out of an old press.
    hintColumn_ = -1;
    hintNode_ = nullptr;
    hintWindow_->SetVisible(false);
    // A drag keeps scrolling while the pointer is outside; only a hint job ends here.
    if (!dragging_)
        timer_->SetEnabled(false);
    Invalidate();
}

// ---- keyboard ----

void TKivExtTreeView::KeyDownMsg(TMessage& m) {
    if (OnWMChar)
        OnWMChar(this, m);
    const WORD key = static_cast<WORD>(m.WParam);
    const TShiftState shift = KeyboardShiftState();
    std::vector<TKivExtTreeViewNode*> sel;
    GetSelections(sel);
    switch (key) {
    case VK_SPACE:
        if (showCheckBoxes_ && !sel.empty()) {
            // The first selected node decides for all, so a mixed selection becomes uniform. A
            // grayed first node counts as not checked and turns the whole selection to checked.
            const TKivCheckState s = sel.front()->Checked() == ckChecked ? ckUnchecked : ckChecked;
            for (auto* n : sel)
                n->SetChecked(s);
        }
        break;
    case VK_LEFT:
        for (auto* n : sel)
            n->Collapse(false);
        break;
    case VK_RIGHT:
        for (auto* n : sel)
            n->Expand(false);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!nodes_->GetFirstNode())
            break;
        const bool down = key == VK_DOWN;
        if (shift.Contains(ssCtrl)) {
            if (vScroll_->Visible())
                ScrollVertBy(down ? itemHeight_ : -itemHeight_);
            break;
        }
        TKivExtTreeViewNode* reached = nullptr;
        if (shift.Contains(ssShift) && multiSelect_ && !sel.empty()) {
            TKivExtTreeViewNode* a = anchor_ ? anchor_ : sel.front();
            TKivExtTreeViewNode* above = a->GetPrevVisible();
            TKivExtTreeViewNode* below = a->GetNextVisible();
            // Finds which side of the anchor the selected run lies on. With the anchor at row 5
            // and rows 5 to 7 selected, Down adds row 8, while Up sees row 6 selected and takes
            // row 7 away again.
            const bool rangeDown =
                (down && !(above && above->Selected())) || (!down && below && below->Selected());
            TKivExtTreeViewNode* last = a;
            TKivExtTreeViewNode* n = a;
            while (n && n->Selected()) {
                last = n;
                n = rangeDown ? n->GetNextVisible() : n->GetPrevVisible();
            }
            if (down == rangeDown) {
                if (n)
                    n->SetSelected(true);
                reached = n ? n : last;
            } else {
                last->SetSelected(false);
                reached = last;
            }
        } else if (!sel.empty()) {
            TKivExtTreeViewNode* from = anchor_ ? anchor_ : sel.front();
            // The anchor may have vanished into a collapsed branch, from where stepping to a
            // neighbour makes no sense, so the first selected node takes over.
            if (!from->GetVisible())
                from = sel.front();
            TKivExtTreeViewNode* to = down ? from->GetNextVisible() : from->GetPrevVisible();
            if (!to)
                to = from;
            SelectOnly(to);
            if (multiSelect_)
                anchor_ = to;
            reached = to;
        } else {
            reached = nodes_->GetFirstNode();
            reached->SetSelected(true);
        }
        if (reached && vScroll_->Visible()) {
            const int top = GetItemPosition(reached);
            const int rh = RowHeight(reached);
            // b is the lower edge to bring into view. For a row that was just deselected it lies
            // further along in the direction of travel, so the rows still ahead come into sight:
            // three rows down, or one up.
            const int b = top + (reached->Selected() ? rh : down ? 3 * itemHeight_ : -itemHeight_);
            if (b > GetClientHeight())
                ScrollVertBy(b - GetClientHeight());
            else if (b - rh < 0)
                ScrollVertBy(b - rh);
        }
        Invalidate();
        break;
    }
    case 'A':
        if (shift.Contains(ssCtrl) && multiSelect_) {
            for (int i = 0; i < nodes_->GetItemsCount(); ++i)
                nodes_->GetItem(i)->SetSelected(true);
            Invalidate();
            break;
        }
        TspSkinCustomControl::Dispatch(&m);
        return;
    case VK_F2:
        if (!readOnly_ && GetSelected())
            StartEditing(GetSelected());
        break;
    default:
        TspSkinCustomControl::Dispatch(&m);
        return;
    }
}

// ---- editing ----

void TKivExtTreeView::EditKeyPress(TObject*, char16_t& Key) {
    // Enter (13) keeps the text and Escape (27) drops it. Key is zeroed in both cases, so the edit
    // doesn't process the character itself.
    if (Key == 13) {
        if (edit_->Visible())
            EndEditing();
        Key = 0;
    } else if (Key == 27) {
        if (edit_->Visible()) {
            CancelEditing();
            if (CanFocus())
                SetFocus();
        }
        Key = 0;
    }
}

void TKivExtTreeView::EditExit(TObject*) {
    // Leaving the edit keeps what was typed.
    CommitEdit();
    edit_->SetVisible(false);
}

void TKivExtTreeView::EditWndProc(TMessage& Message) {
    // CM_CANCELMODE names the control that caused it; when that is the edit itself, as on a click
    // into its text, editing goes on. The visibility check avoids a second commit once the edit is
    // hidden.
    if (Message.Msg == WM_KILLFOCUS ||
        (Message.Msg == CM_CANCELMODE &&
         reinterpret_cast<TControl*>(Message.LParam) != static_cast<TControl*>(edit_)))
        if (edit_->Visible())
            EditExit(edit_);
    if (editOldProc_)
        editOldProc_(Message);
}

void TKivExtTreeView::ScrollMouseDown(TObject*, TMouseButton, TShiftState, int, int) {
    // Scrolling would shift the rows under the open edit, so the edit is committed and hidden
    // first.
    if (edit_->Visible())
        EditExit(edit_);
}

// ---- dragging ----

void TKivExtTreeView::DragOver(TObject* Source, int X, int Y, TKivDragState State, bool& Accept) {
    if (vScroll_->Visible()) {
        // A scroll job already running is left alone. Restarting it on every move would begin the
        // 100 ms wait anew, and a steadily moving pointer would never let it tick.
        if (!timer_->Enabled() || timerEvent_ != teDragScroll)
            SetTimerEvent(teDragScroll);
    } else {
        timer_->SetEnabled(false);
    }
    if (OnDragOver && Y > hh()) {
        SetDropTarget(GetItemAt(ContentX(X), Y - hh()));
        dragSource_ = Source;
        OnDragOver(this, Source, X, Y, State, nodes_->GetItem(dropTarget_), Accept);
    } else {
        Accept = false;
    }
}

void TKivExtTreeView::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop && Y > hh())
        OnDragDrop(this, Source, X, Y, GetItemAt(ContentX(X), Y - hh()));
}

void TKivExtTreeView::DoEndDrag(TObject* Target, int X, int Y) {
    // The highlight, the timer and the source are cleared before the event, so the handler sees
    // the control with the drag already over.
    SetDropTarget(nullptr);
    timer_->SetEnabled(false);
    dragSource_ = nullptr;
    if (OnEndDrag && Y > hh())
        OnEndDrag(this, Target, X, Y, GetItemAt(ContentX(X), Y - hh()));
}

// ---- messages ----

void TKivExtTreeView::Dispatch(void* Message) {
    TMessage& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_KEYDOWN:
        KeyDownMsg(m);
        return;
    case WM_LBUTTONDBLCLK:
        DblClickMsg(m);
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased, because DrawItems fills the whole surface itself; a
        // separate erase would only flicker.
        m.Result = 1;
        return;
    case WM_CONTEXTMENU: {
        // This message carries screen coordinates, unlike the mouse messages, hence the
        // conversion. Over the header it is marked as handled and no menu appears.
        const TPoint p = ScreenToClient(TPoint(LParamX(m.LParam), LParamY(m.LParam)));
        if (p.y < hh()) {
            m.Result = 1;
            return;
        }
        break;
    }
    case CM_MOUSELEAVE:
        TspSkinCustomControl::Dispatch(Message);
        MouseLeaveMsg();
        return;
    case CM_ENABLEDCHANGED:
        TspSkinCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default:
        break;
    }
    TspSkinCustomControl::Dispatch(Message);
}

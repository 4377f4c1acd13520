/*
 * Routes the host's mouse calls to sub-controls and keeps the hover, press and capture state that
 * controls query when they draw. One layout can serve many items, so the host says which layout
 * lies at a point and in which rectangle, and the state queries go by rectangle, not by control.
 * TargetAt stores the host's answer as the active layout and rectangle, and the mouse handlers
 * clear it through EndCall when they finish.
 */
#include "itemview/UcpScLayouts.h"

#include "itemview/UcpUtils.h"

namespace {

bool NonNegative(const TPoint& P) {
    return P.x >= 0 && P.y >= 0;
}

} // namespace

UcpScLayouts::UcpScLayouts(UcpSubControlsOwner* Host) : host_(Host) {}

UcpScLayouts::~UcpScLayouts() {
    Clear();
}

int UcpScLayouts::Add(UcpScLayout* Layout) {
    if (!Layout)
        return -1;
    Layout->SetOwner(this);
    Layout->UpdateSkinData();
    layouts_.emplace_back(Layout);
    return GetCount() - 1;
}

void UcpScLayouts::Insert(int Index, UcpScLayout* Layout) {
    if (!Layout || Index < 0 || Index > GetCount())
        return;
    Layout->SetOwner(this);
    Layout->UpdateSkinData();
    layouts_.emplace(layouts_.begin() + Index, Layout);
}

UcpScLayout* UcpScLayouts::Extract(int Index) {
    if (!InRange(Index))
        return nullptr;
    UcpScLayout* l = layouts_[Index].release();
    layouts_.erase(layouts_.begin() + Index);
    l->SetOwner(nullptr);
    l->UpdateSkinData();
    return l;
}

void UcpScLayouts::Delete(int Index) {
    if (!InRange(Index))
        return;
    std::unique_ptr<UcpScLayout> l = std::move(layouts_[Index]);
    layouts_.erase(layouts_.begin() + Index);
}

void UcpScLayouts::Clear() {
    while (!layouts_.empty())
        Delete(0);
}

void UcpScLayouts::Move(int CurIndex, int NewIndex) {
    if (!InRange(CurIndex) || !InRange(NewIndex) || CurIndex == NewIndex)
        return;
    std::unique_ptr<UcpScLayout> l = std::move(layouts_[CurIndex]);
    layouts_.erase(layouts_.begin() + CurIndex);
    layouts_.insert(layouts_.begin() + NewIndex, std::move(l));
}

UcpScLayout* UcpScLayouts::GetLayout(int Index) const {
    return InRange(Index) ? layouts_[Index].get() : nullptr;
}

int UcpScLayouts::GetCount() const {
    return static_cast<int>(layouts_.size());
}

// Where controls overlap, the one listed first in the layout wins.
UcpSubControl* UcpScLayouts::GetSubControlAt(int X, int Y, int LayoutIndex,
                                             const TRect& Outer) const {
    const TPoint p(X, Y);
    if (layouts_.empty() || !InRange(LayoutIndex) || Outer.Width() <= 0 || Outer.Height() <= 0 ||
        !UcpPointInRect(Outer, p))
        return nullptr;
    const UcpScLayout* layout = layouts_[LayoutIndex].get();
    for (int i = 0; i < layout->GetCount(); ++i) {
        UcpSubControl* c = layout->GetSubControl(i);
        if (UcpPointInRect(c->GetControlRect(Outer), p))
            return c;
    }
    return nullptr;
}

// Each call overwrites the active layout and rectangle, so the last call before a control is
// notified decides what that control reads from them.
UcpSubControl* UcpScLayouts::TargetAt(const TPoint& P) {
    activeRect_ = TRect(0, 0, 0, 0);
    activeLayout_ = host_ ? host_->ScGetActiveLayoutAt(P, activeRect_) : -1;
    if (!InRange(activeLayout_))
        return nullptr;
    return GetSubControlAt(P.x, P.y, activeLayout_, activeRect_);
}

void UcpScLayouts::EndCall() {
    activeLayout_ = -1;
    activeRect_ = TRect(0, 0, 0, 0);
}

void UcpScLayouts::SetDown(TMouseButton Button, bool Down, const TPoint& P) {
    if (Button == mbLeft) {
        leftDown_ = Down;
        leftDownPoint_ = P;
    } else if (Button == mbRight) {
        rightDown_ = Down;
        rightDownPoint_ = P;
    }
}

// While captured, presses go to the control at the capture point, whatever lies under the pointer;
// X and Y still give the real position.
void UcpScLayouts::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (layouts_.empty())
        return;
    // Set before the target is called, so a control that asks IsLeftDown in its MouseDown already
    // sees the press.
    SetDown(Button, true, TPoint(X, Y));
    if (host_) {
        const TPoint p = captured_ ? capturePoint_ : TPoint(X, Y);
        if (UcpSubControl* target = TargetAt(p)) {
            const bool captures = (Button == mbLeft && target->CaptureOnLeftButton) ||
                                  (Button == mbRight && target->CaptureOnRightButton);
            if (!captured_ && captures) {
                captured_ = true;
                captureButton_ = Button;
                capturePoint_ = TPoint(X, Y);
                host_->ScSetCapture();
            }
            target->MouseDown(Button, Shift, X, Y);
        }
    }
    // Down flags live only as long as a capture.
    if (!captured_)
        SetDown(Button, false, TPoint(0, 0));
    EndCall();
}

void UcpScLayouts::MouseMove(TShiftState Shift, int X, int Y) {
    if (layouts_.empty() || !host_)
        return;
    const TPoint np(X, Y);
    UcpSubControl* prev = nullptr;
    TRect prevRect(0, 0, 0, 0);
    if (NonNegative(mousePoint_)) {
        prev = TargetAt(mousePoint_);
        prevRect = activeRect_;
    }
    UcpSubControl* next = nullptr;
    TRect nextRect(0, 0, 0, 0);
    if (NonNegative(np)) {
        next = TargetAt(np);
        nextRect = activeRect_;
    }
    // Updated before MouseLeave and MouseEnter go out, so IsActive answers for the new position in
    // both.
    mousePoint_ = np;
    UcpSubControl* receiver = captured_ ? TargetAt(capturePoint_) : next;
    // Rectangles are compared as well as controls: moving from an item at 0..20 to one at 20..40
    // with the same layout can find the same control, yet it must leave one item and enter the
    // other. During a capture only the capturing control is told.
    if (!(prevRect == nextRect) || prev != next) {
        if (prev && (!captured_ || prev == receiver))
            prev->MouseLeave();
        if (next && (!captured_ || next == receiver))
            next->MouseEnter(X, Y);
    }
    if (receiver)
        receiver->MouseMove(Shift, X, Y);
    EndCall();
}

void UcpScLayouts::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (layouts_.empty())
        return;
    if (host_) {
        const TPoint p = captured_ ? capturePoint_ : TPoint(X, Y);
        // Before the capture ends, so the control still sees its press.
        if (UcpSubControl* target = TargetAt(p))
            target->MouseUp(Button, Shift, X, Y);
        // Only the button that began the capture ends it. During a left capture, a right press and
        // release go to the same control and the capture stays.
        if (captured_ && Button == captureButton_) {
            captured_ = false;
            captureButton_ = mbLeft;
            capturePoint_ = TPoint(-1, -1);
            host_->ScReleaseCapture();
        }
    }
    SetDown(Button, false, TPoint(0, 0));
    EndCall();
}

void UcpScLayouts::MouseDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (layouts_.empty() || !host_)
        return;
    UcpSubControl* target = TargetAt(TPoint(X, Y));
    // Windows sends the double click in place of the second press, so a control that does not
    // handle it gets that press as MouseDown.
    if (target && target->HandleDblClick)
        target->MouseDblClick(Button, Shift, X, Y);
    else
        MouseDown(Button, Shift, X, Y);
    EndCall();
}

void UcpScLayouts::MouseLeave() {
    if (layouts_.empty() || !host_)
        return;
    // Done while mousePoint_ still holds the last position, which is needed to find the control
    // being left.
    if (NonNegative(mousePoint_))
        if (UcpSubControl* target = TargetAt(mousePoint_))
            target->MouseLeave();
    SetDown(mbLeft, false, TPoint(0, 0));
    SetDown(mbRight, false, TPoint(0, 0));
    mousePoint_ = TPoint(-1, -1);
    EndCall();
}

TCursor UcpScLayouts::GetCursorAt(int X, int Y, bool& Handled) {
    Handled = false;
    if (layouts_.empty() || !host_)
        return 0;
    TRect r(0, 0, 0, 0);
    // Asks the host directly, with a local rectangle, so a cursor query leaves the active layout
    // and rectangle alone.
    const int index = host_->ScGetActiveLayoutAt(TPoint(X, Y), r);
    if (UcpSubControl* c = GetSubControlAt(X, Y, index, r)) {
        Handled = true;
        return c->Cursor();
    }
    return 0;
}

void UcpScLayouts::ChangeSkinData() {
    for (auto& l : layouts_)
        l->UpdateSkinData();
}

void UcpScLayouts::SetSkinData(TspSkinData* Value) {
    if (Value == skinData_)
        return;
    skinData_ = Value;
    ChangeSkinData();
}

void UcpScLayouts::SetSkinDataName(const std::string& Value) {
    if (Value == skinDataName_)
        return;
    skinDataName_ = Value;
    ChangeSkinData();
}

// With R spanning x 0..50 and a capture begun at x = 10, the pointer at 30 makes R active and at
// 60 does not. Another control's rectangle stays inactive even under the pointer, as it lacks the
// capture point.
bool UcpScLayouts::IsActive(const TRect& R) const {
    return UcpPointInRect(R, mousePoint_) && (!captured_ || UcpPointInRect(R, capturePoint_));
}

// Depends on where the press began, not on where the pointer is now, so it stays true while a
// captured press is dragged off R.
bool UcpScLayouts::IsLeftDown(const TRect& R) const {
    return leftDown_ && UcpPointInRect(R, leftDownPoint_) &&
           (!captured_ || UcpPointInRect(R, capturePoint_));
}

bool UcpScLayouts::IsRightDown(const TRect& R) const {
    return rightDown_ && UcpPointInRect(R, rightDownPoint_) &&
           (!captured_ || UcpPointInRect(R, capturePoint_));
}

/*
 * Places a windowless control inside an outer rectangle given at each call, and passes its
 * requests upward. Each measure is resolved against the outer extent, then each axis is placed by
 * its own pair of anchors and clamped to the outer rectangle. Repaint, cursor and event requests
 * climb from the owner layout through its layouts to the host, while hover and press state is read
 * from the layouts. Where a link in that chain is missing, a request is dropped and a state reads
 * false.
 */
#include "itemview/UcpSubControl.h"

#include <algorithm>

#include "itemview/UcpScLayouts.h"

namespace {

// A negative measure is a percentage of the outer extent; integer arithmetic keeps exact
// percentages exact (50 % of 100 is 50, not 49.999...).
long Resolve(int Value, long Extent) {
    if (Value >= 0)
        return Value;
    // Both factors are widened before the product, so a large extent cannot overflow a 32-bit
    // long. The division truncates: -50 of 25 gives 12.
    return static_cast<long>(static_cast<long long>(Extent) * -static_cast<long long>(Value) / 100);
}

// Places a span of Size between Lo and Hi by the two anchors.
void Place(bool AnchorLo, bool AnchorHi, long Lo, long Hi, long OffLo, long OffHi, long Size,
           long& A, long& B) {
    // With both anchors the span stretches with the outer extent and Size is ignored: 0..100 with
    // offsets 10 and 20 gives 10..80.
    if (AnchorLo && AnchorHi) {
        A = Lo + OffLo;
        B = Hi - OffHi;
    } else if (AnchorLo) {
        A = Lo + OffLo;
        B = A + Size;
    } else if (AnchorHi) {
        B = Hi - OffHi;
        A = B - Size;
    } else {
        // Without anchors the span is centred and the offsets are ignored: size 20 in 0..100 gives
        // 40..60.
        A = Lo + (Hi - Lo - Size) / 2;
        B = A + Size;
    }
}

} // namespace

TRect UcpSubControl::GetControlRect(const TRect& Outer) const {
    const long w = Outer.Width(), h = Outer.Height();
    if (w <= 0 || h <= 0)
        return TRect(0, 0, 0, 0);
    long l = 0, t = 0, r = 0, b = 0;
    Place(Anchors.Contains(akLeft), Anchors.Contains(akRight), Outer.left, Outer.right,
          Resolve(leftOffset_, w), Resolve(rightOffset_, w), Resolve(width_, w), l, r);
    Place(Anchors.Contains(akTop), Anchors.Contains(akBottom), Outer.top, Outer.bottom,
          Resolve(topOffset_, h), Resolve(bottomOffset_, h), Resolve(height_, h), t, b);
    // Left and top stay inside the outer rectangle too, so oversized offsets leave an empty
    // rectangle at its edge rather than one outside it.
    l = std::clamp<long>(l, Outer.left, Outer.right);
    t = std::clamp<long>(t, Outer.top, Outer.bottom);
    r = std::min<long>(r, Outer.right);
    b = std::min<long>(b, Outer.bottom);
    // Raised last, so the result never has a negative extent: a left offset of 150 in 0..100 first
    // clamps both edges to 100.
    r = std::max(r, l);
    b = std::max(b, t);
    return TRect(l, t, r, b);
}

void UcpSubControl::Draw(UcpDrawDescriptor*) {}

UcpScLayouts* UcpSubControl::Layouts() const {
    return owner_ ? owner_->Owner() : nullptr;
}

UcpSubControlsOwner* UcpSubControl::Host() const {
    UcpScLayouts* layouts = Layouts();
    return layouts ? layouts->Host() : nullptr;
}

void UcpSubControl::Invalidate() {
    if (UcpSubControlsOwner* host = Host())
        host->ScInvalidate();
}

bool UcpSubControl::IsActive(const TRect& R) const {
    UcpScLayouts* layouts = Layouts();
    return layouts && layouts->IsActive(R);
}

bool UcpSubControl::IsLeftDown(const TRect& R) const {
    UcpScLayouts* layouts = Layouts();
    return layouts && layouts->IsLeftDown(R);
}

bool UcpSubControl::IsRightDown(const TRect& R) const {
    UcpScLayouts* layouts = Layouts();
    return layouts && layouts->IsRightDown(R);
}

void UcpSubControl::SetCursor(TCursor Value) {
    if (Value == cursor_)
        return;
    // Stored before the host is told, because the host re-evaluates the cursor during that call.
    cursor_ = Value;
    if (UcpSubControlsOwner* host = Host())
        host->ScSetCursor();
}

void UcpSubControl::MouseDown(TMouseButton, TShiftState, int, int) {
    Invalidate();
}

void UcpSubControl::MouseMove(TShiftState, int, int) {}

void UcpSubControl::MouseUp(TMouseButton, TShiftState, int, int) {
    Invalidate();
}

void UcpSubControl::MouseDblClick(TMouseButton, TShiftState, int, int) {
    Invalidate();
}

void UcpSubControl::MouseEnter(int, int) {
    Invalidate();
}

void UcpSubControl::MouseLeave() {
    Invalidate();
}

void UcpSubControl::HandleEvent(UcpScEventDescription* Event) {
    if (UcpSubControlsOwner* host = Host())
        host->ScOnControlEvent(Event);
}

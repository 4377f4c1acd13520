/*
 * Holds the layout, value mapping and mouse handling of a bar with a thumb, selections with
 * optional fades, markers and an optional zoom view. UpdateLayout derives the rectangles, ValueToX
 * and XToValue convert between values and pixels on the track, and HitTest uses both to name what
 * lies under the pointer. MouseDown keeps that code in FDragKind, MouseMove passes it to DragTo,
 * and MouseUp settles clicks and final events. For the thumb, selection edges and markers, a
 * positive code means the upper, full-range scale and a negative one the lower, zoomed scale.
 */
#include "components/trimbar/KivMultyTrim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "components/timeline/KivTimelineMath.h"
#include "components/trimbar/KivControlCursors.h"
#include "platform/vcl/Messages.h"

using namespace kivmt;

TKivMultyTrim::TKivMultyTrim(TComponent* AOwner) : TspSkinCustomControl(AOwner) {
    // Both lists report through Changed, so a change they announce leads to a repaint.
    FSelections = std::make_unique<TKivMTSelections>([this](int, int) { Changed(); });
    FMarkers = std::make_unique<TKivMTMarkers>([this](int, int) { Changed(); });
    FSkinDataName = "KivMultyTrim";
    // One below the minimum stands for "nothing hovered", as no value in the range can equal it.
    FHover = FMinValue - 1;
    kivcursor::RegisterControlCursors();
    UpdateLayout();
}

TKivMultyTrim::~TKivMultyTrim() {
    // Item handlers point back at the control; drop them before anything else goes.
    FSelections.reset();
    FMarkers.reset();
}

void TKivMultyTrim::Changed() {
    Invalidate();
}

// ---- properties

void TKivMultyTrim::SetMinValue(int v) {
    if (v == FMinValue)
        return;
    FMinValue = v;
    // Assigned directly rather than through SetValue, so OnChange does not fire when the limit
    // pushes the value.
    if (FValue < v)
        FValue = v;
    // The "nothing hovered" mark depends on FMinValue and has to move with it.
    FHover = FMinValue - 1;
    Invalidate();
}

void TKivMultyTrim::SetMaxValue(int v) {
    if (v == FMaxValue)
        return;
    FMaxValue = v;
    if (FValue > v)
        FValue = v;
    Invalidate();
}

void TKivMultyTrim::SetStartView(int v) {
    if (v != FStartView)
        SetViewRange(v, FEndView);
}

void TKivMultyTrim::SetEndView(int v) {
    if (v != FEndView)
        SetViewRange(FStartView, v);
}

// Limits both ends to the range and then orders them. With a range of 0..100, a call with 120 and
// -5 gives 100 and 0, which are swapped to 0..100.
void TKivMultyTrim::SetViewRange(int Start, int End) {
    FStartView = std::max(Start, FMinValue);
    FEndView = std::max(End, FMinValue);
    FStartView = std::min(FStartView, FMaxValue);
    FEndView = std::min(FEndView, FMaxValue);
    if (FEndView < FStartView)
        std::swap(FStartView, FEndView);
    UpdateLayout();
}

void TKivMultyTrim::SetValue(int v) {
    // The limits are ordered first because std::clamp requires its lower bound not to exceed the
    // upper one.
    v = std::clamp(v, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    if (v == FValue)
        return;
    FValue = v;
    Invalidate();
    if (OnChange)
        OnChange(this);
}

void TKivMultyTrim::SetPower(int v) {
    FPower = v;
    Invalidate();
}

void TKivMultyTrim::SetLogariphmic(bool v) {
    if (v == FLogariphmic)
        return;
    FLogariphmic = v;
    // Goes through Resize so that FBackground is dropped along with the layout being redone.
    Resize();
}

void TKivMultyTrim::SetShowZoom(bool v) {
    if (v == FShowZoom)
        return;
    FShowZoom = v;
    // Runs before UpdateLayout because a skinned control may change its height here, and the
    // layout is computed from that height.
    GetSkinData();
    UpdateLayout();
    if (OnChangeLinesCount)
        OnChangeLinesCount(this);
}

void TKivMultyTrim::SetThumbType(TKivMTThumbType v) {
    if (v == FThumbType)
        return;
    FThumbType = v;
    UpdateLayout();
}

void TKivMultyTrim::SetSizeSelectBar(unsigned v) {
    FSizeSelectBar = v;
    Invalidate();
}

void TKivMultyTrim::SetUseFade(bool v) {
    if (v == FUseFade)
        return;
    FUseFade = v;
    FSelections->SetUseFade(v);
    Invalidate();
}

void TKivMultyTrim::SetShowThumb(bool v) {
    FShowThumb = v;
    Invalidate();
}

void TKivMultyTrim::SetShowBoundaryThumb(bool v) {
    FShowBoundaryThumb = v;
    Invalidate();
}

void TKivMultyTrim::SetCanFocused(bool v) {
    if (v == FCanFocused)
        return;
    FCanFocused = v;
    SetTabStop(v);
}

// Stores the index without checking it; the mouse code tests the marker it gets back for null
// before using it.
void TKivMultyTrim::SetSelectedMarker(int v) {
    if (v == FSelectedMarker)
        return;
    FSelectedMarker = v;
    if (OnSelectMarker)
        OnSelectMarker(this, v);
    Invalidate();
}

bool TKivMultyTrim::IsActive() const {
    return FCanFocused && Focused();
}

void TKivMultyTrim::SetFocus() {
    TspSkinCustomControl::SetFocus();
    Invalidate();
}

// ---- skin

bool TKivMultyTrim::Skinned() const {
    // Rec() is read in the sizing, layout and hit-test code only when this holds; otherwise they
    // use the plain measures.
    return FSD && FSkinData && !FSkinData->Empty() && !ComponentState().Contains(csDesigning);
}

void TKivMultyTrim::GetSkinData() {
    TspSkinCustomControl::GetSkinData();
    // SetBounds below can lead back into this method, and the flag stops it from resizing again.
    if (FInGetSkinData)
        return;
    if (FShowZoom && Skinned()) {
        int w = Width(), h = Height();
        CalcSize(w, h);
        if (h != Height()) {
            FInGetSkinData = true;
            SetBounds(Left(), Top(), Width(), h);
            FInGetSkinData = false;
        }
    }
}

void TKivMultyTrim::CalcSize(int& W, int& H) {
    TspSkinCustomControl::CalcSize(W, H);
    // The zoomed height is the skin picture plus a second track and the gap between them. A
    // picture of 40, a track of 10 and a gap of 6 give 56.
    if (FShowZoom && Skinned())
        H = Rec()->SkinRect.Height() + Rec()->TrackArea.Height() + Rec()->YBetweenScale;
}

void TKivMultyTrim::SetSkinData(TspSkinData* Value) {
    TspSkinCustomControl::SetSkinData(Value);
    UpdateLayout();
}

void TKivMultyTrim::ChangeSkinData() {
    TspSkinCustomControl::ChangeSkinData();
    // These caches are dropped before the layout so nothing built from the previous skin is
    // reused.
    FBackground.reset();
    FPieces.Reset();
    UpdateLayout();
}

void TKivMultyTrim::Resize() {
    FBackground.reset();
    UpdateLayout();
    TspSkinCustomControl::Resize();
}

// ---- layout and mapping

int TKivMultyTrim::GetThumbWidth() const {
    if (Skinned())
        return FThumbType == ttCenter ? Rec()->ButtonRect.Width() : Rec()->SmallButtonRect.Width();
    // With zoom the upper strip is a third of the height, so a sixth is again half of the strip: a
    // height of 60 gives 10, against 30 without zoom.
    return FShowZoom ? Height() / 6 : Height() / 2;
}

// Recomputes the rectangles in dependency order: strips, track, view band, then the vertical
// extents of thumb and markers. Call it after a change of size, skin, zoom display or view range,
// since painting is requested here and HitTest relies on these fields.
void TKivMultyTrim::UpdateLayout() {
    const int W = Width(), H = Height();
    const bool skinned = Skinned();
    const TKivMultyTrimSkinData* r = skinned ? Rec() : nullptr;
    if (!FShowZoom) {
        FUpper = TRect(0, 0, W, H);
        FLower = TRect();
    } else if (r) {
        FUpper = TRect(0, 0, W, r->TrackArea.bottom);
        // Anchors the lower strip to the bottom edge. With a height of 56, a skin picture from 0
        // to 40 and its track starting at 12, the strip starts at 56 - 40 + 12 = 28.
        FLower = TRect(0, H + r->SkinRect.top + r->TrackArea.top - r->SkinRect.bottom, W, H);
    } else {
        FUpper = TRect(0, 0, W, H / 3);
        FLower = TRect(0, H * 2 / 3, W, H);
    }
    const int uh = FUpper.Height();
    if (r) {
        // The right margin is half of what the skin picture leaves beside its track: 200 against
        // 180 leaves 10, so a control 400 wide has its track end at 390.
        FTrack = TRect(r->TrackArea.left, r->TrackArea.top,
                       W - (r->SkinRect.Width() - r->TrackArea.Width()) / 2, r->TrackArea.bottom);
    } else {
        // The cap keeps the unsigned size within int and the sums below from overflowing. The
        // track is inset by half a thumb plus two pixels, so a thumb centred on either end still
        // fits.
        const int w = GetThumbWidth(), S = static_cast<int>(std::min(FSizeSelectBar, 1u << 20));
        FTrack = TRect(w / 2 + 2, (uh - S) / 2, W - w / 2 - 2, (uh + S) / 2);
    }
    if (FShowZoom) {
        const int bandBottom =
            r ? r->ZoomMoveRect.bottom + FUpper.bottom - r->ZoomMoveRect.top : uh * 4 / 3;
        // ValueToX reads FTrack, so the track must be set before the band.
        FBand = TRect(ValueToX(FStartView), FUpper.bottom, ValueToX(FEndView), bandBottom);
    } else {
        FBand = TRect();
    }
    const bool small = r && !r->SmallButtonRect.IsEmpty();
    if (FThumbType == ttCenter) {
        if (small) {
            const int mid = (FTrack.top + FTrack.bottom) / 2, h = r->ButtonRect.Height();
            // Centres the thumb on the track's middle line, while the other thumb types take their
            // centre from YForThumb.
            FThumbTop = mid - h / 2;
            FThumbBottom = FThumbTop + h;
        } else {
            FThumbTop = 2;
            FThumbBottom = uh - 2;
        }
    } else if (small) {
        const int h = r->SmallButtonRect.Height();
        FThumbTop = r->YForThumb - h / 2;
        FThumbBottom = FThumbTop + h;
    } else {
        FThumbTop = 2;
        FThumbBottom = uh / 2;
    }
    if (r && !r->MarkerRect.IsEmpty()) {
        const int h = r->MarkerRect.Height();
        FMarkerTop = r->YForMarker - h / 2;
        FMarkerBottom = FMarkerTop + h;
    } else {
        // Without a marker picture, markers span the track's height.
        FMarkerTop = FTrack.top;
        FMarkerBottom = FTrack.bottom;
    }
    Invalidate();
}

// Gives the ordered value range of a scale. The lower scale covers the view range, but falls back
// to the full range when zoom is hidden or the view is empty, so callers do not divide by an empty
// view.
void TKivMultyTrim::ScaleRange(bool up, int& lo, int& hi) const {
    lo = std::min(FMinValue, FMaxValue);
    hi = std::max(FMinValue, FMaxValue);
    if (!up && FShowZoom && FStartView != FEndView) {
        lo = std::min(FStartView, FEndView);
        hi = std::max(FStartView, FEndView);
    }
}

namespace {
// A non-positive exponent would divide by zero; such a curve is taken as linear.
bool PowerCurve(bool logarithmic, int power) {
    return logarithmic && power > 0;
}
} // namespace

// Maps a value to a pixel, or with IsPosition off, a length in values to a length in pixels. On a
// 400-pixel track over 0..1000, the value 250 lies 100 pixels in when linear; with the curve and a
// power of 2 it lies at 400 * (1 - 0.75 * 0.75) = 175.
int TKivMultyTrim::ValueToX(int Value, bool UpScale, bool Clamp, bool IsPosition) const {
    int lo, hi;
    ScaleRange(UpScale, lo, hi);
    // An empty range has nowhere to go but the track's left edge.
    if (lo == hi)
        return IsPosition ? FTrack.left : 0;
    if (Clamp)
        Value = std::clamp(Value, lo, hi);
    const double T = FTrack.Width();
    const double range = static_cast<double>(hi) - lo;
    const double f = (static_cast<double>(Value) - lo) / range;
    double p;
    if (!PowerCurve(FLogariphmic, FPower) || Value <= 0 || T <= 1)
        p = IsPosition ? T * f : T * Value / range;
    else if (hi <= 0)
        p = T * std::pow(f, FPower);
    else
        p = T * (1 - std::pow(1 - f, FPower));
    const int px = kivtl::RoundHalfTowardZero(p);
    return IsPosition ? px + FTrack.left : px;
}

// The inverse of ValueToX, where Y only chooses the scale. That is why callers pass 1 or Height()
// - 1 instead of a real row when they already know which scale they need.
int TKivMultyTrim::XToValue(int X, int Y, bool IsPosition) const {
    const bool up = !(FShowZoom && Y >= Height() / 2);
    int lo, hi;
    ScaleRange(up, lo, hi);
    if (Width() == 0)
        return X;
    if (lo == hi)
        return IsPosition ? lo : 0;
    // A thumb as wide as the control has no room to travel, so every X gives the same value.
    if (GetThumbWidth() == Width())
        return FMaxValue / 2;
    if (IsPosition)
        X -= FTrack.left;
    const double T = FTrack.Width();
    const double range = static_cast<double>(hi) - lo;
    double e;
    if (T <= 0)
        e = 0;
    else if (!PowerCurve(FLogariphmic, FPower))
        e = X * range / T;
    else if (X > T)
        e = range;
    else if (X < 0)
        e = 0;
    else {
        // Undoes the curve: on a 400-pixel track with a power of 2, X = 175 gives 1 - sqrt(0.5625)
        // = 0.25 of the range.
        const double f = X / T;
        e = hi > 0 ? range * (1 - std::pow(1 - f, 1.0 / FPower))
                   : range * std::pow(f, 1.0 / FPower);
    }
    const int ei = kivtl::RoundHalfTowardZero(e);
    return IsPosition ? kivtl::RoundHalfTowardZero(static_cast<double>(lo) + ei) : ei;
}

// Shrinks the inner grab margin so the zones at both ends of a short span do not meet. With m =
// 10, a span of 30 keeps 10 and a span of 12 gets 5; a span of 0 gets -1, which leaves just the
// outer margin.
int TKivMultyTrim::MarginFor(int span, int m) const {
    return span < 2 * m ? span / 2 - 1 : m;
}

// Y goes in as a pixel row and comes out as the item's index when a selection edge, fade or marker
// is hit. For other results it is no index and may even be a shifted row. The order of the tests
// decides overlaps: thumb, selections, markers, zoom handles, band.
int TKivMultyTrim::HitTest(int X, int& Y) const {
    const int rawY = Y;
    bool up = true;
    if (FShowZoom && Y >= FUpper.bottom && Y >= FMarkerBottom) {
        up = false;
        // Moves a row of the lower strip onto the upper track so the same tests serve both. With
        // the track at 12 and the strip at 28, row 30 becomes 14.
        Y = Y + FTrack.top - FLower.top;
    }
    const int sign = up ? 1 : -1;
    const int yScale = up ? 1 : Height() - 1;
    int d = XToValue(X, yScale);
    d = std::max(std::min(d, FMaxValue - 1), FMinValue + 1);
    // dl and dr reach at least one value to each side of d, so a zoom handle can still be hit when
    // the pixel tolerance covers less than one value.
    const int dl = std::min(XToValue(X - kTolerance, yScale), d - 1);
    const int dr = std::max(XToValue(X + kTolerance, yScale), d + 1);

    if (FShowThumb && Y >= FThumbTop && Y <= FThumbBottom &&
        std::abs(GetThumbPos(up) - X) <= GetThumbWidth() / 2)
        return sign * htThumb;

    if (Y >= FTrack.top && Y <= FTrack.bottom) {
        const bool skinned = Skinned();
        const int m = skinned ? Rec()->InternalSelectionMouseInterval : 10;
        const int o = skinned ? Rec()->ExternalSelectionMouseInterval : 1;
        for (int i = 0; i < FSelections->GetCount(); ++i) {
            const TKivMTSelection* s = FSelections->GetSelection(i);
            // Fades are tested before the outer edges, so where both lie on the same spot the fade
            // is grabbed.
            if (s->UseFade()) {
                const int fi = ValueToX(s->FadeIn(), up), fo = ValueToX(s->FadeOut(), up);
                const int mm = MarginFor(fo - fi, m);
                if (!s->FixedFadeIn && X >= fi - o && X <= fi + mm) {
                    Y = i;
                    return sign * htFadeIn;
                }
                if (!s->FixedFadeOut && X >= fo - mm && X <= fo + o) {
                    Y = i;
                    return sign * htFadeOut;
                }
            }
            const int sx = ValueToX(s->Start(), up), ex = ValueToX(s->End(), up);
            const int mm = MarginFor(ex - sx, m);
            if (!s->FixedStart && X >= sx - o && X <= sx + mm) {
                Y = i;
                return sign * htStart;
            }
            if (!s->FixedEnd && X >= ex - mm && X <= ex + o) {
                Y = i;
                return sign * htEnd;
            }
        }
    }

    if (Y >= FMarkerTop && Y <= FMarkerBottom) {
        for (int i = 0; i < FMarkers->GetCount(); ++i) {
            const TKivMTMarker* mk = FMarkers->GetMarker(i);
            if (std::abs(X - ValueToX(mk->Value(), up)) <= kTolerance) {
                Y = i;
                return sign * (mk->Fixed() ? htFixedMarker : htMarker);
            }
        }
    }

    if (FShowZoom && up) {
        const bool skinned = Skinned();
        auto inBand = [&](const TRect& piece) {
            if (!skinned)
                return Y <= Height() / 2;
            return std::abs(Y - Rec()->YForChangeZoomArea) <= piece.Height() / 2;
        };
        // Requiring d below FEndView separates the handles when both view ends coincide: the left
        // one is taken from the left side, the right one otherwise.
        if (dr >= FStartView && FStartView > dl && d < FEndView &&
            inBand(skinned ? Rec()->ZoomRectLeft : TRect()))
            return htZoomLeft;
        if (dr >= FEndView && FEndView > dl && inBand(skinned ? Rec()->ZoomRectRight : TRect()))
            return htZoomRight;
    }
    // Uses the untouched row, because FBand is in control coordinates and Y may have been shifted
    // to the track above.
    if (FShowZoom && MouseSupport && MoveZoomAreaByMouse && X >= FBand.left && X <= FBand.right &&
        rawY >= FBand.top && rawY <= FBand.bottom)
        return htZoomBand;
    return htNone;
}

// ---- mouse

void TKivMultyTrim::ApplyCursor(TCursor c) {
    if (c == Cursor())
        return;
    SetCursor(c);
    // Has the new shape shown at once instead of at the next mouse movement.
    Perform(WM_SETCURSOR, 0, HTCLIENT);
}

void TKivMultyTrim::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (MouseSupport) {
        int index = Y;
        const int h = HitTest(X, index);
        const int k = std::abs(h);
        if (k >= htStart && k <= htFadeOut) {
            // The sign is kept, as DragTo needs it to choose the scale.
            FDragKind = h;
            FDragIndex = index;
        } else if (k == htMarker) {
            SetSelectedMarker(index);
            if (MoveMarkerByMouse) {
                FDragKind = h;
                // For a marker drag this is a "has moved" flag, not an index; the marker itself is
                // found through FSelectedMarker.
                FDragIndex = 0;
                ApplyCursor(kivcursor::CloseHand);
            } else {
                ApplyCursor(crHandPoint);
            }
        } else if (k == htThumb) {
            FDragKind = h;
            // Remembers how far from the thumb's position it was gripped, so it does not jump.
            // Gripped at 105 with the thumb at 100, a move to 125 puts it at 120.
            FGrab = X - GetThumbPos(h > 0);
            FThumbDragging = true;
            ApplyCursor(kivcursor::CloseHand);
            if (OnStartDragButton)
                OnStartDragButton(this);
        } else if (h == htZoomBand && MoveZoomAreaByMouse) {
            FDragKind = h;
            FGrab = X - FBand.left;
            ApplyCursor(kivcursor::CloseHand);
        } else if (((h == htZoomLeft || h == htZoomRight) && MoveZoomAreaByMouse) ||
                   k == htFixedMarker) {
            FDragKind = h;
        }
        if (FCanFocused && CanFocus())
            SetFocus();
    }
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
    Invalidate();
    // Taken last, so a value changed while the press is being handled does not count for
    // OnEndChangingValue.
    FValueAtPress = FValue;
}

// Moves one edge or fade of the dragged selection to q. The target is first limited by the
// neighbours and, with CheckSelectionLength, by the selection's own points; then the handler may
// refuse it, and only after that is anything written.
void TKivMultyTrim::MoveSelectionEdge(int kind, int q) {
    TKivMTSelection* s = FSelections->GetSelection(FDragIndex);
    if (!s)
        return; // deleted during the drag
    const bool fades = s->UseFade();
    // Selections never overlap and keep their order.
    const TKivMTSelection* prev = FSelections->GetSelection(FDragIndex - 1);
    const TKivMTSelection* next = FSelections->GetSelection(FDragIndex + 1);
    // Without a neighbour on that side, the limit is the end of the full range.
    auto low = [&](int v) { return std::max(v, prev ? prev->End() : FMinValue); };
    auto high = [&](int v) { return std::min(v, next ? next->Start() : FMaxValue); };
    bool accept = true;
    auto ask = [&](TKivTLSelChanging type, int sp, int ep, int fi, int fo) {
        // Starts as accepted, so a missing handler, or one that leaves the flag alone, lets the
        // change through.
        accept = true;
        if (OnChangingSelection)
            OnChangingSelection(this, FDragIndex, type, sp, ep, fi, fo, accept);
        return accept;
    };
    bool applied = false;
    switch (kind) {
    case htStart: {
        q = low(q);
        if (CheckSelectionLength)
            q = std::min(q, fades ? s->FadeOut() : s->End() - 1);
        if (q == s->Start())
            return;
        // Set before the handler is asked, so even a refused drag is not taken for a click in
        // MouseUp.
        FMoved = true;
        if (q < FMinValue)
            return;
        // The fade-in keeps its length and travels with the start. Start 100 and fade 120 moved to
        // 150 would put the fade at 170; if the fade-out is at 160, the start stops at 140.
        const int L = s->FadeIn() - s->Start();
        if (fades && q + L > s->FadeOut())
            q = s->FadeOut() - L;
        if (ask(tlscStart, q, s->End(), q + L, s->FadeOut())) {
            s->SetFadeIn(q + L);
            s->SetStart(q);
            applied = true;
        }
        break;
    }
    case htEnd: {
        q = high(q);
        if (CheckSelectionLength)
            q = std::max(q, fades ? s->FadeIn() : s->Start() + 1);
        if (q == s->End())
            return;
        FMoved = true;
        if (q < FMinValue)
            return;
        // L is zero or negative when the fade-out lies inside the selection. End 200 and fade-out
        // 180 moved to 150 would give 130; with the fade-in at 140, the end stops at 160.
        const int L = s->FadeOut() - s->End();
        if (fades && q + L < s->FadeIn())
            q = s->FadeIn() - L;
        if (ask(tlscEnd, s->Start(), q, s->FadeIn(), q + L)) {
            s->SetFadeOut(q + L);
            s->SetEnd(q);
            applied = true;
        }
        break;
    }
    case htFadeIn:
        q = low(q);
        // The inner max keeps the upper bound from falling below the lower one, as std::clamp
        // requires.
        if (CheckSelectionLength)
            q = std::clamp(q, s->Start(), std::max(s->Start(), s->FadeOut()));
        if (q == s->FadeIn())
            return;
        FMoved = true;
        if (q >= FMinValue && ask(tlscFadeIn, s->Start(), s->End(), q, s->FadeOut())) {
            s->SetFadeIn(q);
            applied = true;
        }
        break;
    case htFadeOut:
        q = high(q);
        if (CheckSelectionLength)
            q = std::clamp(q, std::min(s->FadeIn(), s->End()), s->End());
        if (q == s->FadeOut() || q < FMinValue)
            return;
        FMoved = true;
        if (ask(tlscFadeOut, s->Start(), s->End(), s->FadeIn(), q)) {
            s->SetFadeOut(q);
            applied = true;
        }
        break;
    }
    if (applied && MoveThumbIfMoveSelection)
        SetValue(q);
}

void TKivMultyTrim::DragTo(int X) {
    const bool up = FDragKind > 0;
    const int yScale = up ? 1 : Height() - 1;
    int lo, hi;
    ScaleRange(up, lo, hi);
    // On the lower scale this keeps the drag within the visible view range.
    const int q = std::clamp(XToValue(X, yScale), lo, hi);
    const int k = std::abs(FDragKind);
    if (k == htThumb) {
        SetValue(std::clamp(XToValue(X - FGrab, yScale), lo, hi));
    } else if (k >= htStart && k <= htFadeOut) {
        MoveSelectionEdge(k, q);
    } else if (k == htMarker && MoveMarkerByMouse) {
        TKivMTMarker* mk = FMarkers->GetMarker(FSelectedMarker);
        if (!mk)
            return; // deleted during the drag
        int v = q;
        if (OnChangingMarker)
            OnChangingMarker(this, FSelectedMarker, v);
        // Tells MouseUp that the marker moved, so OnChangeMarker fires.
        FDragIndex = 1;
        mk->SetValue(v);
        if (MoveThumbIfMoveMarker)
            SetValue(v);
        FMoved = true;
    } else if (FDragKind == htZoomLeft) {
        // Row 0 chooses the full scale, since the view's own limits cannot be measured on the
        // zoomed one.
        SetStartView(XToValue(X, 0));
        FMoved = true;
    } else if (FDragKind == htZoomRight) {
        SetEndView(XToValue(X, 0));
        FMoved = true;
    } else if (FDragKind == htZoomBand) {
        const int w = FBand.Width(), left = X - FGrab;
        if (left < FTrack.left || left + w > FTrack.right) {
            // At the track's end the band stays put and the grip is taken anew, so it follows as
            // soon as the pointer turns back, not only after the overshoot is undone.
            FGrab = X - FBand.left;
        } else {
            FBand.left = left;
            FBand.right = left + w;
            // Written directly because SetViewRange would rebuild FBand from rounded values, and
            // its width could change during the drag.
            FStartView = XToValue(FBand.left, 0);
            FEndView = XToValue(FBand.right, 0);
            FMoved = true;
            Invalidate();
        }
    }
}

void TKivMultyTrim::MouseMove(TShiftState Shift, int X, int Y) {
    FHover = FMinValue - 1;
    // A fixed marker is noted in FDragKind too, but cannot be dragged, so it goes on to the hover
    // handling.
    if (FDragKind != 0 && FDragKind != htFixedMarker) {
        DragTo(X);
    } else if (MouseSupport) {
        int index = Y;
        const int h = std::abs(HitTest(X, index));
        // When no item was hit, index can still be a pixel row, so s is meaningful only together
        // with an edge or fade hit.
        const TKivMTSelection* s = FSelections->GetSelection(index);
        TCursor c = crDefault;
        if (h == htThumb || (h == htZoomBand && MoveZoomAreaByMouse) ||
            (h == htMarker && MoveMarkerByMouse)) {
            c = kivcursor::Hand;
        } else if (h == htStart && s) {
            FHover = s->Start();
            c = kivcursor::MoveLB;
        } else if (h == htEnd && s) {
            FHover = s->End();
            c = kivcursor::MoveRB;
        } else if (h == htFadeIn && s) {
            FHover = s->FadeIn();
            c = kivcursor::MoveR;
        } else if (h == htFadeOut && s) {
            FHover = s->FadeOut();
            c = kivcursor::MoveL;
        } else if (h == htZoomLeft && MoveZoomAreaByMouse) {
            c = kivcursor::MoveLB;
        } else if (h == htZoomRight && MoveZoomAreaByMouse) {
            c = kivcursor::MoveRB;
        } else if (h == htFixedMarker) {
            FDragKind = htFixedMarker;
            c = crHandPoint;
        } else if (h == htMarker) {
            c = crHandPoint;
        } else if (FDragKind == htFixedMarker) {
            FDragKind = 0;
        }
        ApplyCursor(c);
    }
    Invalidate();
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

void TKivMultyTrim::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const int k = std::abs(FDragKind);
    // The drag state is cleared before any event fires, so handlers no longer see a drag in
    // progress; k keeps the kind for the rest of the method.
    FDragKind = 0;
    FThumbDragging = false;
    FGrab = 0;
    if (k == htThumb) {
        if (MouseSupport && OnLastChange)
            OnLastChange(this);
    } else if (MouseSupport) {
        // A press without movement counts as a click and sends the value to the edge, fade or
        // marker that was hit, or else to the pointer.
        if (JumpWhenClick && k != htZoomBand && !FMoved) {
            const TKivMTSelection* s = FSelections->GetSelection(FDragIndex);
            const TKivMTMarker* mk = FMarkers->GetMarker(FSelectedMarker);
            if (k >= htStart && k <= htFadeOut && s) {
                SetValue(k == htStart    ? s->Start()
                         : k == htEnd    ? s->End()
                         : k == htFadeIn ? s->FadeIn()
                                         : s->FadeOut());
            } else if (k == htMarker && MoveMarkerByMouse && mk) {
                SetValue(mk->Value());
            } else if (k == htFixedMarker || k == htMarker) {
                int index = Y;
                const int h = std::abs(HitTest(X, index));
                const TKivMTMarker* under =
                    (h == htMarker || h == htFixedMarker) ? FMarkers->GetMarker(index) : nullptr;
                // The real row is passed, so a click in the lower half of a zoomed bar is read on
                // the view range.
                SetValue(under ? under->Value() : XToValue(X, Y));
            } else if (k == htNone || k == htZoomLeft || k == htZoomRight) {
                SetValue(XToValue(X, Y));
            }
        }
        // Fires after a plain click on an edge as well, whereas the marker event needs the flag
        // set in DragTo.
        if (k >= htStart && k <= htFadeOut && OnChangeSelection)
            OnChangeSelection(this, FDragIndex);
        if (k == htMarker && FDragIndex != 0 && OnChangeMarker)
            OnChangeMarker(this, FSelectedMarker);
        FDragIndex = 0;
    }
    FMoved = false;
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
    Invalidate();
    // Reports once per press, and only if the value differs from the one at the press, whether a
    // drag or a click changed it.
    if (FValue != FValueAtPress && OnEndChangingValue)
        OnEndChangingValue(this);
}

void TKivMultyTrim::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_KILLFOCUS:
        Invalidate();
        TspSkinCustomControl::Dispatch(Message);
        return;
    case CM_MOUSELEAVE:
        FHover = FMinValue - 1;
        ApplyCursor(crDefault);
        Invalidate();
        return;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL:
        if (IsActive()) {
            // The high word is a signed distance: 0xFF88 reads as -120 and raises the value by
            // one. The step is one per message, however large the distance.
            const int delta = static_cast<short>(HIWORD(m.WParam));
            SetValue(delta <= 0 ? FValue + 1 : FValue - 1);
            if (OnLastChange)
                OnLastChange(this);
        }
        // Marked as handled even when the control is not active and the value stays the same.
        m.Result = 1;
        return;
    default:
        TspSkinCustomControl::Dispatch(Message);
    }
}

/*
 * Implements a slider that shows part of a position range and lets the user drag a thumb and
 * markers over it, scroll it and zoom it. FStartView and FEndView define the mapping between
 * pixels and positions, and drawing, hit testing and dragging depend on them. A press stores the
 * result of HitTest in FState, which decides what later moves and the release do. Those end in
 * SetSelectPos, SetViewRange or a marker's Value, and callbacks tell the owner. One timer serves
 * both edge scrolling and marker hints, so each use sets its handler and interval anew.
 */
#include "components/timelinectl/KivScaleSlider.h"

#include <algorithm>
#include <cmath>

#include "components/KivDrawUtils.h"
#include "components/KivTime.h"
#include "components/timeline/KivTimelineMath.h"
#include "components/trimbar/KivControlCursors.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/PaintNow.h"
#include "platform/vcl/WindowRegion.h"

using kivtl::CeilingDiffers;
using kivtl::Trunc;

namespace {
// Milliseconds between two scroll steps while the thumb is held at or beyond an edge.
constexpr int kScrollInterval = 150;

// The far edges are computed from the near ones plus the full size, so odd sizes lose no pixel. A
// width of 7 around x = 10 spans 7 to 14.
TRect CentredOn(int cx, int cy, const TRect& piece) {
    const int w = piece.Width(), h = piece.Height();
    return TRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
}
} // namespace

TKivScaleSlider3::TKivScaleSlider3(TComponent* AOwner) : TspSkinCustomControl(AOwner) {
    SetParentFont(false);
    EventSender = this;
    // The timer is owned by this component, which frees it. FTimer is therefore a plain pointer,
    // and Notification clears it when the timer goes first.
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kScrollInterval);
    FTimer->OnTimer = [this](TObject*) { OnScrollTimer(); };
    FMarkers = std::make_unique<TKivMarkers3>();
    FMarkers->SetOnChange([this](TKivMarker3* m) { ChangeMarkerEvent(m); });
    kivcursor::RegisterControlCursors(true);
    TControlStyle style;
    // Capture keeps move messages coming when the pointer leaves the control. Edge scrolling
    // relies on this, since it starts at x below 0 or above the width.
    style << csCaptureMouse << csDoubleClicks;
    SetControlStyle(style);
    SetTabStop(true);
    FSkinDataName = "KivScaleSlider3";
    FOwnHint = Hint();
}

TKivScaleSlider3::~TKivScaleSlider3() {
    // Callbacks are dropped first, so that the EndUpdate below cannot call into an owner that may
    // be half destroyed itself.
    EventSender = nullptr;
    OnChangeArea = nullptr;
    OnChangeFullLine = nullptr;
    OnGetParentParametr = nullptr;
    OnGetParentColor = nullptr;
    if (FTimer) {
        FTimer->SetEnabled(false);
        FTimer->OnTimer = nullptr;
    }
    FMarkers.reset();
    // However deep the brackets are, a count of 1 makes a single EndUpdate release the snapshot.
    if (FUpdateCount > 0) {
        FUpdateCount = 1;
        EndUpdate();
    }
}

void TKivScaleSlider3::Notification(TComponent* AComponent, TOperation Operation) {
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // If the object that stands in as event sender is removed, events name this control again.
    if (AComponent == EventSender)
        EventSender = AComponent == this ? nullptr : this;
    if (AComponent == FTimer)
        FTimer = nullptr;
}

double TKivScaleSlider3::Notice(int code, double v) {
    // Without a handler the answer is 0. Where 0 could be taken for a real position, as in
    // SetSelectPos, the caller tests for the handler itself.
    return OnGetParentParametr ? OnGetParentParametr(code, v) : 0;
}

// ---- properties

void TKivScaleSlider3::SetShowThumb(bool v) {
    FShowThumb = v;
    Invalidate();
}

void TKivScaleSlider3::SetMainScaleTicks(bool v) {
    FMainScaleTicks = v;
    Invalidate();
}

void TKivScaleSlider3::SetStyle(TKivBorderStyle v) {
    FStyle = v;
    // The region gets one extra pixel each way because GDI leaves out its right and bottom edges.
    // Windows owns the region once it is set, so it is not deleted here.
    if (v == sFlatRoundRect)
        SetWindowRgn(Handle(), CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, 5, 5), TRUE);
    else
        SetWindowRgn(Handle(), nullptr, TRUE);
    Invalidate();
}

void TKivScaleSlider3::SetThumbType(TKivMTThumbType v) {
    FThumbType = v;
    Invalidate();
}

void TKivScaleSlider3::SetCursorStyle(int v) {
    FCursorStyle = v;
    Notice(11, 5.0);
    Invalidate();
}

void TKivScaleSlider3::SetScaleType(long v) {
    FScaleType = std::max(v, 0L);
    Invalidate();
}

void TKivScaleSlider3::SetCriticalPos(double v) {
    if (CeilingDiffers(v, FCriticalPos)) {
        FCriticalPos = v;
        Invalidate();
    }
}

void TKivScaleSlider3::SetSmallAreaSize(double v) {
    // A size above the critical position is ignored, and -1 on either side switches the test off.
    // With a critical position of 50, a size of 60 is refused and 40 is taken.
    if (v != -1 && FCriticalPos != -1 && v > FCriticalPos)
        return;
    if (CeilingDiffers(v, FSmallAreaSize)) {
        FSmallAreaSize = v;
        Invalidate();
    }
}

void TKivScaleSlider3::SetBigAreaSize(double v) {
    if (CeilingDiffers(v, FBigAreaSize)) {
        FBigAreaSize = v;
        Invalidate();
    }
}

void TKivScaleSlider3::SetMinPos(double v) {
    v = std::max(v, 0.0);
    if (!CeilingDiffers(v, FMinPos))
        return;
    FMinPos = v;
    // The view is pulled inside the new range. With a view of 10 to 20 and a maximum of 100, a new
    // minimum of 30 lifts the start to 30 and then moves the end to 100.
    if (FStartView < v)
        FStartView = v;
    if (FEndView < FMinPos)
        FEndView = FMaxPos;
    if (OnChangeArea)
        OnChangeArea(true);
    if (OnViewRangeChange)
        OnViewRangeChange(EventSender);
    Invalidate();
}

void TKivScaleSlider3::SetMaxPos(double v) {
    v = std::max(v, 0.0);
    if (!CeilingDiffers(v, FMaxPos))
        return;
    FMaxPos = v;
    // The mirror case. A view of 60 to 80 under a new maximum of 50 first ends at 50, and its
    // start then falls back to FMinPos.
    if (v < FEndView)
        FEndView = v;
    if (FStartView > FMaxPos)
        FStartView = FMinPos;
    if (OnChangeArea)
        OnChangeArea(true);
    if (OnViewRangeChange)
        OnViewRangeChange(EventSender);
    Invalidate();
}

void TKivScaleSlider3::SetSelectPos(double v) {
    // Positions outside the range are refused, whereas the cursor limits below pull the value in.
    // A negative cursor limit is not applied.
    if (!CeilingDiffers(v, FSelectPos) || v < FMinPos || v > FMaxPos)
        return;
    bool accept = true;
    if (FMaxCursorPos >= 0 && v > FMaxCursorPos)
        v = FMaxCursorPos;
    if (FMinCursorPos >= 0 && v < FMinCursorPos)
        v = FMinCursorPos;
    // Only a thumb drag (state 1) or a mouse release (state 10) lets the parent adjust the
    // position. Values set from code skip this step.
    if (OnGetParentParametr && (FState == 1 || FState == 10))
        v = OnGetParentParametr(15, v);
    // Tested a second time because the limits or the parent may have brought the value back to the
    // current one, for example while dragging on past FMaxCursorPos. No event must fire then.
    if (!CeilingDiffers(v, FSelectPos))
        return;
    // The release of a thumb drag places the thumb too: the handler may refuse that as well.
    if ((FState == 1 || (FState == 10 && FReleasingThumb)) && OnPosChanging) {
        OnPosChanging(this, v, accept);
        if (!accept)
            return;
    }
    // MouseUp reads this flag to decide whether OnPosChange fires.
    FPosChanged = true;
    FSelectPos = v;
    if (OnChangeFullLine && OnGetParentParametr)
        OnChangeFullLine(true);
    Invalidate();
}

void TKivScaleSlider3::SetStartView(double v) {
    if (CeilingDiffers(v, FStartView))
        SetViewRange(v, FEndView);
}

void TKivScaleSlider3::SetEndView(double v) {
    if (CeilingDiffers(v, FEndView))
        SetViewRange(FStartView, v);
}

void TKivScaleSlider3::SetMaxCursorPos(double v) {
    if (!CeilingDiffers(v, FMaxCursorPos))
        return;
    // Stored before the thumb is moved, since SetSelectPos clamps against this very limit.
    FMaxCursorPos = v;
    if (v > 0 && v < FSelectPos)
        SetSelectPos(v);
    if (OnChangeArea)
        OnChangeArea(true);
    Invalidate();
}

void TKivScaleSlider3::SetMinCursorPos(double v) {
    if (!CeilingDiffers(v, FMinCursorPos))
        return;
    FMinCursorPos = v;
    if (v > 0 && v > FSelectPos)
        SetSelectPos(v);
    if (OnChangeArea)
        OnChangeArea(true);
    Invalidate();
}

void TKivScaleSlider3::SetStringAddition(const std::string& v) {
    if (v == FStringAddition)
        return;
    FStringAddition = v;
    Invalidate();
}

void TKivScaleSlider3::SetFont(const TFont* f) {
    Font()->Assign(f);
    Notice(8, 0);
}

void TKivScaleSlider3::SetEnabled(bool v) {
    if (v == Enabled())
        return;
    TspSkinCustomControl::SetEnabled(v);
    Invalidate();
    Notice(11, 5.0);
}

// ---- mapping and view

int TKivScaleSlider3::PosToPixel(double Pos, bool Clamp) const {
    const double S = FStartView, E = FEndView;
    // With a view of 100 to 300 and a width of 400, position 150 gives 50 * 400 / 200 = pixel 100.
    // An empty view would divide by zero, so the position itself is returned.
    int x = E == S ? Trunc(Pos) : kivtl::MulDiv(Trunc(Pos - S), Width(), Trunc(E - S));
    if (Clamp)
        x = std::clamp(x, 0, std::max(Width(), 0));
    return x;
}

double TKivScaleSlider3::PixelToPos(int X, bool Clamp) const {
    if (Width() == 0)
        return X;
    // The inverse of PosToPixel, without rounding. Clamp limits the result to the whole range and
    // not to the view, and the inner max keeps the upper bound from falling below the lower one,
    // which std::clamp requires.
    double p = FStartView + X * (FEndView - FStartView) / Width();
    if (Clamp)
        p = std::clamp(p, FMinPos, std::max(FMinPos, FMaxPos));
    return p;
}

// Converts a distance, so the view start plays no part. With a view 200 long on 400 pixels, a
// distance of 50 is 100 pixels.
int TKivScaleSlider3::dPosTodPixelInt(double DPos) const {
    if (FEndView == FStartView)
        return Trunc(DPos);
    return kivtl::RoundHalfTowardZero(Width() * DPos / (FEndView - FStartView));
}

double TKivScaleSlider3::dPixelTodPos(int DX) const {
    if (Width() == 0 || FEndView == FStartView)
        return DX;
    return DX * (FEndView - FStartView) / Width();
}

void TKivScaleSlider3::CorrectSelect(double& A, double& B) {
    if (A > B)
        std::swap(A, B);
}

// Accepts the ends in either order and beyond the range. Both are clamped, swapped if needed and
// kept at least 1 apart, so 200 to 200 becomes 199 to 200.
void TKivScaleSlider3::SetViewRange(double Start, double End) {
    const double oldWidth = FEndView - FStartView;
    double s = Start, e = End;
    if (s < FMinPos)
        s = FMinPos;
    if (e < FMinPos)
        e = FMinPos;
    if (s > FMaxPos)
        s = FMaxPos;
    if (e > FMaxPos)
        e = FMaxPos;
    if (s > e)
        std::swap(s, e);
    if (e - 1 < s)
        s = e - 1;
    FStartView = s;
    FEndView = e;
    vcl::PaintNow(this);
    Invalidate();
    if (OnChangeArea)
        OnChangeArea(!kivtl::SameTime(e - s, oldWidth));
    if (OnViewRangeChange)
        OnViewRangeChange(EventSender);
}

void TKivScaleSlider3::Zoomed(int mode) {
    const double S = FStartView, E = FEndView;
    if (mode == 0) {
        // A quarter of the view on each side of the thumb halves its length. A view of 0 to 400
        // with the thumb at 200 becomes 100 to 300. Near the ends of the range SetViewRange cuts
        // one side, and a quarter below 1 gives a view of one unit.
        const int q = std::abs(Trunc((E - S) * 0.25));
        if (q > 0)
            SetViewRange(FSelectPos - q, FSelectPos + q);
        else
            SetViewRange(FSelectPos, FSelectPos + 1);
    } else if (mode == 1) {
        // Half the length is added at both ends, which doubles the view: 100 to 300 becomes 0 to
        // 400. At least 1 is added so that a tiny view can still grow.
        const int h = std::max(Trunc((E - S) * 0.5), 1);
        SetViewRange(S - h, E + h);
    } else {
        SetViewRange(FMinPos, FMaxPos);
    }
}

void TKivScaleSlider3::Scrolling(double Delta) {
    int a = Trunc(Delta);
    // The shift is shortened instead of the ends being clamped, so scrolling keeps the length. A
    // view of 80 to 95 moved by 10 under a maximum of 100 shifts by 5 and becomes 85 to 100.
    if (FEndView + a > FMaxPos)
        a = Trunc(FMaxPos - FEndView);
    if (FStartView + a < FMinPos)
        a = Trunc(FMinPos - FStartView);
    SetViewRange(FStartView + a, FEndView + a);
}

// ---- update bracket and move cursor

void TKivScaleSlider3::BeginUpdate() {
    // Only the outermost bracket takes a picture, and FSnapshot is set after rendering is
    // complete. A control without area has nothing to capture.
    if (++FUpdateCount == 1 && !FSnapshot && Width() > 0 && Height() > 0) {
        auto snapshot = std::make_unique<TBitmap>();
        snapshot->SetImage(RenderImage());
        FSnapshot = std::move(snapshot);
    }
    Notice(11, 0.0);
}

void TKivScaleSlider3::EndUpdate() {
    // A call without a matching BeginUpdate does nothing and sends no notice.
    if (FUpdateCount <= 0)
        return;
    if (FUpdateCount-- == 1) {
        FSnapshot.reset();
        Invalidate();
    }
    Notice(11, 1.0);
}

void TKivScaleSlider3::BeginMoveCursor() {
    FMoveCursorMode = true;
    // MouseMove returns early in this mode and would not reset a hand cursor left from hovering,
    // so it is reset here.
    if (Cursor() != crDefault)
        SetCursor(crDefault);
    Notice(11, 2.0);
}

void TKivScaleSlider3::EndMoveCursor() {
    FMoveCursorMode = false;
    vcl::PaintNow(this);
    Notice(11, 3.0);
}

void TKivScaleSlider3::DrawMoveCursor(double Pos) {
    const double S = FStartView, E = FEndView;
    // Turns the page when the cursor runs past the view. A view of 0 to 100 becomes 100 to 200,
    // cut at FMaxPos if that comes sooner. Once the end has reached FMaxPos the view stays there.
    if (Pos > E) {
        const int w = Trunc(E - S);
        if (S + w >= FMaxPos)
            SetViewRange(S - (S + w - FMaxPos), FMaxPos);
        else
            SetViewRange(E, E + w);
    }
    FMoveCursorPos = Pos;
    Notice(11, 6.0);
    if (Visible())
        vcl::PaintNow(this);
}

void TKivScaleSlider3::MarkerChange() {
    if (OnChangeFullLine)
        OnChangeFullLine(true);
    vcl::PaintNow(this);
}

void TKivScaleSlider3::ChangeMarkerEvent(TKivMarker3* Marker) {
    // A null marker counts as a change to the whole set. A single marker involves the full line
    // only if its FullDraw is set.
    if ((!Marker || Marker->FullDraw) && OnChangeFullLine)
        OnChangeFullLine(true);
    Invalidate();
}

// ---- skin

bool TKivScaleSlider3::Skinned() const {
    // Code that reads Rec() tests this first. At design time the plain look and its fixed sizes
    // apply even with skin data assigned.
    return FSD && FSkinData && !FSkinData->Empty() && !ComponentState().Contains(csDesigning);
}

void TKivScaleSlider3::SetSkinData(TspSkinData* Value) {
    TspSkinCustomControl::SetSkinData(Value);
    // The cached background and pieces were made from the previous skin.
    FBackground.reset();
    FPieces.Reset();
}

void TKivScaleSlider3::ChangeSkinData() {
    TspSkinCustomControl::ChangeSkinData();
    FBackground.reset();
    FPieces.Reset();
}

int TKivScaleSlider3::GetThumbWidth() const {
    return Skinned() ? Rec()->CursorRect.Width() : 8;
}

int TKivScaleSlider3::CalcMinHeight() {
    // Font height is negative when it is given as character height, hence the absolute value.
    FMinHeight = std::max(std::abs(Font()->Height()), 24);
    return FMinHeight;
}

void TKivScaleSlider3::Resize() {
    FBackground.reset();
    CalcMinHeight();
    if (OnChangeArea)
        OnChangeArea(true);
    TspSkinCustomControl::Resize();
}

// ---- hit testing and mouse

int TKivScaleSlider3::HitTest(int X, int Y) {
    // Returns 1 for the thumb, 2 for a movable marker, 4 for a fixed one and 0 for none. FHovered
    // is set as a side effect and stays -1 unless a marker was hit. The thumb is tested first, so
    // it wins over a marker beneath it.
    FHovered = -1;
    const int x0 = PosToPixel(FSelectPos, false), hw = GetThumbWidth() / 2;
    const bool skinned = Skinned();
    if (FShowThumb) {
        TRect box(x0 - hw, 0, x0 + hw, Height());
        if (skinned && FThumbType == ttTop) {
            const int h = Rec()->SmallCursorRect.Height();
            const int y = Rec()->YForSmallCursor - h / 2;
            box = TRect(x0 - hw, y, x0 + hw, y + h);
        }
        if (X >= box.left && X < box.right && Y >= box.top && Y < box.bottom)
            return 1;
    }
    for (int i = 0; i < FMarkers->Count(); ++i) {
        const TKivMarker3* m = FMarkers->GetMarker(i);
        if (!m->Visible)
            continue;
        const int x = PosToPixel(m->Value, false);
        bool hit;
        if (skinned) {
            const TRect box = CentredOn(x, Rec()->YForMarker, Rec()->MarkerRect);
            hit = X >= box.left && X < box.right && Y >= box.top && Y < box.bottom;
        } else {
            // Without a skin only x counts. A marker at 50 answers to pixels 47 to 54.
            hit = x - 4 < X && X <= x + 4;
        }
        if (hit) {
            FHovered = i;
            return m->Fixed ? 4 : 2;
        }
    }
    return 0;
}

void TKivScaleSlider3::ApplyCursor(TCursor c) {
    if (c == Cursor())
        return;
    SetCursor(c);
    // Windows sends no WM_SETCURSOR while the mouse is captured, so it is sent by hand to show the
    // new shape at once.
    Perform(WM_SETCURSOR, 0, HTCLIENT);
}

void TKivScaleSlider3::StartTimer(int direction) {
    if (!FTimer)
        return;
    FTimerDirection = direction;
    FTimer->SetTag(direction);
    // The interval and the handler are set on each start because UpdateMarkerHint uses the same
    // timer with its own.
    FTimer->SetInterval(kScrollInterval);
    FTimer->OnTimer = [this](TObject*) { OnScrollTimer(); };
    FTimer->SetEnabled(true);
}

void TKivScaleSlider3::StopTimer() {
    if (FTimer)
        FTimer->SetEnabled(false);
}

void TKivScaleSlider3::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (TabStop() && CanFocus())
        SetFocus();
    FLastX = X;
    if (Button == mbLeft) {
        FPosChanged = false;
        FState = HitTest(X, Y);
        const int w = GetThumbWidth();
        if (FState == 1) {
            ApplyCursor(kivcursor::CloseHand);
            if (X <= w)
                StartTimer(-1);
            else if (X >= Width() - w)
                StartTimer(+1);
            // Keeps the distance between pointer and thumb so that the thumb does not jump.
            // Pressed at 103 with the thumb at 100, a move to 120 places it at 117.
            FGrab = X - PosToPixel(FSelectPos, false);
        } else if (FState == 2) {
            ApplyCursor(kivcursor::CloseHand);
            const TKivMarker3* m = FMarkers->GetMarker(FHovered);
            FGrab = m ? X - PosToPixel(m->Value, false) : 0;
        } else if (ZoomByMouse) {
            // Stores positions per pixel and the x they belong to. From state 0 the zoom itself
            // starts only when MouseMove sees more than 5 pixels of travel.
            FZoomScale = Width() > 0 ? (FEndView - FStartView) / Width() : 0;
            FZoomAnchor = X;
        } else {
            FState = -1;
        }
    }
    Invalidate();
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TKivScaleSlider3::ZoomDrag(int X) {
    FState = 3;
    ApplyCursor(kivcursor::Zoom);
    // Dragging right zooms in. With an anchor of 100, a scale of 2 and X at 200, k is 1, so the
    // distances from the thumb to both view ends are halved.
    const double k = FZoomAnchor * FZoomScale / X;
    if (FZoomScale <= 0 || k <= 0)
        return; // nothing to scale from
    const double left = FSelectPos - FStartView, right = FEndView - FSelectPos;
    double shift = 0;
    double newStart = FSelectPos - left * k / FZoomScale;
    if (newStart < FMinPos) {
        // What the start loses at the limit is added to the end, so the view keeps its new length.
        shift = FMinPos - newStart;
        newStart = FMinPos;
    }
    double newEnd = right * k / FZoomScale + FSelectPos + shift;
    if (newEnd > FMaxPos) {
        // The excess goes back to the start only if the start was not already held at the minimum.
        // If both limits are hit, the view is the whole range.
        if (shift == 0)
            newStart = newStart - newEnd + FMaxPos;
        newEnd = FMaxPos;
    }
    SetViewRange(newStart, newEnd);
    // Each move is measured from the one before, so scale and anchor advance together.
    FZoomScale = k;
    FZoomAnchor = X;
}

void TKivScaleSlider3::MouseMove(TShiftState Shift, int X, int Y) {
    FLastX = X;
    if (FMoveCursorMode)
        return;
    const int W = Width();
    if (FState == -1 || FState == 4) {
        const int before = FHovered;
        const int h = HitTest(X, Y);
        ApplyCursor(h == 1 || h == 2 ? kivcursor::Hand : h == 4 ? crHandPoint : crDefault);
        if (FState == 4 && h != 4)
            FState = -1;
        if (FHovered != before)
            UpdateMarkerHint(h);
    } else if (FState == 1) {
        // The thumb follows the pointer inside the control, and also outside it once the view has
        // reached that end of the range. Elsewhere outside, the timer scrolls instead.
        if ((X >= 0 && X <= W) || (X < 0 && kivtl::SameTime(FStartView, FMinPos)) ||
            (X >= W && kivtl::SameTime(FEndView, FMaxPos))) {
            SetSelectPos(PixelToPos(X - FGrab, false));
            StopTimer();
        } else if (!FTimer || !FTimer->Enabled()) {
            StartTimer(X < 0 ? -1 : +1);
        }
    } else if (FState == 2) {
        if (TKivMarker3* m = FMarkers->GetMarker(FHovered)) {
            double v = PixelToPos(X - FGrab, false);
            if (OnMarkerPosChanging)
                OnMarkerPosChanging(EventSender, FHovered, v);
            m->Value = v;
            // Tells MouseUp to report the move. FHovered still names the dragged marker then,
            // because no hit test runs during the drag.
            FMarkerMoved = 1;
            if (m->FullDraw && OnChangeFullLine)
                OnChangeFullLine(true);
        }
    } else if (ZoomByMouse && (FState == 0 || FState == 3)) {
        if (std::abs(X - FZoomAnchor) > 5 && X > 0)
            ZoomDrag(X);
    }
    Invalidate();
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

void TKivScaleSlider3::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        const int state = FState;
        // State 10 marks the release while SetSelectPos runs, and FReleasingThumb lets
        // OnPosChanging refuse the final position only after a thumb drag.
        FState = 10;
        FReleasingThumb = state == 1;
        if (state == 1)
            ApplyCursor(crDefault);
        if (state == 4) {
            // A click on a fixed marker takes its exact value, not the value under the pointer.
            if (const TKivMarker3* m = FMarkers->GetMarker(FHovered))
                SetSelectPos(m->Value);
        } else if (state != 2 && state != 3 && !(FTimer && FTimer->Enabled())) {
            // Skipped while the timer runs, since a scroll step has its own way of placing the
            // thumb. The grab offset applies only to a thumb drag.
            SetSelectPos(PixelToPos(X - (state == 1 ? FGrab : 0), false));
        }
        if (FMarkerMoved == 1 && OnMarkerPosChange)
            OnMarkerPosChange(EventSender, FHovered);
        FMarkerMoved = -1;
        FReleasingThumb = false;
        SetMouseCapture(false);
        Invalidate();
    }
    // Any button's release ends the current state. OnPosChange follows with the state already
    // cleared, at most once per release.
    FState = -1;
    if (FPosChanged && OnPosChange)
        OnPosChange(EventSender);
    FPosChanged = false;
    StopTimer();
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TKivScaleSlider3::Click() {
    if (Enabled() && OnClick)
        OnClick(EventSender);
}

void TKivScaleSlider3::OnScrollTimer() {
    const double S = FStartView, E = FEndView;
    // One step is 4 percent of the view and at least 1, multiplied by a third of the pixels past
    // the edge. For a view of 1000, 30 pixels beyond the right edge give 40 * 10 = 400.
    int step = Trunc((E - S) * 0.04);
    if (step == 0)
        step = 1;
    // The bracket joins the scroll and the thumb move into one update.
    BeginUpdate();
    const int x = FLastX, W = Width();
    if (FTimerDirection > 0) {
        if (x != W)
            step *= (x - W) / 3;
        Scrolling(step);
        SetSelectPos(FEndView);
    } else {
        if (x != 0)
            step *= (-x) / 3;
        Scrolling(-step);
        SetSelectPos(FStartView);
    }
    EndUpdate();
}

void TKivScaleSlider3::UpdateMarkerHint(int hit) {
    Application->CancelHint();
    const TKivMarker3* m = FMarkers->GetMarker(FHovered);
    if ((hit == 2 || hit == 4) && FMarkers->ShowHint && m && !m->Hint.empty()) {
        // The control's own hint is saved only on the way in from no marker hint. Going straight
        // from one marker to another would otherwise save the first marker's text as the control's
        // own.
        if (!FShowingMarkerHint)
            FOwnHint = Hint();
        FShowingMarkerHint = true;
        SetHint(m->Hint);
        if (FTimer) {
            // An interval of 0 would switch a TTimer off, so at least 1 is used.
            FTimer->SetInterval(static_cast<unsigned>(std::max(Application->HintPause(), 1)));
            FTimer->OnTimer = [this](TObject*) { OnHintTimer(); };
            FTimer->SetEnabled(true);
        }
    } else {
        if (FShowingMarkerHint)
            SetHint(FOwnHint);
        FShowingMarkerHint = false;
    }
}

void TKivScaleSlider3::OnHintTimer() {
    // The timer would keep firing, and the hint needs a single shot.
    StopTimer();
    Application->ActivateHint(ClientToScreen(TPoint(FLastX, Height() / 2)));
}

void TKivScaleSlider3::Dispatch(void* Message) {
    auto& m = *static_cast<TMessage*>(Message);
    switch (m.Msg) {
    case WM_ERASEBKGND:
        // Reports the background as erased, so Windows does not fill it before painting and cause
        // flicker.
        m.Result = 1;
        return;
    case WM_LBUTTONDBLCLK:
        if (Enabled() && OnDblClick)
            OnDblClick(EventSender);
        // The base class does not see the double click, even when no handler is set.
        return;
    case CM_HINTSHOW:
        // A hint window may draw the marker whose hint shows.
        if (auto* info = reinterpret_cast<THintInfo*>(m.LParam); info && FShowingMarkerHint)
            if (TKivMarker3* marker = FMarkers->GetMarker(FHovered))
                info->HintData = marker;
        // HintData is filled in before the base class handles the message, so it is already there
        // for whatever runs next.
        TspSkinCustomControl::Dispatch(Message);
        return;
    default:
        TspSkinCustomControl::Dispatch(Message);
    }
}

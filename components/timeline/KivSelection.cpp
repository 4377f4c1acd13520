/*
 * Lays out, edits and paints one clip of a line. StartPos, EndPos and the two fades are times;
 * param->Param converts between them and pixels, with SetViewRect working from times and
 * SetDrawRect from pixels, each calling the other when its side must follow. A mouse press stores
 * the hit zone in MouseMode, moves act on it, and the release reports the result and clears it.
 * OnSelectionChangeing may alter values while a change is under way, and OnSelectionChange is told
 * the outcome. The clip owns its envelopes and forwards their events with itself and its line
 * added.
 */
#include "components/timeline/KivSelection.h"

#include <algorithm>
#include <cmath>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivLine.h"
#include "components/timeline/KivTimelineMath.h"
#include "platform/vcl/graphics/Gdi.h"

using kivtl::SameTime;
using kivtl::Trunc;

TKivSelection3::TKivSelection3() {
    Font.reset(); // made on first use from the line's font
    Changed = true;
    Enabled = true;
    // With a right edge of 0, IsVisible answers false until the clip has been laid out.
    DrawRect = TRect(0, -1, 0, -1);
    PaintRect = DrawRect;
    SkinName = "KivSelection";
    ItemKind = 2;
}

TKivSelection3::~TKivSelection3() {
    ClearEnvelope();
}

TKivLine3* TKivSelection3::Line() const {
    // The cast is unchecked, so ownerItem must be a TKivLine3 or null.
    return static_cast<TKivLine3*>(ownerItem);
}

TFont* TKivSelection3::GetFont() {
    // The line's font is copied once. Later changes to it do not reach a clip that already has its
    // own font, and a first call without a line leaves a default font in place.
    if (!Font) {
        Font = std::make_unique<TFont>();
        if (TKivLine3* line = Line())
            Font->Assign(line->GetFont());
    }
    return Font.get();
}

void TKivSelection3::SetFont(TFont* font) {
    if (!Font)
        Font = std::make_unique<TFont>();
    TKivDrawItem3::SetFont(font);
}

void TKivSelection3::GetSkinData() {
    TKivDrawItem3::GetSkinData();
    for (auto& e : Envelopes)
        e->GetSkinData();
}

void TKivSelection3::SetSelected(bool s) {
    if (s == Selected)
        return;
    // Just the active envelope follows the clip's selection; SetActiveEnvelopeIndex gives the
    // state to an envelope that becomes active later.
    if (ActiveEnvelope)
        ActiveEnvelope->SetSelected(s);
    TKivDrawItem3::SetSelected(s);
}

void TKivSelection3::SetEnabled(bool e) {
    if (e == Enabled)
        return;
    TKivDrawItem3::SetEnabled(e);
    for (auto& env : Envelopes)
        env->SetEnabled(e);
}

bool TKivSelection3::IsVisible() {
    TKivLine3* line = Line();
    if (!Visible || !param || !line || !line->IsVisible() || DrawRect.right <= 0)
        return false;
    // PaintRect counts from the end of the header column, so the header is taken off the line's
    // width: a line of 500 with a header of 100 shows clips whose left edge is at most 400.
    return line->Width - param->HeadWidth >= PaintRect.left;
}

TRect TKivSelection3::GetRectForPaint() {
    TRect r = PaintRect;
    OffsetRect(&r, HeaderWidth, 0);
    return r;
}

TRect TKivSelection3::GetItemRect(bool full) {
    TRect r = full ? DrawRect : PaintRect;
    TKivLine3* line = Line();
    if (!line)
        return r;
    const int top = param && param->owner ? param->owner->OwnerTop() : 0;
    // The vertical extent comes from the line, not from the clip's own rectangle, so it follows
    // the line's current place and offsets.
    r.top = line->DrawRect.top + line->SelectionTopOffset + top;
    r.bottom = line->DrawRect.bottom - line->SelectionBottomOffset + top;
    OffsetRect(&r, line->HorzOffset + HeaderWidth, 0);
    return r;
}

// Times --------------------------------------------------------------------------------------

void TKivSelection3::SetStartPos(double v) {
    if (v == StartPos)
        return;
    SetViewRect(v, EndPos, true);
    RedrawMe();
}

void TKivSelection3::SetEndPos(double v) {
    if (v == EndPos)
        return;
    SetViewRect(StartPos, v, true);
    RedrawMe();
}

void TKivSelection3::SetPos(double start, double end) {
    if (start == StartPos && end == EndPos)
        return;
    SetViewRect(start, end, true);
    RedrawMe();
}

void TKivSelection3::Move(double start) {
    // The length is taken from the stored times: a clip from 5 to 12 moved to 20 ends at 27.
    SetViewRect(start, start + (EndPos - StartPos), true);
    RedrawMe();
}

int TKivSelection3::SendSelectionChanging(TKivTLSelChanging kind, double& start, double& end,
                                          double fadeIn, double fadeOut, int) {
    if (!OnSelectionChangeing)
        return 0;
    // The handler works on copies, so its changes can be found by comparison. The result adds 1
    // for a changed fade-in, 2 for a changed fade-out and 4 for changed times; differences within
    // SameTime count as none.
    double s = start, e = end, fi = fadeIn, fo = fadeOut;
    OnSelectionChangeing(Sender(), kind, Line(), this, s, e, fi, fo);
    int flags = 0;
    if (!SameTime(fi, fadeIn)) {
        SetFadeIn(fi);
        flags |= 1;
    }
    if (!SameTime(fo, fadeOut)) {
        SetFadeOut(fo);
        flags |= 2;
    }
    if (SameTime(s, start) && SameTime(e, end))
        return flags;
    flags |= 4;
    // For an edge change the new times go back through the references, because the caller,
    // SetViewRect, is still about to store them. For other kinds no store follows, so they are
    // applied here.
    if (kind == tlscStart || kind == tlscEnd) {
        start = s;
        end = e;
    } else {
        // Applied here with the handler detached, so that it is not asked again.
        TKivTLSelChangeing handler = std::move(OnSelectionChangeing);
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
        // otherwise the checks for a handler in SetViewRect could still succeed.
        OnSelectionChangeing = nullptr;
        SetViewRect(s, e, true);
        OnSelectionChangeing = std::move(handler);
    }
    return flags;
}

void TKivSelection3::SetViewRect(double start, double end, bool updateRect) {
    // NaN makes the comparisons below false, so it would slip past them and be stored.
    if (std::isnan(start) || std::isnan(end))
        return;
    if (start > end) // a reversed range from a caller keeps its two ends
        std::swap(start, end);
    if (SameTime(start, StartPos) && SameTime(end, EndPos))
        return;
    // Without a gesture no kind is recorded, so a later MouseUp does not report a change made by a
    // plain setter call.
    if (MouseMode == 0)
        LastChange = tlscNone;
    else
        LastChange = start != StartPos ? tlscStart : tlscEnd;
    if (updateRect || (MouseMode != 0 && OnSelectionChangeing)) {
        // The handler is asked for left-button gestures only. Mode 5 is a right press, and mode -1
        // is a change from outside, for which BeginExternChange makes its own requests.
        if (MouseMode > 0 && MouseMode != 5 && OnSelectionChangeing &&
            (start != StartPos || end != EndPos)) {
            // Once the handler has changed the times, the pixel rectangle no longer matches them
            // and must be computed again, even if the caller came from SetDrawRect and asked for
            // no update.
            if (SendSelectionChanging(LastChange, start, end, FadeIn, FadeOut, 1) & 4)
                updateRect = true;
        }
    }
    const double fades = FadeIn + FadeOut;
    const double length = end - start;
    // The edge that moved gives way so that both fades still fit. In a clip from 0 to 10 with
    // fades of 2 and 3, a start dragged to 8 is set back to 5, and an end dragged to 3 is put at
    // 5.
    if (!SameTime(length, EndPos - StartPos) && fades > length) {
        if (start != StartPos) {
            if (start > end - fades)
                start = end - fades;
        } else if (end != EndPos) {
            if (end < start + fades)
                end = start + fades;
        }
    }
    StartPos = start;
    EndPos = end;
    // This also covers cases the block above passes over, such as an unchanged length: the start
    // moves back until the fades fit.
    if (EndPos - FadeIn - FadeOut < StartPos)
        StartPos = EndPos - FadeIn - FadeOut;
    if (updateRect && param) {
        // Passing false keeps SetDrawRect from turning the rounded pixels back into times, which
        // would blur the exact values just stored.
        SetDrawRect(TRect(kivtl::PixelOf(param->Param(4, StartPos)), DrawRect.top,
                          kivtl::PixelOf(param->Param(4, EndPos)), DrawRect.bottom),
                    false);
    }
}

bool TKivSelection3::StoreFade(bool in, double v) {
    double& fade = in ? FadeIn : FadeOut;
    const double other = in ? FadeOut : FadeIn;
    // A value that does not fit is refused, not trimmed: in a clip of length 10 with an opposite
    // fade of 3, up to 7 is accepted. An unchanged value also returns false and causes no redraw.
    if (std::isnan(v) || v < 0 || v > EndPos - StartPos - other || v == fade)
        return false;
    fade = v;
    (in ? FadeInPixels : FadeOutPixels) = param ? Trunc(param->Param(5, v)) : Trunc(v);
    RedrawMe();
    return true;
}

void TKivSelection3::SetFadeIn(double v) {
    StoreFade(true, v);
}

void TKivSelection3::SetFadeOut(double v) {
    StoreFade(false, v);
}

void TKivSelection3::FadeFromScr(bool in, int px) {
    // A fade may reach as far as the other one: with a width of 100 and an opposite fade of 30, px
    // stops at 70. The inner max keeps the upper bound from going below 0, which std::clamp does
    // not allow.
    px = std::clamp(px, 0, std::max(0, Width - (in ? FadeOutPixels : FadeInPixels)));
    if (px == (in ? FadeInPixels : FadeOutPixels))
        return;
    const double length = param ? param->Param(7, px) : px;
    double s = StartPos, e = EndPos;
    // The mask picks out the bit of the fade being dragged. If the handler asked for another
    // value, SendSelectionChanging has already dealt with it, and the dragged length must not be
    // stored over it.
    const int applied = in ? SendSelectionChanging(tlscFadeIn, s, e, length, FadeOut, 1) & 1
                           : SendSelectionChanging(tlscFadeOut, s, e, FadeIn, length, 2) & 2;
    if (!applied)
        StoreFade(in, length);
    // MouseUp reads this to report the fade once the button is released.
    LastChange = in ? tlscFadeIn : tlscFadeOut;
}

void TKivSelection3::SetFadeInFromScr(int px) {
    FadeFromScr(true, px);
}

void TKivSelection3::SetFadeOutFromScr(int px) {
    FadeFromScr(false, px);
}

void TKivSelection3::SerFadeEnabled(bool v) {
    if (v == FadeEnabled)
        return;
    FadeEnabled = v;
    RedrawMe();
}

// Layout -------------------------------------------------------------------------------------

void TKivSelection3::SetDrawRect(TRect r, bool recalculate) {
    if (r == DrawRect)
        return;
    TKivLine3* line = Line();
    const bool sizeChanged = r.Width() != DrawRect.Width() || r.Height() != DrawRect.Height();
    int direction = 0;
    if (!sizeChanged) {
        if (line)
            line->FullRepaint();
    } else {
        Changed = true;
        if (line)
            line->FullRepaint();
        // A new height makes the cached background useless. A new width alone does not, and is
        // judged further down against the visible part.
        if (r.Height() != DrawRect.Height())
            SkinCache.reset();
        // -1 means that only the left edge moved, 1 any other change of width; SetEnvelopeRect
        // uses it to tell the envelopes which end is changing.
        if (r.left != DrawRect.left && r.right == DrawRect.right)
            direction = -1;
        else if (r.Width() != DrawRect.Width())
            direction = 1;
        Height = r.Height();
        Width = r.Width();
    }
    if (ItemCache && static_cast<int>(ItemCache->GetWidth()) != Width)
        Changed = true;
    double newStart = StartPos, newEnd = EndPos;
    // Just the edge that moved is converted to time. Converting the other one too would replace
    // its exact time with one rounded to a pixel.
    if (recalculate && param) {
        if (r.left != DrawRect.left)
            newStart = param->Param(6, r.left);
        if (r.right != DrawRect.right)
            newEnd = param->Param(6, r.right);
    }
    const TRect oldPaint = PaintRect;
    DrawRect = r;
    PaintRect = r;
    ViewEndPixel = param ? param->Param(4, param->Param(3, 1.0)) : 0;
    // PaintRect is the part of DrawRect inside the view: with DrawRect from -40 to 200 and
    // ViewEndPixel at 150, it runs from 0 to 150.
    if (PaintRect.left < 0)
        PaintRect.left = 0;
    if (ViewEndPixel > 0 && ViewEndPixel < PaintRect.right)
        PaintRect.right = Trunc(ViewEndPixel);
    // A cut-off clip shows another part of itself when it scrolls, so its image must be made
    // again; a clip in full view merely moves and can keep it.
    if (!(PaintRect == oldPaint) && !(PaintRect == DrawRect))
        Changed = true;
    if (PaintRect.Width() != oldPaint.Width() && SkinCache) {
        // A cached background at least as wide as the visible part is kept, since DrawItem can
        // draw from it, unless the zoom has changed.
        if ((param && param->ZoomChanged) ||
            static_cast<int>(SkinCache->GetWidth()) < PaintRect.Width())
            SkinCache.reset();
    }
    if (!recalculate || (SameTime(newStart, StartPos) && SameTime(newEnd, EndPos)))
        direction = 0;
    // This runs after DrawRect is stored because the handler may alter the times, which brings
    // control back into this method with a corrected rectangle.
    if (recalculate)
        SetViewRect(newStart, newEnd, false);
    SetEnvelopeRect(direction);
}

void TKivSelection3::SetEnvelopeRect(int direction) {
    const int clip = PaintRect.left - DrawRect.left;
    // Envelopes are placed relative to the visible part, so the hidden pixels on the left become a
    // negative start: a clip 240 wide with 40 hidden gets -40 to 200.
    TRect r(-clip, 0, DrawRect.Width() - clip, DrawRect.Height());
    // The envelopes are told of a change from outside only when no mouse gesture or zoom is
    // running and an edge really moved in time.
    const bool wrap = MouseMode == 0 && !Zooming && direction != 0;
    for (auto& e : Envelopes) {
        if (wrap)
            e->BeginExternChange(direction == 1);
        e->SetDrawRect(r);
        if (wrap)
            e->EndExternChange();
        r.top -= e->PointRadius;
        r.bottom += e->PointRadius;
    }
}

void TKivSelection3::Zoom() {
    if (!param)
        return;
    const int left = kivtl::PixelOf(param->Param(4, StartPos));
    const int right = kivtl::PixelOf(param->Param(4, EndPos));
    // A difference of one pixel can come from rounding the two edges while scrolling, so it does
    // not count as a new scale for the envelopes.
    if (std::abs((right - left) - Width) > 1)
        for (auto& e : Envelopes)
            e->Zoom();
    Zooming = true;
    const TRect oldPaint = PaintRect;
    SetDrawRect(TRect(left, DrawRect.top, right, DrawRect.bottom), false);
    if (!(PaintRect == oldPaint) && IsVisible() && !(PaintRect == DrawRect))
        Changed = true;
    Zooming = false;
    // The pixel widths are derived from the fade times and go stale with the scale; HitTest and
    // FadeFromScr work with them.
    FadeInPixels = Trunc(param->Param(5, FadeIn));
    FadeOutPixels = Trunc(param->Param(5, FadeOut));
    if (Changed && Line())
        Line()->Changed = true;
}

// Envelopes ----------------------------------------------------------------------------------

TKivEnvelope3* TKivSelection3::GetEnvelope(int i) const {
    return i < 0 || i >= GetEnvelopeCount() ? nullptr : Envelopes[i].get();
}

void TKivSelection3::SetEvent(TKivEnvelope3* e) {
    if (!e)
        return;
    e->param = param;
    e->OnRedraw = [this] { RedrawMe(); };
    // The handler is looked up when the event fires, so OnAddEnvelopePoint may be set or replaced
    // after the envelope was bound. The other two point events work the same way.
    e->OnAddPoint = [this](TKivEnvelope3* env, int i) {
        if (OnAddEnvelopePoint)
            OnAddEnvelopePoint(Sender(), Line(), this, env, i);
    };
    e->OnDeletePoint = [this](TKivEnvelope3* env, int i) {
        if (OnDeleteEnvelopePoint)
            OnDeleteEnvelopePoint(Sender(), Line(), this, env, i);
    };
    e->OnChangePoint = [this](TKivEnvelope3* env, int i) {
        if (OnChangeEnvelopePoint)
            OnChangeEnvelopePoint(Sender(), Line(), this, env, i);
    };
    // An envelope bound without param gets no borders, so SetEvents has to run again once param is
    // set.
    if (param)
        e->SetBounds(param->EnvelopeBorderInPixel, param->TopEnvelopeBorder,
                     param->BottomEnvelopeBorder);
}

void TKivSelection3::SetEvents() {
    for (auto& e : Envelopes)
        SetEvent(e.get());
}

void TKivSelection3::Unbind(TKivEnvelope3* e) {
    // The callbacks capture this clip. An envelope that is handed out can outlive it and would
    // then call into a destroyed object.
    e->OnRedraw = nullptr;
    e->OnAddPoint = nullptr;
    e->OnDeletePoint = nullptr;
    e->OnChangePoint = nullptr;
    e->param = nullptr;
}

TKivEnvelope3* TKivSelection3::AddEnvelope(TKivTLEnvelopeType type, double startValue,
                                           double endValue) {
    auto owned = std::make_unique<TKivEnvelope3>(type);
    TKivEnvelope3* e = owned.get();
    // Binding comes first so that param and the borders are in place when the points are added.
    // Point times count from the start of the clip: a clip from 5 to 12 gets points at 0 and 7.
    SetEvent(e);
    e->AddPoint(0, startValue);
    e->AddPoint(EndPos - StartPos, endValue);
    Envelopes.push_back(std::move(owned));
    SetEnvelopeRect(0);
    SetActiveEnvelopeIndex(GetEnvelopeCount() - 1);
    return e;
}

std::unique_ptr<TKivEnvelope3> TKivSelection3::DeleteEnvelope(int i) {
    if (i < 0 || i >= GetEnvelopeCount())
        return nullptr;
    // Ownership passes to the caller, so ignoring the result destroys the envelope.
    std::unique_ptr<TKivEnvelope3> e = std::move(Envelopes[i]);
    Envelopes.erase(Envelopes.begin() + i);
    Unbind(e.get());
    if (e.get() == ActiveEnvelope) {
        // A running point or line drag belongs to the envelope being removed. If it went on, the
        // next move would edit the neighbour that becomes active below.
        if (MouseMode == 3 || MouseMode == 4)
            MouseMode = 0;
        ActiveEnvelope = nullptr;
        ActiveEnvelopeIndex = -1;
        // The envelope that slides into the freed place becomes active, or the last one if there
        // is none: of three, removing 0 activates the new 0, removing 2 activates 1. Removing the
        // only one gives -1 and leaves nothing active.
        const int next = i < GetEnvelopeCount() ? i : GetEnvelopeCount() - 1;
        if (next >= 0) {
            ActiveEnvelopeIndex = next;
            ActiveEnvelope = Envelopes[next].get();
        }
    } else if (ActiveEnvelopeIndex > i) {
        // The index follows the active envelope it names.
        --ActiveEnvelopeIndex;
    }
    if (HitEnvelopeIndex >= GetEnvelopeCount())
        HitEnvelopeIndex = -1;
    RedrawMe();
    return e;
}

void TKivSelection3::ClearEnvelope() {
    Envelopes.clear();
    // The pointer refers to an object the vector has just destroyed.
    ActiveEnvelope = nullptr;
    ActiveEnvelopeIndex = -1;
    HitEnvelopeIndex = -1;
}

void TKivSelection3::SetActiveEnvelopeIndex(int i) {
    if (i == ActiveEnvelopeIndex || i < 0 || i >= GetEnvelopeCount())
        return;
    if (ActiveEnvelope)
        ActiveEnvelope->SetSelected(false);
    ActiveEnvelopeIndex = i;
    ActiveEnvelope = Envelopes[i].get();
    ActiveEnvelope->SetSelected(Selected);
}

TKivEnvelope3* TKivSelection3::GetEnvelopeByCoordinate(int x, int y, int& index, int& previous) {
    index = previous = -1;
    // The given x counts from DrawRect.left, while envelopes are hit-tested from the left edge of
    // the visible part, so the hidden pixels are taken off.
    const TPoint p(x - (PaintRect.left - DrawRect.left), y);
    for (auto& e : Envelopes) {
        const int code = e->HitTest(p);
        if (code == 2003) {
            // On a point both indices name that point. On the line between points, index is the
            // point found by FindIndex and previous the one before it.
            index = previous = e->HitPoint();
            return e.get();
        }
        if (code == 2004) {
            index = e->FindIndex(false, x);
            previous = index - 1;
            return e.get();
        }
    }
    return nullptr;
}

void TKivSelection3::SendMouseUpToEnv() {
    if (ActiveEnvelope)
        ActiveEnvelope->SendMouseEvent();
}

// Mouse --------------------------------------------------------------------------------------

int TKivSelection3::HitTest(TPoint pt, TKivDrawItem3*) {
    if (!IsVisible() || !PaintRect.Contains(pt))
        return 1000;
    // Envelopes are painted over the clip, so they are asked before the fade handles and the body.
    // HitEnvelopeIndex remembers the one hit for MouseDown and for the cursor choice in MouseMove.
    for (int i = 0; i < GetEnvelopeCount(); ++i) {
        const int code = Envelopes[i]->HitTest(TPoint(pt.x - PaintRect.left, pt.y - PaintRect.top));
        if (code > 0) {
            HitEnvelopeIndex = i;
            return code;
        }
    }
    if (FadeEnabled) {
        // Both handles reach 5 pixels inwards from their fade line. With a left edge of 100 and a
        // fade of 20, the fade-in handle covers x 120 to 125; where the two overlap, fade-in wins.
        const int in = DrawRect.left + FadeInPixels;
        if (pt.x >= in && pt.x <= in + 5)
            return 2001;
        const int out = DrawRect.right - FadeOutPixels;
        if (pt.x >= out - 5 && pt.x <= out)
            return 2002;
    }
    return 2000;
}

int TKivSelection3::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Enabled) {
        MouseMode = 0;
        return 0;
    }
    if (button == mbRight) {
        MouseMode = 5;
        return 5;
    }
    // Codes 2001 to 2004 become modes 1 to 4. A press on the body gives 0, so the clip starts no
    // gesture of its own there.
    MouseMode = HitTest(TPoint(x, y), nullptr) - 2000;
    if ((MouseMode == 3 || MouseMode == 4) && HitEnvelopeIndex != ActiveEnvelopeIndex) {
        if (ActiveEnvelope)
            ActiveEnvelope->SetSelected(false);
        if (TKivEnvelope3* hit = GetEnvelope(HitEnvelopeIndex)) {
            hit->SetSelected(true);
            ActiveEnvelope = hit;
            ActiveEnvelopeIndex = HitEnvelopeIndex;
        }
    }
    // CursorAccepted holds the answer of the last MouseMove, so a zone the handler refused starts
    // no gesture.
    if (CursorAccepted) {
        const int ex = x - PaintRect.left, ey = y - PaintRect.top;
        if (MouseMode == 4 && ActiveEnvelope) {
            if (!shift.Contains(ssCtrl))
                ActiveEnvelope->StartMoveLine(ex, ey);
            else if (ActiveEnvelope->Type != etConstant && ActiveEnvelope->Type != etLine) {
                // Ctrl on the line adds a point and switches to mode 3, so the moves that follow
                // drag a point instead of the line.
                MouseMode = 3;
                ActiveEnvelope->InternalAddPointByCoordinate(ex, ey);
            }
        } else if (MouseMode == 1 || MouseMode == 2) {
            double s = StartPos, e = EndPos;
            SendSelectionChanging(tlscBegin, s, e, FadeIn, FadeOut, MouseMode);
            // The handler may have changed the clip during the first call, so the times are read
            // again before the second one.
            s = StartPos;
            e = EndPos;
            SendSelectionChanging(MouseMode == 1 ? tlscFadeIn : tlscFadeOut, s, e, FadeIn, FadeOut,
                                  MouseMode);
        }
    }
    // The caller still learns which zone was pressed when the gesture is refused and MouseMode is
    // cleared.
    const int mode = MouseMode;
    if (!CursorAccepted)
        MouseMode = 0;
    return mode;
}

int TKivSelection3::MouseMove(TShiftState, int x, int y, const TKivTLTryChangeCursor& handler,
                              bool& accept) {
    TKivTimeLineOwner* owner = param ? param->owner : nullptr;
    const int ex = x - PaintRect.left, ey = y - PaintRect.top;
    switch (MouseMode) {
    case 1:
        SetFadeInFromScr(x - DrawRect.left);
        return 0;
    case 2:
        SetFadeOutFromScr(DrawRect.right - x);
        return 0;
    case 3:
        // A negative result ends the drag; later moves then go back to choosing a cursor.
        if (ActiveEnvelope &&
            ActiveEnvelope->SetPointValueByCoordinate(ActiveEnvelope->HitPoint(), ex, ey) < 0)
            MouseMode = 0;
        return 0;
    case 4:
        if (ActiveEnvelope) {
            // A constant envelope stays level because its points 0 and 1, at the two ends of the
            // clip, both get the same y.
            if (ActiveEnvelope->Type == etConstant) {
                ActiveEnvelope->SetPointValueByCoordinate(0, 0, ey);
                ActiveEnvelope->SetPointValueByCoordinate(1, DrawRect.Width(), ey);
            } else {
                ActiveEnvelope->MoveLine(ex, ey);
            }
        }
        return 0;
    case 0:
        break;
    default:
        if (owner)
            owner->SetOwnerCursor(crDefault, false);
        return 0;
    }
    const int code = HitTest(TPoint(x, y), nullptr);
    int zone = 0;
    TCursor cursor = crDefault;
    void* subject = this;
    switch (code) {
    case 2000:
        zone = 9;
        cursor = kivtlcursor::Hand;
        break;
    case 2001:
        zone = 5;
        cursor = kivtlcursor::MoveR;
        break;
    case 2002:
        zone = 6;
        cursor = kivtlcursor::MoveL;
        break;
    case 2003:
        zone = 8;
        cursor = kivtlcursor::Move;
        subject = GetEnvelope(HitEnvelopeIndex);
        break;
    case 2004:
        zone = 7;
        cursor = kivtlcursor::MoveV;
        subject = GetEnvelope(HitEnvelopeIndex);
        break;
    default:
        CursorAccepted = false;
        if (owner)
            owner->SetOwnerCursor(crDefault, false);
        return 0;
    }
    // The zone is accepted unless the handler vetoes it. The answer is kept for the next MouseDown
    // or DblClick, and crossing into no zone clears it.
    accept = true;
    if (handler)
        handler(Sender(), subject, zone, accept);
    CursorAccepted = accept;
    if (!owner)
        return 0;
    // A refusal resets the cursor over the body only; over a handle or an envelope the cursor
    // stays as it was.
    if (accept)
        owner->SetOwnerCursor(cursor, code == 2000);
    else if (code == 2000)
        owner->SetOwnerCursor(crDefault, false);
    return 0;
}

int TKivSelection3::MouseUp(TMouseButton, TShiftState, int, int) {
    if (MouseMode == 3 || MouseMode == 4)
        SendMouseUpToEnv();
    if (MouseMode == 1 || MouseMode == 2) {
        double s = StartPos, e = EndPos;
        SendSelectionChanging(tlscFinish, s, e, FadeIn, FadeOut, MouseMode);
    }
    // LastChange is set when a change is stored, so a click that changed nothing reports nothing.
    // Clearing it afterwards keeps the same change from being reported twice.
    if (LastChange != tlscBegin && LastChange != tlscNone) {
        if (OnSelectionChange)
            OnSelectionChange(Sender(), LastChange, Line(), this, StartPos, EndPos, FadeIn,
                              FadeOut);
        LastChange = tlscNone;
    }
    MouseMode = 0;
    return 0;
}

bool TKivSelection3::DblClick(TPoint pt) {
    // The first press of the double click may have started a gesture, which must not go on.
    MouseMode = 0;
    if (!DrawRect.Contains(pt))
        return false;
    if (HitTest(pt, nullptr) == 2004 && CursorAccepted && ActiveEnvelope)
        ActiveEnvelope->InternalAddPointByCoordinate(pt.x - PaintRect.left, pt.y - PaintRect.top);
    else if (param && param->OnDblClick)
        param->OnDblClick(param->sender, this, 0);
    return true;
}

void TKivSelection3::BeginExternChange(bool endEdge) {
    // Mode -1 lets SetViewRect record LastChange without asking the handler again. EndExternChange
    // must follow, since it restores mode 0 and sends the final report.
    MouseMode = -1;
    double s = StartPos, e = EndPos;
    SendSelectionChanging(tlscBegin, s, e, FadeIn, FadeOut, endEdge ? 2 : 1);
    for (auto& env : Envelopes)
        env->BeginExternChange(endEdge);
    s = StartPos;
    e = EndPos;
    SendSelectionChanging(endEdge ? tlscEnd : tlscStart, s, e, FadeIn, FadeOut, endEdge ? 2 : 1);
}

void TKivSelection3::EndExternChange() {
    MouseMode = 0;
    if (LastChange != tlscBegin && LastChange != tlscNone) {
        if (OnSelectionChange)
            OnSelectionChange(Sender(), LastChange, Line(), this, StartPos, EndPos, FadeIn,
                              FadeOut);
        LastChange = tlscNone;
    }
    for (auto& env : Envelopes)
        env->EndExternChange();
    double s = StartPos, e = EndPos;
    SendSelectionChanging(tlscFinish, s, e, FadeIn, FadeOut, 0);
}

// Painting -----------------------------------------------------------------------------------

void TKivSelection3::DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) {
    if (!DefaultDraw || !bitmap)
        return;
    const int w = bitmap->Width(), h = bitmap->Height();
    TKivSelectionSkinData* record = SkinIndex >= 0 ? SkinRecord<TKivSelectionSkinData>() : nullptr;
    if (!record) {
        DrawPlainBody(bitmap);
    } else if (SkinCache) {
        const int cw = static_cast<int>(SkinCache->GetWidth());
        const int ch = static_cast<int>(SkinCache->GetHeight());
        // When the left side is hidden and the cache is wider than the view, the right-hand part
        // is drawn: a cache of 240 on a bitmap of 200 is read from x 40.
        if (DrawRect.left < PaintRect.left && cw > PaintRect.Width())
            graphics->DrawImage(SkinCache.get(), Gdiplus::Rect(0, 0, w, h), cw - w, 0, w, ch,
                                Gdiplus::UnitPixel);
        else
            graphics->DrawImage(SkinCache.get(), 0, 0, w, h);
    } else if (!DrawSkinBody(bitmap, record, Selected)) {
        return; // neither background nor caption; envelopes still follow
    }
    DrawAlignText(bitmap->Canvas(), Caption, TRect(0, 0, w, h), GetFont(), TLTextAlign);
    DrawInternalArea(bitmap, graphics, TRect(0, 0, w, h));
}

void TKivSelection3::DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics*, TRect) {
    if (!FadeEnabled || !bitmap)
        return;
    TColor colour = clBtnShadow;
    if (auto* record = SkinIndex >= 0 ? SkinRecord<TKivSelectionSkinData>() : nullptr)
        colour = !Enabled ? record->DisabledFadeColor
                          : (Selected ? record->SelectFadeColor : record->FadeColor);
    const int w = bitmap->Width();
    HDC dc = bitmap->Canvas()->Handle();
    const COLORREF old = SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(colour)));
    // The bitmap starts at PaintRect.left, so the hidden part is taken off: a fade of 20 in a clip
    // starting at -10 is drawn at x 10. A line that falls outside the bitmap is left out.
    const int in = FadeInPixels + DrawRect.left - PaintRect.left;
    if (FadeIn > 0 && in > 0 && in < w)
        DrawDotVertLineRect(bitmap->Canvas(), in, 0, PaintRect.bottom, 0);
    const int out = DrawRect.right - PaintRect.left - FadeOutPixels - 1;
    if (FadeOut > 0 && out > 0 && out < w)
        DrawDotVertLineRect(bitmap->Canvas(), out, 0, PaintRect.bottom, 0);
    SetBkColor(dc, old);
}

void TKivSelection3::DrawAfterEvent(TBitmap*, Gdiplus::Graphics* graphics) {
    if (Envelopes.empty() || !graphics)
        return;
    graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // The number of hidden pixels on the left is passed along so that each curve lines up with the
    // visible part.
    for (auto& e : Envelopes)
        e->Draw(graphics, PaintRect.left - DrawRect.left);
}

void TKivSelection3::DrawBitmap(Gdiplus::Graphics* graphics, TRect r) {
    TKivLine3* line = Line();
    if (!graphics || !ItemCache)
        return;
    // Opaque clips and the other superposition modes need no blending and take the plain path.
    if (!line || line->Superposition != spInsertIn || Transparency == 1.0f) {
        TKivDrawItem3::DrawBitmap(graphics, r);
        return;
    }
    Gdiplus::ColorMatrix matrix{};
    for (int i = 0; i < 5; ++i)
        matrix.m[i][i] = 1.0f;
    // In an identity matrix this entry scales alpha alone, so 0.5 halves the opacity and leaves
    // the colours unchanged.
    matrix.m[3][3] = Transparency;
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&matrix);
    const INT w = static_cast<INT>(ItemCache->GetWidth());
    const INT h = static_cast<INT>(ItemCache->GetHeight());
    graphics->DrawImage(ItemCache.get(), Gdiplus::Rect(r.left, r.top, w, h), 0, 0, w, h,
                        Gdiplus::UnitPixel, &attributes);
}

/*
 * Keeps a list of time and value points in time order, reads it as a constant, a line, a polyline
 * or a smoothed curve, and lets the mouse or a changing width edit it. SetDrawRect stores the
 * outer rectangle and RecalculateRect derives area_ from it, on which the conversions between
 * values and pixels rest. The point setters change points_ and call RedrawMe, which marks the
 * picture and, for changes of shape, the curve samples stale; Draw rebuilds the samples through
 * CreateBezierArray. A segment drag runs StartMoveLine, MoveLine, SendMouseEvent; an edge drag
 * runs BeginExternChange, SetDrawRect as the width changes, then EndExternChange. During an edge
 * drag movingPoint_ is an index into points_, so code that inserts or removes points has to keep
 * it in step.
 */
#include "components/timeline/KivEnvelope.h"

#include <algorithm>
#include <cmath>

#include "components/skinrecords/KivTimelineSkinRecords.h"
#include "components/timeline/KivTimelineMath.h"
#include "platform/skin/SkinData.h"

using kivtl::SameTime;
using kivtl::Trunc;

TKivEnvelope3::TKivEnvelope3(TKivTLEnvelopeType type) : Type(type) {}

// Conversions --------------------------------------------------------------------------------

double TKivEnvelope3::EnvelopeToPoint(double v) const {
    // Pixels grow downwards while values grow upwards, hence the subtraction from the bottom. With
    // values 0 to 100 and an area from 20 to 120, the value 25 lies at 120 - 25 * 100 / 100 = 95.
    // Values outside the range are not clamped and land outside the area.
    const double range = MaxY - MinY;
    const double h = area_.bottom - area_.top;
    // A zero range or a flat area has no scale: every value lies on the bottom.
    if (range == 0 || h == 0 || std::isnan(v))
        return area_.bottom;
    return area_.bottom - (v - MinY) * h / range;
}

double TKivEnvelope3::PointToEnvelope(double y) const {
    const double range = MaxY - MinY;
    const double h = area_.bottom - area_.top;
    if (range == 0 || h == 0 || std::isnan(y))
        return MinY;
    // The inverse of EnvelopeToPoint: in the same area, pixel 95 gives 0 + 25 * 100 / 100 = 25.
    return MinY + (area_.bottom - y) * range / h;
}

int TKivEnvelope3::EnvelopeLenToPointLen(double len) const {
    // A length has no origin, so MinY and the area's bottom drop out; both the length and the
    // range are cut to whole numbers first.
    return kivtl::MulDiv(Trunc(len), area_.bottom - area_.top, Trunc(MaxY - MinY));
}

int TKivEnvelope3::PointLenToEnvelopeLen(int len) const {
    return kivtl::MulDiv(len, Trunc(MaxY - MinY), area_.bottom - area_.top);
}

double TKivEnvelope3::TimeToPixels(double t) const {
    // Without a param, one time unit counts as one pixel. The result is a distance from the left
    // of the area, so painting code still adds area_.left.
    return param ? param->Param(5, t) : t;
}

double TKivEnvelope3::PixelsToTime(double px) const {
    return param ? param->Param(7, px) : px;
}

// Properties ---------------------------------------------------------------------------------

void TKivEnvelope3::RedrawMe(bool curveDirty) {
    changed = true;
    // Assigned, not combined: passing false would cancel a rebuild that is still pending. Setters
    // that leave the shape alone therefore pass the current curveDirty_ back in.
    curveDirty_ = curveDirty;
    if (OnRedraw)
        OnRedraw();
}

void TKivEnvelope3::SetBounds(bool inPixel, int top, int bottom) {
    if (inPixel == EnvelopeBorderInPixel && top == TopEnvelopeBorder &&
        bottom == BottomEnvelopeBorder)
        return;
    EnvelopeBorderInPixel = inPixel;
    // The top border must not lie below the bottom one: a top of 10 with a bottom of 40 is stored
    // as 41. Equal borders are kept and give a flat area, which the conversions handle.
    TopEnvelopeBorder = top < bottom ? bottom + 1 : top;
    BottomEnvelopeBorder = bottom;
    RecalculateRect();
    RedrawMe(true);
}

// Both borders are measured upwards from the bottom of the given rectangle, in pixels or in
// percent of its height. For a rectangle from 0 to 200 with borders of 90 and 10 percent, the area
// runs from 200 - 180 = 20 to 200 - 20 = 180.
void TKivEnvelope3::RecalculateRect() {
    area_.left = given_.left;
    area_.right = given_.right;
    if (EnvelopeBorderInPixel) {
        area_.top = given_.bottom - TopEnvelopeBorder;
        area_.bottom = given_.bottom - BottomEnvelopeBorder;
    } else {
        const int h = given_.bottom - given_.top;
        area_.top = given_.bottom - kivtl::MulDiv(TopEnvelopeBorder, h, 100);
        area_.bottom = given_.bottom - kivtl::MulDiv(BottomEnvelopeBorder, h, 100);
    }
}

void TKivEnvelope3::SetLineWidth(int w) {
    if (w <= 0 || w == LineWidth)
        return;
    LineWidth = w;
    RedrawMe(curveDirty_);
}

void TKivEnvelope3::SetPointRadius(int r) {
    if (r <= 0 || r == PointRadius)
        return;
    PointRadius = r;
    RedrawMe(curveDirty_);
}

// The stored point values stay as they are and only their place on screen moves. The curve samples
// hold pixel heights, so they have to be rebuilt.
void TKivEnvelope3::SetMinY(double v) {
    if (std::isnan(v))
        return;
    MinY = v;
    RedrawMe(true);
}

void TKivEnvelope3::SetMaxY(double v) {
    if (std::isnan(v))
        return;
    MaxY = v;
    RedrawMe(true);
}

void TKivEnvelope3::SetVisible(bool v) {
    if (v == Visible)
        return;
    Visible = v;
    RedrawMe(true);
}

void TKivEnvelope3::SetEnabled(bool v) {
    if (v == Enabled)
        return;
    Enabled = v;
    RedrawMe(curveDirty_);
}

void TKivEnvelope3::SetSelected(bool v) {
    if (v == Selected)
        return;
    Selected = v;
    RedrawMe(curveDirty_);
}

void TKivEnvelope3::SetType(TKivTLEnvelopeType t) {
    if (t == Type)
        return;
    // The points survive a change of type; only the samples go, since no type but etCurve reads
    // them.
    if (t != etCurve)
        ClearSamples();
    Type = t;
    RedrawMe(true);
}

void TKivEnvelope3::SetSkinName(const std::string& name) {
    if (name == SkinName)
        return;
    SkinName = name;
    RedrawMe(curveDirty_);
}

void TKivEnvelope3::GetSkinData() {
    // Reset first, so that a missing param, owner or skin leaves null and Draw falls back to its
    // plain colours. Draw repeats the lookup at each paint that gets past its early checks.
    skinRecord = nullptr;
    if (!param || !param->owner)
        return;
    if (TspSkinData* skin = param->owner->OwnerSkinData())
        skinRecord = skin->FindRecord<TKivEnvelopeSkinData>(SkinName);
}

void TKivEnvelope3::ClearSamples() {
    sampledX_.clear();
    sampledY_.clear();
    // A count of zero is what makes GetCurrentValue and HitTest fall back from the curve to
    // straight segments.
    sampleCount_ = 0;
}

// Points -------------------------------------------------------------------------------------

double TKivEnvelope3::GetValueX(int i) const {
    // An index out of range yields 0, which a caller cannot tell from a real zero.
    return i < 0 || i >= GetCountNew() ? 0 : points_[i].X;
}

double TKivEnvelope3::GetValueY(int i) const {
    return i < 0 || i >= GetCountNew() ? 0 : points_[i].Y;
}

TKivPoint TKivEnvelope3::GetValue(int i) const {
    return i < 0 || i >= GetCountNew() ? TKivPoint() : points_[i];
}

// Returns the first point not earlier than x, or the point count when there is none: with times 0,
// 10 and 20, x = 15 gives 2 and x = 10 gives 1. If asValue is false, x is in pixels from the left
// of the area. Landing on a point also clears resizeDirection_, so GetCurrentValue then uses the
// ordinary pair of neighbours.
int TKivEnvelope3::FindIndex(bool asValue, double x) {
    if (!asValue)
        x = PixelsToTime(x);
    const int n = GetCountNew();
    int i = 0;
    while (i < n && points_[i].X < x)
        ++i;
    if (i < n && SameTime(points_[i].X, x))
        resizeDirection_ = 0;
    return i;
}

// Moves a point in time and keeps the list sorted, so the point may end at another index. That
// index is left in currentPoint_, and callers have to go on with it instead of i.
void TKivEnvelope3::SetValueX(int i, double t) {
    if (i < 0 || i >= GetCountNew() || std::isnan(t))
        return;
    // A time equal to the predecessor's goes one unit later; if that passes the next point, the
    // reordering below takes care of it.
    if (i > 0 && t == points_[i - 1].X)
        t += 1.0;
    int at = i;
    const bool before = i > 0 && t < points_[i - 1].X;
    const bool after = i < GetCountNew() - 1 && t > points_[i + 1].X;
    if (before || after) {
        TKivPoint p = points_[i];
        points_.erase(points_.begin() + i);
        at = 0;
        while (at < GetCountNew() && points_[at].X < t)
            ++at;
        points_.insert(points_.begin() + at, p);
        if (edgeMode_ != 0 && movingPoint_ >= 0) {
            if (movingPoint_ == i)
                movingPoint_ = at;
            else {
                // Follows the dragged point through the removal at i and the insertion at `at`.
                // With i = 3, at = 1 and movingPoint_ = 2, the removal changes nothing and the
                // insertion pushes it to 3.
                int m = movingPoint_;
                if (m > i)
                    --m;
                if (m >= at)
                    ++m;
                movingPoint_ = m;
            }
        }
    }
    points_[at].X = t;
    currentPoint_ = at;
    RedrawMe(true);
}

void TKivEnvelope3::SetValueY(int i, double v) {
    if (i < 0 || i >= GetCountNew() || std::isnan(v))
        return;
    points_[i].Y = v;
    RedrawMe(true);
}

void TKivEnvelope3::SetValue(int i, TKivPoint p) {
    if (i < 0 || i >= GetCountNew())
        return;
    // The time goes first because it may reorder the points; the value then goes to the index
    // SetValueX left in currentPoint_.
    SetValueX(i, p.X);
    SetValueY(currentPoint_, p.Y);
}

// A new point goes before existing ones of the same time. No event or redraw is raised here, which
// is left to the caller.
int TKivEnvelope3::Insert(double time, double value) {
    int at = 0;
    while (at < GetCountNew() && points_[at].X < time)
        ++at;
    points_.insert(points_.begin() + at, TKivPoint(time, value));
    return at;
}

int TKivEnvelope3::AddPoint(double time, double value) {
    // Constants and lines hold at most two points through this path; -1 tells the caller that
    // nothing was added.
    if ((Type == etConstant || Type == etLine) && GetCountNew() >= 2)
        return -1;
    if (std::isnan(time) || std::isnan(value))
        return -1;
    const int at = Insert(time, value);
    if (movingPoint_ >= at && edgeMode_ != 0)
        ++movingPoint_;
    RedrawMe(true);
    return at;
}

void TKivEnvelope3::DeletePoint(int i) {
    if (i < 0 || i >= GetCountNew())
        return;
    // The event comes before the removal, so a listener can still read the point at i.
    if (OnDeletePoint)
        OnDeletePoint(this, i);
    if (movingPoint_ > i)
        --movingPoint_;
    points_.erase(points_.begin() + i);
    RedrawMe(true);
}

void TKivEnvelope3::Clear() {
    // The first and last points stay, because they mark the two ends of the envelope; the erase
    // range needs more than two points to be worth running.
    if (points_.size() > 2)
        points_.erase(points_.begin() + 1, points_.end() - 1);
    for (TKivPoint& p : points_)
        p.Y = (MaxY - MinY) * 0.5;
    RedrawMe(true);
}

// Curve values -------------------------------------------------------------------------------

double TKivEnvelope3::LineValueBetweenPoint(int i, int j, bool asValue, double x) {
    const int n = GetCountNew();
    if (n == 0)
        return 0;
    if (i > j)
        std::swap(i, j);
    auto out = [&](double v) { return asValue ? v : EnvelopeToPoint(v); };
    if (i < 0)
        return out(points_.front().Y);
    if (j >= n)
        return out(points_.back().Y);
    if (!asValue)
        x = PixelsToTime(x);
    if (SameTime(x, points_[i].X))
        return out(points_[i].Y);
    if (SameTime(x, points_[j].X))
        return out(points_[j].Y);
    double x1 = points_[i].X, y1 = points_[i].Y;
    double x2 = points_[j].X, y2 = points_[j].Y;
    // During an edge drag a line takes its second end from what BeginExternChange saved, because
    // points_ then holds an extra copy and a point on the move.
    if (Type == etLine && edgeMode_ != 0) {
        x2 = savedEndTime_;
        y2 = savedEndValue_;
    }
    // Two points at one time would divide by zero; the first one's value is used.
    if (x2 == x1)
        return out(y1);
    // The straight line through both points: for (10, 20) and (30, 60), x = 15 gives (40 * 15 + 20
    // * 30 - 10 * 60) / 20 = 30.
    return out(((y2 - y1) * x + y1 * x2 - x1 * y2) / (x2 - x1));
}

double TKivEnvelope3::GetCurrentValue(double x, bool asValue) {
    const int n = GetCountNew();
    if (n == 0)
        return asValue ? 0 : EnvelopeToPoint(0);
    switch (Type) {
    case etConstant:
        return asValue ? points_[0].Y : EnvelopeToPoint(points_[0].Y);
    case etLine:
        return LineValueBetweenPoint(0, 1, asValue, x);
    default:
        break;
    }
    // The samples exist only after Draw has built them; until then a curve is read as straight
    // segments.
    if (Type == etCurve && sampleCount_ > 0 && n > 2)
        return BezierValueBetweenPoint(asValue, x);
    const int i = FindIndex(asValue, x);
    // Reading a value here overwrites currentPoint_, so an index left there by SetValueX must be
    // picked up before. While resizeDirection_ is set, one point is skipped: with i = 4, direction
    // -1 reads between 3 and 5, direction 1 between 2 and 4.
    currentPoint_ = resizeDirection_ == 1 ? i - 1 : i;
    return LineValueBetweenPoint(
        currentPoint_ - 1, resizeDirection_ != 0 ? currentPoint_ + 1 : currentPoint_, asValue, x);
}

// Looks up the samples, whose x is in pixels from the left of the area; a time is converted first.
// An x outside the sampled span yields 0.
double TKivEnvelope3::BezierValueBetweenPoint(bool asValue, double x) {
    if (asValue)
        x = TimeToPixels(x);
    const int n = sampleCount_;
    // A sequential read resumes at the last segment and only searches forward, so between
    // StartReadEnv and EndReadEnv x must not decrease. The clamp covers samples that were rebuilt
    // or cleared in the meantime.
    int from = sequentialRead_ ? std::clamp(lastSegment_, 0, std::max(0, n - 1)) : 0;
    double y = 0;
    bool found = false;
    for (int k = from; k < n && !found; ++k) {
        if (std::fabs(sampledX_[k] - x) < 0.0001) {
            y = sampledY_[k];
            found = true;
        } else if (k + 1 < n && sampledX_[k] <= x && x <= sampledX_[k + 1]) {
            const double x1 = sampledX_[k], y1 = sampledY_[k];
            const double x2 = sampledX_[k + 1], y2 = sampledY_[k + 1];
            // Neighbouring corners share a midpoint, so two samples can have the same x; the check
            // avoids a division by zero.
            y = x2 == x1 ? y1 : (x * (y2 - y1) + y1 * x2 - y2 * x1) / (x2 - x1);
            lastSegment_ = k;
            found = true;
        }
    }
    if (!found)
        return 0;
    // The height is cut to a whole pixel before it becomes a value, so a value read from a curve
    // is no finer than one pixel's step.
    return asValue ? PointToEnvelope(Trunc(y)) : y;
}

void TKivEnvelope3::StartReadEnv() {
    sequentialRead_ = true;
    lastSegment_ = 0;
}

void TKivEnvelope3::EndReadEnv() {
    sequentialRead_ = false;
    lastSegment_ = 0;
}

// Rounds off each inner point between the midpoints of its two sides. The curve passes through
// those midpoints and the two end points, but in general not through the inner points: with both
// midpoints at height 0 and the corner at 40, the curve is at 30 halfway. The samples depend on
// the scale and the area's height, so a change of either makes them stale.
int TKivEnvelope3::CreateBezierArray() {
    const int n = GetCountNew();
    // Fewer than three points have no corner, and fewer than two samples per corner would divide
    // by zero below.
    if (n <= 2 || samplesPerCorner_ < 2) {
        ClearSamples();
        return 0;
    }
    struct P {
        double x, y;
    };
    std::vector<P> px(n);
    for (int i = 0; i < n; ++i)
        px[i] = {TimeToPixels(points_[i].X), EnvelopeToPoint(points_[i].Y)};
    // One block for each inner point plus the two ends: 4 points with 10 samples per corner give 2
    // * 10 + 2 = 22.
    const int count = (n - 2) * samplesPerCorner_ + 2;
    sampledX_.assign(count, 0);
    sampledY_.assign(count, 0);
    int k = 0;
    sampledX_[k] = px[0].x;
    sampledY_[k++] = px[0].y;
    auto lerp = [](P a, P b, double t) { return P{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    for (int i = 1; i + 1 < n; ++i) {
        const P a = lerp(px[i - 1], px[i], 0.5);
        const P b = lerp(px[i], px[i + 1], 0.5);
        for (int s = 0; s < samplesPerCorner_; ++s) {
            const double t = static_cast<double>(s) / (samplesPerCorner_ - 1);
            // de Casteljau over A, P1, P1, B.
            const P q0 = lerp(a, px[i], t), q1 = lerp(px[i], px[i], t), q2 = lerp(px[i], b, t);
            const P r0 = lerp(q0, q1, t), r1 = lerp(q1, q2, t);
            const P p = lerp(r0, r1, t);
            sampledX_[k] = p.x;
            sampledY_[k++] = p.y;
        }
    }
    sampledX_[k] = px[n - 1].x;
    sampledY_[k] = px[n - 1].y;
    sampleCount_ = count;
    return count;
}

// Hit tests and mouse editing ----------------------------------------------------------------

int TKivEnvelope3::HitTest(TPoint pt) {
    const int n = GetCountNew();
    if (!Visible || n == 0)
        return -1;
    const int pointTol = std::max(PointRadius, 3);
    const double timeTol = PixelsToTime(PointRadius);
    const int curveTol = std::max(LineWidth, 3);
    const double t = PixelsToTime(pt.x - area_.left);
    const double y = pt.y;
    double curve = points_[0].Y;
    if (Type == etLine && n >= 2) {
        for (int e : {0, 1}) {
            if (std::fabs(t - points_[e].X) <= timeTol) {
                if (std::fabs(y - EnvelopeToPoint(points_[e].Y)) <= pointTol) {
                    hitPoint_ = e;
                    return 2003;
                }
                return -1;
            }
        }
        curve = LineValueBetweenPoint(0, 1, true, t);
    } else if (Type == etPolyline || Type == etCurve) {
        // Stays in force when no point is later than t: the curve continues flat after the last
        // one.
        curve = points_.back().Y;
        for (int i = 0; i < n; ++i) {
            const double py = EnvelopeToPoint(points_[i].Y);
            if (std::fabs(t - points_[i].X) <= timeTol) {
                if (std::fabs(y - py) <= pointTol) {
                    hitPoint_ = i;
                    return 2003;
                }
                // Two points at the same time form a vertical step, which counts as hit anywhere
                // between their heights.
                if (i > 0 && SameTime(points_[i].X, points_[i - 1].X)) {
                    const double prev = EnvelopeToPoint(points_[i - 1].Y);
                    if (y >= std::min(py, prev) - pointTol && y <= std::max(py, prev) + pointTol)
                        return 2004;
                }
            }
            // The first later point closes the segment under the cursor. For i = 0 the pair is -1
            // and 0, which gives the first value.
            if (points_[i].X > t) {
                if (Type == etCurve && sampleCount_ > 0 && n > 2)
                    curve = BezierValueBetweenPoint(true, t);
                else
                    curve = LineValueBetweenPoint(i - 1, i, true, t);
                break;
            }
        }
    }
    // Only the vertical distance is measured, with at least 3 pixels of tolerance so that thin
    // lines can still be grabbed.
    return std::fabs(y - EnvelopeToPoint(curve)) <= curveTol ? 2004 : -1;
}

int TKivEnvelope3::AddPointByCoordinate(int x, int y) {
    return InternalAddPointByCoordinate(x + area_.left, y + area_.top);
}

int TKivEnvelope3::InternalAddPointByCoordinate(int x, int y) {
    if ((Type == etConstant || Type == etLine) && GetCountNew() >= 2)
        return -1;
    const int band = std::max(LineWidth, 3);
    // A click slightly outside the area still counts: with a band of 3 and an area from 20 to 120,
    // whole y from 18 to 122 are accepted.
    if (y <= area_.top - band || y >= area_.bottom + band)
        return -1;
    if (x < area_.left || x > area_.right)
        return -1;
    const double t = PixelsToTime(x - area_.left);
    // Appended at the end, then put in order (an equal time moves one unit later).
    points_.emplace_back(t, 0.0);
    SetValueX(GetCountNew() - 1, t);
    const int at = currentPoint_;
    points_[at].Y = PointToEnvelope(y);
    hitPoint_ = at;
    RedrawMe(true);
    if (OnAddPoint)
        OnAddPoint(this, at);
    // Forgets any earlier drag, so a SendMouseEvent that follows does not report the new point as
    // changed as well.
    changedFirst_ = changedLast_ = -1;
    segmentDrag_ = 0;
    return at;
}

// The two end points keep to the ends of the envelope and only change value, while an inner point
// moves freely between its neighbours and is deleted when dragged well outside. Returns the index,
// or -1 when the index is invalid or the point was deleted.
int TKivEnvelope3::SetPointValueByCoordinate(int i, int x, int y) {
    const int n = GetCountNew();
    if (i < 0 || i >= n)
        return -1;
    currentPoint_ = i;
    const bool inner = i > 0 && i < n - 1;
    double t;
    if (i == 0)
        t = 0;
    else if (i == n - 1)
        t = PixelsToTime(area_.right - area_.left);
    else {
        t = PixelsToTime(x - area_.left);
        // Keeps one time unit to each neighbour: between 100 and 200 the point stays within 101 to
        // 199. With neighbours less than two units apart the limits cross, and the upper one wins.
        t = std::min(std::max(t, points_[i - 1].X + 1.0), points_[i + 1].X - 1.0);
    }
    double py = y;
    if (!inner) {
        py = std::clamp<double>(y, area_.top, std::max(area_.top, area_.bottom));
    } else {
        const bool offX = x < area_.left - 10 || x > area_.right + 10;
        bool off = offX;
        if (y < area_.top) {
            // Above the area the margin counts from the smaller of 0 and the area's top: with a
            // top of 20, y = -10 still sticks to the top and y = -11 deletes the point. Below, it
            // is 10 pixels from the bottom.
            if (y >= std::min(0, static_cast<int>(area_.top)) - 10)
                py = area_.top;
            else
                off = true;
        } else if (y > area_.bottom) {
            if (y <= area_.bottom + 10)
                py = area_.bottom;
            else
                off = true;
        }
        if (off) {
            DeletePoint(i);
            return -1;
        }
    }
    if (Type != etConstant && Type != etLine)
        points_[i].X = t;
    points_[i].Y = PointToEnvelope(py);
    // Widens the range of points touched by this drag, which SendMouseEvent reports and resets.
    changedFirst_ = changedFirst_ < 0 ? i : std::min(changedFirst_, i);
    changedLast_ = std::max(changedLast_, i);
    RedrawMe(true);
    return i;
}

void TKivEnvelope3::StartMoveLine(int x, int y) {
    const int n = GetCountNew();
    if (n < 2)
        return;
    // FindIndex gives the right end of the segment; the clamp ensures that a left end exists, also
    // for a grab before the first or after the last point.
    grabbedSegment_ = std::clamp(FindIndex(false, x - area_.left), 1, n - 1);
    segStartY_ = EnvelopeToPoint(points_[grabbedSegment_ - 1].Y);
    segEndY_ = EnvelopeToPoint(points_[grabbedSegment_].Y);
    grabY_ = y;
    changedFirst_ = grabbedSegment_ - 1;
    changedLast_ = grabbedSegment_;
    // 1 means grabbed but not yet moved; MoveLine raises it to 2.
    segmentDrag_ = 1;
}

void TKivEnvelope3::MoveLine(int, int y) {
    const int n = GetCountNew();
    if (segmentDrag_ == 0 || grabbedSegment_ < 1 || grabbedSegment_ >= n)
        return;
    double dy = y - grabY_;
    // Limits the shift so that both ends stay inside and the slope is kept. With an area from 20
    // to 120 and ends at 50 and 90, dy stays within -30 to 30. It is measured from the heights
    // saved at the grab, so repeated moves do not add up rounding.
    dy = std::max(dy, area_.top - std::min(segStartY_, segEndY_));
    dy = std::min(dy, area_.bottom - std::max(segStartY_, segEndY_));
    points_[grabbedSegment_ - 1].Y = PointToEnvelope(segStartY_ + dy);
    points_[grabbedSegment_].Y = PointToEnvelope(segEndY_ + dy);
    segmentDrag_ = 2;
    RedrawMe(true);
}

void TKivEnvelope3::SendMouseEvent() {
    // A segment that was grabbed but never moved reports nothing. Otherwise the first and the last
    // touched points are reported, once if they are the same.
    if (segmentDrag_ != 1 && OnChangePoint) {
        const int n = GetCountNew();
        if (changedFirst_ >= 0 && changedFirst_ < n)
            OnChangePoint(this, changedFirst_);
        if (changedLast_ >= 0 && changedLast_ < n && changedLast_ != changedFirst_)
            OnChangePoint(this, changedLast_);
    }
    changedFirst_ = changedLast_ = -1;
    segmentDrag_ = 0;
}

// Edge drags of the selection ----------------------------------------------------------------

void TKivEnvelope3::BeginExternChange(bool endEdge) {
    const int n = GetCountNew();
    if (n == 0)
        return;
    if (endEdge) {
        edgeMode_ = 1;
        const TKivPoint last = points_.back();
        savedEndTime_ = Trunc(last.X);
        savedEndValue_ = last.Y;
        // The copy goes before the original, which stays last and moves with the edge.
        points_.insert(points_.end() - 1, last);
        movingPoint_ = GetCountNew() - 1;
        RedrawMe(true);
        if (OnAddPoint)
            OnAddPoint(this, movingPoint_ - 1);
    } else {
        edgeMode_ = -1;
        const TKivPoint first = points_.front();
        savedEndTime_ = Trunc(first.X);
        savedEndValue_ = first.Y;
        points_.insert(points_.begin() + 1, first);
        movingPoint_ = 1;
        RedrawMe(true);
        if (OnAddPoint)
            OnAddPoint(this, 1);
    }
}

// Leaving out `skip` lets the moving point take its value from an outline it is not part of.
// Through (0, 0) and (100, 50), t = 40 gives 50 * 40 / 100 = 20; before the first or after the
// last point the value stays flat.
double TKivEnvelope3::PolylineValue(double t, int skip) const {
    // The polyline through every point but `skip`.
    const TKivPoint* prev = nullptr;
    for (int i = 0; i < GetCountNew(); ++i) {
        if (i == skip)
            continue;
        const TKivPoint& p = points_[i];
        if (p.X >= t) {
            if (!prev || p.X == prev->X)
                return p.Y;
            return prev->Y + (p.Y - prev->Y) * (t - prev->X) / (p.X - prev->X);
        }
        prev = &p;
    }
    return prev ? prev->Y : 0;
}

double TKivEnvelope3::ValueExcluding(double t, int skip) const {
    if (Type == etConstant)
        return points_.empty() ? 0 : points_[0].Y;
    return PolylineValue(t, skip);
}

void TKivEnvelope3::EndExternChange() {
    const int n = GetCountNew();
    if (edgeMode_ == 1 && movingPoint_ >= 0 && movingPoint_ < n) {
        // Points later than the new end go, from the back, so movingPoint_ keeps its index.
        while (GetCountNew() > movingPoint_ + 1)
            DeletePoint(GetCountNew() - 1);
    } else if (edgeMode_ == -1 && movingPoint_ >= 0 && movingPoint_ < n) {
        // DeletePoint lowers movingPoint_ each time, which ends the loop with the moved point at
        // index 0. Its time then becomes exactly 0, dropping the fraction that SetDrawRect leaves.
        while (movingPoint_ > 0)
            DeletePoint(0);
        if (!points_.empty())
            points_[0].X = 0;
    }
    if (edgeMode_ != 0 && OnChangePoint && movingPoint_ >= 0 && movingPoint_ < GetCountNew())
        OnChangePoint(this, movingPoint_);
    edgeMode_ = 0;
    movingPoint_ = -1;
    RedrawMe(true);
}

// Layout and painting ------------------------------------------------------------------------

void TKivEnvelope3::Zoom() {
    // Tells SetDrawRect that the next change of width is only a new scale, not a new length, so
    // the points must be left alone.
    zoomPending_ = true;
    curveDirty_ = true;
}

void TKivEnvelope3::SetDrawRect(TRect r) {
    const int oldWidth = given_.Width();
    const int oldHeight = given_.Height();
    given_ = r;
    RecalculateRect();
    if (param && param->GetParentParametr) {
        const double start = std::max(param->Param(6, r.left), param->Param(3, 0.0));
        const double end = std::min(param->Param(6, r.right), param->Param(3, 1.0));
        visibleStart_ = param->Param(4, start);
        visibleEnd_ = param->Param(4, end);
    } else {
        visibleStart_ = r.left;
        visibleEnd_ = r.right;
    }
    if (r.Width() != oldWidth || r.Height() != oldHeight)
        changed = true;
    if (r.Height() != oldHeight)
        curveDirty_ = true;
    const int n = GetCountNew();
    // Without a zoom, a new width means a new length, so the points have to follow it: the moving
    // point during an edge drag, otherwise the end point.
    if (r.Width() != oldWidth && !zoomPending_ && n > 0) {
        const bool edge = edgeMode_ != 0 && movingPoint_ >= 0 && movingPoint_ < n;
        if (edge && edgeMode_ == 1) {
            const double end = PixelsToTime(r.Width());
            // Set before SetValueX, whose redraw event may lead back to reading values, and
            // cleared again after the move.
            resizeDirection_ = r.Width() > oldWidth ? 1 : -1;
            const int m = movingPoint_;
            const int last = n - 1;
            double v;
            // Growing past the old end continues its value flat; shrinking reads the old outline
            // at the new end. With (0, 0) and the copy at (100, 50), an end at 40 gives 20 and an
            // end at 130 gives 50.
            if (m != last && end >= points_[last].X)
                v = points_[last].Y;
            else if (m == last && m > 0 && points_[m - 1].X <= end)
                v = points_[m - 1].Y;
            else
                v = ValueExcluding(end, m);
            points_[m].Y = v;
            SetValueX(m, end);
            movingPoint_ = currentPoint_;
        } else if (edge && edgeMode_ == -1) {
            // The time cut off at the front, negative when the envelope grows. Going from 200 to
            // 150 pixels at one unit per pixel gives 50: the moving point goes to 50, then every
            // point moves back by 50, which puts it at 0 and the cut ones before it.
            const double shift = PixelsToTime(oldWidth - r.Width());
            const int m = movingPoint_;
            double v;
            if (m != 0 && shift <= points_[0].X)
                v = points_[0].Y;
            else if (m == 0 && n > 1 && points_[1].X >= shift)
                v = points_[1].Y;
            else
                v = ValueExcluding(shift, m);
            points_[m].Y = v;
            SetValueX(m, shift);
            movingPoint_ = currentPoint_;
            // Only whole units are taken off, so the other points do not pick up fractions.
            const int whole = Trunc(shift);
            for (TKivPoint& p : points_)
                p.X -= whole;
        } else if (!edge) {
            const double length = PixelsToTime(r.Width());
            // A last point less than 2 pixels from the new end passes as rounding and nothing
            // changes. Otherwise the inner points are dropped, without OnDeletePoint, and the last
            // one is put at the new end.
            if (std::fabs(TimeToPixels(points_.back().X) - r.Width()) >= 2 && n >= 2) {
                points_.erase(points_.begin() + 1, points_.end() - 1);
                points_.back().X = length;
                curveDirty_ = true;
            }
        }
        resizeDirection_ = 0;
        if (edge)
            movingPoint_ = currentPoint_;
    }
    // A zoom keeps the points through the one relayout it causes, drawn or not.
    if (r.Width() != oldWidth)
        zoomPending_ = false;
}

void TKivEnvelope3::Draw(Gdiplus::Graphics* graphics, int) {
    const int n = GetCountNew();
    if (!graphics || !Visible || n < 2)
        return;
    GetSkinData();
    TColor line = clGreen, point = clGreen;
    // Disabled takes precedence over selected, and selected over the normal colours.
    if (!Enabled) {
        line = skinRecord ? skinRecord->DisabledLineColor : ColorToRGB(clBtnFace);
        point = skinRecord ? skinRecord->DisabledPointColor : ColorToRGB(clBtnFace);
    } else if (Selected) {
        line = skinRecord ? skinRecord->SelectedLineColor : clRed;
        point = skinRecord ? skinRecord->SelectedPointColor : clRed;
    } else if (skinRecord) {
        line = skinRecord->LineColor;
        point = skinRecord->PointColor;
    }
    auto argb = [](TColor c) {
        const auto u = static_cast<uint32_t>(c);
        // TColor keeps red in the lowest byte: 0x0080FF becomes red 255, green 128, blue 0.
        return Gdiplus::Color(255, u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
    };
    Gdiplus::Pen pen(argb(line), static_cast<Gdiplus::REAL>(LineWidth));
    Gdiplus::SolidBrush brush(argb(point));
    zoomPending_ = false;
    const double left = area_.left;
    auto curveAt = [&](double x) { return GetCurrentValue(x - left, false); };
    std::vector<Gdiplus::PointF> poly;
    auto add = [&](double x, double y) {
        poly.emplace_back(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
    };
    // During a drag of the front edge, the points before the moving one are already cut off and
    // are not painted.
    const int firstIndex = edgeMode_ == -1 && movingPoint_ >= 0 ? movingPoint_ : 0;
    if (Type == etCurve && n > 2) {
        const bool rebuild = curveDirty_ || sampleCount_ == 0;
        // While the end edge has been dragged back past other points, the existing samples are
        // kept, so the curve holds its shape and is only clipped. EndExternChange marks them stale
        // again.
        if (rebuild && !(edgeMode_ == 1 && movingPoint_ != n - 1))
            CreateBezierArray();
        curveDirty_ = false;
        bool started = false;
        for (int k = 0; k < sampleCount_; ++k) {
            const double x = sampledX_[k] + left;
            if (x < visibleStart_)
                continue;
            if (!started) {
                // Samples to the left were skipped, so the line starts with a computed point right
                // at the visible edge instead of at the next sample.
                if (k > 0)
                    add(visibleStart_, curveAt(visibleStart_));
                started = true;
            }
            if (x > visibleEnd_) {
                add(visibleEnd_, curveAt(visibleEnd_));
                break;
            }
            add(x, sampledY_[k]);
        }
    } else {
        bool movedIn = false;
        for (int i = firstIndex; i < n; ++i) {
            const double x = TimeToPixels(points_[i].X) + left;
            const double y = EnvelopeToPoint(points_[i].Y);
            if (x < visibleStart_) {
                movedIn = true;
                continue;
            }
            if (movedIn && poly.empty())
                add(visibleStart_, curveAt(visibleStart_));
            // The slack of one radius keeps a point that lies just past the visible end; it is
            // drawn at the end itself, as is its mark.
            if (x > visibleEnd_ + PointRadius) {
                add(visibleEnd_, curveAt(visibleEnd_));
                break;
            }
            add(std::min(x, visibleEnd_), y);
        }
        curveDirty_ = false;
    }
    if (poly.size() >= 2)
        graphics->DrawLines(&pen, poly.data(), static_cast<INT>(poly.size()));
    if (!Selected)
        return;
    // Point marks: half discs at the two ends so they stay inside the clip.
    std::vector<Gdiplus::PointF> marks;
    for (int i = firstIndex; i < n; ++i) {
        double x = TimeToPixels(points_[i].X) + left;
        if (x < visibleStart_)
            continue;
        if (x > visibleEnd_ + PointRadius)
            break;
        x = std::min(x, visibleEnd_);
        marks.emplace_back(static_cast<Gdiplus::REAL>(x),
                           static_cast<Gdiplus::REAL>(EnvelopeToPoint(points_[i].Y)));
    }
    const auto r = static_cast<Gdiplus::REAL>(PointRadius);
    for (size_t k = 0; k < marks.size(); ++k) {
        const Gdiplus::RectF box(marks[k].X - r, marks[k].Y - r, 2 * r, 2 * r);
        // GDI+ angles run clockwise from the right, so from 90 a sweep of -180 fills the right
        // half and 180 the left half. The halves go to the first and last visible marks, which can
        // be inner points when the envelope is partly out of view; a single mark gets the right
        // half.
        if (k == 0)
            graphics->FillPie(&brush, box, 90, -180);
        else if (k + 1 == marks.size())
            graphics->FillPie(&brush, box, 90, 180);
        else
            graphics->FillEllipse(&brush, box);
    }
}

/*
 * Backs GDI+ style brushes, pens, paths, regions, fonts, string formats and image attributes with
 * Qt types. Objects keep GDI+ values in their fields, and ToQBrush, ToQPen, ToQPath and ToQFont
 * build a Qt object from the current ones, so a later setter call affects just the conversions
 * made after it. A graphics path grows inside one QPainterPath, with an open-figure flag deciding
 * whether the next segment starts a figure or continues one. Regions pair a path with an infinite
 * flag, and their set operations go through one combine helper. Bad arguments are reported as a
 * returned Status or, in several constructors, as a stored one.
 */
#include "platform/gdiplus/GdiplusObjects.h"

#include "platform/gdiplus/GdiplusHelpers.h"

#include "platform/text/Text.h"

#include <QFontMetricsF>
#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Gdiplus {

using detail::HugePath;
using detail::ToQColor;

namespace {

// A zero or negative width or height yields an empty path instead of a flipped rectangle, so a
// region built from such a rectangle is empty.
QPainterPath RectPath(const RectF& r) {
    QPainterPath p;
    if (r.Width > 0 && r.Height > 0)
        p.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Brushes

Status SolidBrush::GetColor(Color* c) const {
    if (!c)
        return InvalidParameter;
    *c = color_;
    return Ok;
}

QBrush SolidBrush::ToQBrush() const {
    return QBrush(ToQColor(color_));
}

// The rectangle is derived from the two points whatever their order: (10,40) and (30,20) give x
// 10, y 20, width 20, height 20. A horizontal or vertical line gives a rectangle with one zero
// side.
LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1,
                                         const Color& c2)
    : p1_(p1), p2_(p2), c1_(c1), c2_(c2) {
    rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X),
                  std::fabs(p2.Y - p1.Y));
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1,
                                         const Color& c2)
    : LinearGradientBrush(PointF(p1), PointF(p2), c1, c2) {}

// The mode just picks which corners of the rectangle become the gradient's end points. Colour is
// constant across the axis, so running along one edge is enough to shade the whole rectangle.
LinearGradientBrush::LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
    : c1_(c1), c2_(c2), rect_(r) {
    switch (mode) {
    case LinearGradientModeVertical:
        p1_ = PointF(r.X, r.Y);
        p2_ = PointF(r.X, r.GetBottom());
        break;
    case LinearGradientModeForwardDiagonal:
        p1_ = PointF(r.X, r.Y);
        p2_ = PointF(r.GetRight(), r.GetBottom());
        break;
    case LinearGradientModeBackwardDiagonal:
        p1_ = PointF(r.GetRight(), r.Y);
        p2_ = PointF(r.X, r.GetBottom());
        break;
    // Horizontal and unrecognised modes both end here and run left to right.
    default:
        p1_ = PointF(r.X, r.Y);
        p2_ = PointF(r.GetRight(), r.Y);
        break;
    }
}

LinearGradientBrush::LinearGradientBrush(const Rect& r, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
    : LinearGradientBrush(RectF(r), c1, c2, mode) {}

// Places the gradient line through the centre of the rectangle at the given angle, in degrees,
// clockwise on screen because y grows downwards. For a 100x50 rectangle at the origin, angle 0
// runs from (0,25) to (100,25) and angle 90 from (50,0) to (50,50).
LinearGradientBrush::LinearGradientBrush(const RectF& r, const Color& c1, const Color& c2,
                                         REAL angle, BOOL)
    : c1_(c1), c2_(c2), rect_(r) {
    const double a = angle * M_PI / 180.0;
    const double dx = std::cos(a);
    const double dy = std::sin(a);
    // Half the length of the rectangle's projection onto the direction. It puts the two extreme
    // corners exactly on the end colours; at 45 degrees a 100x50 rectangle gives about 53.
    const double half = (std::fabs(r.Width * dx) + std::fabs(r.Height * dy)) / 2;
    const double cx = r.X + r.Width / 2.0;
    const double cy = r.Y + r.Height / 2.0;
    p1_ = PointF(static_cast<REAL>(cx - dx * half), static_cast<REAL>(cy - dy * half));
    p2_ = PointF(static_cast<REAL>(cx + dx * half), static_cast<REAL>(cy + dy * half));
}

LinearGradientBrush::LinearGradientBrush(const Rect& r, const Color& c1, const Color& c2,
                                         REAL angle, BOOL scalable)
    : LinearGradientBrush(RectF(r), c1, c2, angle, scalable) {}

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
    c1_ = c1;
    c2_ = c2;
    // ToQBrush prefers stops_ to the colour pair, so leftover stops would hide the new colours.
    stops_.clear();
    return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const {
    if (!colors)
        return InvalidParameter;
    colors[0] = c1_;
    colors[1] = c2_;
    return Ok;
}

// Turns blend factors into ready colours using the pair held at this moment; factor 0 gives the
// first colour and 1 the second. A later SetLinearColors throws these stops away, so a blend has
// to be set after the colours. Rejected input leaves the earlier stops in place.
Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, INT count) {
    if (!factors || !positions || count < 2)
        return InvalidParameter;
    stops_.clear();
    for (INT i = 0; i < count; ++i) {
        const REAL f = std::clamp(factors[i], 0.0f, 1.0f);
        // The bytes are promoted to int before subtracting, so falling channels work too: from 200
        // to 100 with factor 0.5 gives 150.
        auto mix = [f](BYTE a, BYTE b) {
            return static_cast<BYTE>(std::lround(a + (b - a) * static_cast<double>(f)));
        };
        stops_.push_back({std::clamp(positions[i], 0.0f, 1.0f),
                          Color(mix(c1_.GetA(), c2_.GetA()), mix(c1_.GetR(), c2_.GetR()),
                                mix(c1_.GetG(), c2_.GetG()), mix(c1_.GetB(), c2_.GetB()))});
    }
    return Ok;
}

// Replaces the stops but leaves c1_ and c2_ alone, so GetLinearColors still reports the earlier
// pair. Positions are clamped because Qt accepts stops just between 0 and 1.
Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions,
                                                   INT count) {
    if (!colors || !positions || count < 2)
        return InvalidParameter;
    stops_.clear();
    for (INT i = 0; i < count; ++i)
        stops_.push_back({std::clamp(positions[i], 0.0f, 1.0f), colors[i]});
    return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const {
    if (!rect)
        return InvalidParameter;
    *rect = rect_;
    return Ok;
}

QBrush LinearGradientBrush::ToQBrush() const {
    QLinearGradient g(QPointF(p1_.X, p1_.Y), QPointF(p2_.X, p2_.Y));
    if (stops_.empty()) {
        g.setColorAt(0, ToQColor(c1_));
        g.setColorAt(1, ToQColor(c2_));
    } else {
        // Qt keeps stops sorted by position, so they may come in any order; of two at the same
        // position, the later one replaces the earlier.
        for (const auto& [pos, color] : stops_)
            g.setColorAt(pos, ToQColor(color));
    }
    // A linear gradient varies along one axis, so the three flip modes come to the same thing: a
    // mirrored repeat. Plain tiling falls to the default.
    switch (wrap_) {
    case WrapModeClamp:
        g.setSpread(QGradient::PadSpread);
        break;
    case WrapModeTileFlipX:
    case WrapModeTileFlipY:
    case WrapModeTileFlipXY:
        g.setSpread(QGradient::ReflectSpread);
        break;
    default:
        g.setSpread(QGradient::RepeatSpread);
        break;
    }
    return QBrush(g);
}

// The pixels are fetched during construction and the image pointer is not stored. A null image is
// recorded in lastStatus_, since a constructor has no Status to return.
TextureBrush::TextureBrush(Image* image, WrapMode) {
    if (image)
        image_ = image->Pixels();
    else
        lastStatus_ = InvalidParameter;
}

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
    const QTransform op = QTransform::fromTranslate(dx, dy);
    // Qt applies the left factor first, so append puts the shift after the existing transform and
    // prepend puts it before. With a scale of 2 already set, moving by 10 shifts the texture by 10
    // when appended and by 20 when prepended.
    transform_ = order == MatrixOrderAppend ? transform_ * op : op * transform_;
    return Ok;
}

QBrush TextureBrush::ToQBrush() const {
    QBrush b(image_);
    b.setTransform(transform_);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Pen

Pen::Pen(const Color& color, REAL width) : brush_(ToQColor(color)), color_(color), width_(width) {}

// The brush is converted here and its pointer is not kept, so later changes to it do not reach the
// pen. A null brush leaves brush_ as default-constructed, and color_ is then read from that.
Pen::Pen(const Brush* brush, REAL width) : width_(width) {
    if (brush)
        brush_ = brush->ToQBrush();
    color_ = Color(static_cast<ARGB>(brush_.color().rgba()));
}

// Replaces the whole brush, so a gradient or texture set earlier is dropped in favour of the solid
// colour.
Status Pen::SetColor(const Color& c) {
    color_ = c;
    brush_ = QBrush(ToQColor(c));
    return Ok;
}

Status Pen::GetColor(Color* c) const {
    if (!c)
        return InvalidParameter;
    *c = color_;
    return Ok;
}

// A null brush is refused and the pen keeps the one it has, unlike the constructor, which goes on
// with a default brush.
Status Pen::SetBrush(const Brush* brush) {
    if (!brush)
        return InvalidParameter;
    brush_ = brush->ToQBrush();
    return Ok;
}

QPen Pen::ToQPen() const {
    QPen pen(brush_, width_ <= 0 ? 0.0 : static_cast<double>(width_));
    // A cosmetic pen ignores the painter's transform, so a zero or negative width draws a hairline
    // at whatever scale is in force.
    if (width_ <= 0)
        pen.setCosmetic(true);
    switch (dash_) {
    case DashStyleDash:
        pen.setStyle(Qt::DashLine);
        break;
    case DashStyleDot:
        pen.setStyle(Qt::DotLine);
        break;
    case DashStyleDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case DashStyleDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // Dash styles without a case above are drawn solid.
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // A QPen has a single cap style for both ends, and it is taken from startCap_. The round and
    // square anchors share the plain cap of the same shape; other caps become flat.
    switch (startCap_) {
    case LineCapRound:
    case LineCapRoundAnchor:
        pen.setCapStyle(Qt::RoundCap);
        break;
    case LineCapSquare:
    case LineCapSquareAnchor:
        pen.setCapStyle(Qt::SquareCap);
        break;
    default:
        pen.setCapStyle(Qt::FlatCap);
        break;
    }
    switch (join_) {
    case LineJoinBevel:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case LineJoinRound:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    default:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    }
    return pen;
}

// ---------------------------------------------------------------------------------------------
// GraphicsPath

GraphicsPath::GraphicsPath(FillMode mode) : mode_(mode) {
    // The rule lives both in mode_ and in path_, and the two must change together: Qt consults the
    // one in path_ when it fills the path or tests a point.
    path_.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

// Besides dropping the outline, this returns the fill mode to alternate, so a winding path must
// have its mode set again after a reset.
Status GraphicsPath::Reset() {
    path_ = QPainterPath();
    mode_ = FillModeAlternate;
    path_.setFillRule(Qt::OddEvenFill);
    open_ = false;
    return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode) {
    mode_ = mode;
    path_.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return Ok;
}

// Adds nothing to the path. Clearing the flag makes the next segment begin with a move, which
// leaves the previous figure unclosed.
Status GraphicsPath::StartFigure() {
    open_ = false;
    return Ok;
}

Status GraphicsPath::CloseFigure() {
    // Without an open figure there is nothing to close, so a second call in a row has no effect.
    if (open_)
        path_.closeSubpath();
    open_ = false;
    return Ok;
}

Status GraphicsPath::CloseAllFigures() {
    return CloseFigure();
}

// Gives the next segment its starting point. With no open figure it moves there; otherwise it
// draws a joining line, unless the path already ends at that point. After a line from (0,0) to
// (10,0), one starting at (10,0) adds no joint, while one starting at (20,0) first gets a line
// from (10,0) to (20,0).
void GraphicsPath::Connect(const QPointF& p) {
    if (!open_) {
        path_.moveTo(p);
        open_ = true;
    } else if (path_.currentPosition() != p) {
        path_.lineTo(p);
    }
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
    Connect(QPointF(x1, y1));
    path_.lineTo(QPointF(x2, y2));
    return Ok;
}

// A single point is accepted: it opens a figure there, or extends the open one to it.
Status GraphicsPath::AddLines(const PointF* points, INT count) {
    if (!points || count < 1)
        return InvalidParameter;
    Connect(QPointF(points[0].X, points[0].Y));
    for (INT i = 1; i < count; ++i)
        path_.lineTo(QPointF(points[i].X, points[i].Y));
    return Ok;
}

// The arguments are checked before the overload checks them again, because the copy below already
// reads count points.
Status GraphicsPath::AddLines(const Point* points, INT count) {
    if (!points || count < 1)
        return InvalidParameter;
    std::vector<PointF> f(points, points + count);
    return AddLines(f.data(), count);
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    if (w <= 0 || h <= 0)
        return InvalidParameter;
    const QRectF r(x, y, w, h);
    // GDI+ angles run clockwise on screen; Qt's counter-clockwise.
    if (!open_) {
        // Moves to the start of the arc without drawing, so the arc does not get joined to
        // whatever came before.
        path_.arcMoveTo(r, -start);
        open_ = true;
    }
    // In an open figure arcTo itself draws the line from the current point to the start of the
    // arc, which is why Connect is not used here.
    path_.arcTo(r, -start, -sweep);
    return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3,
                               const PointF& p4) {
    Connect(QPointF(p1.X, p1.Y));
    path_.cubicTo(QPointF(p2.X, p2.Y), QPointF(p3.X, p3.Y), QPointF(p4.X, p4.Y));
    return Ok;
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
    // One start point plus three points per curve: 4, 7 or 10 points pass, 5 or 6 do not.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return InvalidParameter;
    Connect(QPointF(points[0].X, points[0].Y));
    for (INT i = 1; i + 2 < count; i += 3)
        path_.cubicTo(QPointF(points[i].X, points[i].Y), QPointF(points[i + 1].X, points[i + 1].Y),
                      QPointF(points[i + 2].X, points[i + 2].Y));
    return Ok;
}

// Draws a smooth curve through the points by turning each span into a cubic Bezier, whose control
// points follow the direction between a point's two neighbours. Tension 0 gives straight spans.
// With points (0,0), (30,0), (60,30) and tension 0.5, the first span gets control points (5,0) and
// (20,-5).
Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension) {
    if (!points || count < 2)
        return InvalidParameter;
    auto at = [&](INT i) {
        // The first and last points have one neighbour each. Clamping the index makes them stand
        // in for the missing one and keeps reads inside the array.
        i = std::clamp(i, 0, count - 1);
        return QPointF(points[i].X, points[i].Y);
    };
    Connect(at(0));
    for (INT i = 0; i + 1 < count; ++i) {
        const QPointF c1 = at(i) + (at(i + 1) - at(i - 1)) * (tension / 3.0);
        const QPointF c2 = at(i + 1) - (at(i + 2) - at(i)) * (tension / 3.0);
        path_.cubicTo(c1, c2, at(i + 1));
    }
    return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r) {
    path_.addRect(QRectF(r.X, r.Y, r.Width, r.Height));
    // The rectangle is a closed figure of its own, so the next line must start afresh instead of
    // continuing from its corner. The other closed shapes clear the flag for the same reason.
    open_ = false;
    return Ok;
}

Status GraphicsPath::AddRectangles(const RectF* rects, INT count) {
    if (!rects || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i)
        AddRectangle(rects[i]);
    return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) {
    path_.addEllipse(QRectF(x, y, w, h));
    open_ = false;
    return Ok;
}

// Starting at the centre makes arcTo draw the first radius, and closing the subpath draws the
// second one back. Angles are negated as in AddArc.
Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    const QRectF r(x, y, w, h);
    path_.moveTo(r.center());
    path_.arcTo(r, -start, -sweep);
    path_.closeSubpath();
    open_ = false;
    return Ok;
}

// Moves to the first point directly instead of using Connect, so the polygon is not joined to a
// figure that was still open.
Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
    if (!points || count < 3)
        return InvalidParameter;
    path_.moveTo(points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i)
        path_.lineTo(points[i].X, points[i].Y);
    path_.closeSubpath();
    open_ = false;
    return Ok;
}

Status GraphicsPath::AddPolygon(const Point* points, INT count) {
    if (!points || count < 3)
        return InvalidParameter;
    std::vector<PointF> f(points, points + count);
    return AddPolygon(f.data(), count);
}

// Joining needs an open figure to join from; without one, or when connect is false, the other
// outline is added as separate figures. The appended path now supplies the end of this one, so its
// open state is taken over and decides whether the next segment continues it.
Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect) {
    if (!path)
        return InvalidParameter;
    if (connect && open_)
        path_.connectPath(path->path_);
    else
        path_.addPath(path->path_);
    open_ = path->open_;
    return Ok;
}

Status GraphicsPath::AddRoundRect(const RectF& r, REAL rx, REAL ry) {
    path_.addRoundedRect(QRectF(r.X, r.Y, r.Width, r.Height), rx, ry);
    open_ = false;
    return Ok;
}

// The fill rule is saved and put back around the mapping. The open flag is untouched, so a
// following segment continues from the transformed end point.
Status GraphicsPath::Transform(const Matrix* matrix) {
    if (!matrix)
        return InvalidParameter;
    const Qt::FillRule rule = path_.fillRule();
    path_ = matrix->ToQTransform().map(path_);
    path_.setFillRule(rule);
    return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
    if (!bounds)
        return InvalidParameter;
    // The outline is mapped before it is measured, which gives a tighter box than mapping the
    // finished bounds, for example under rotation.
    QRectF b = matrix ? matrix->ToQTransform().map(path_).boundingRect() : path_.boundingRect();
    if (pen) {
        // Half of the stroke lies outside the outline: a pen of width 4 turns a 10x10 box into
        // 14x14. The pen width is not scaled by the matrix.
        const double w = pen->GetWidth() / 2.0;
        b.adjust(-w, -w, w, w);
    }
    *bounds = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()),
                    static_cast<REAL>(b.width()), static_cast<REAL>(b.height()));
    return Ok;
}

// Rounds outwards so that the integer box covers the exact one: x 1.5 with width 2 becomes x 1
// with width 3.
Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const {
    if (!bounds)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, matrix, pen);
    const QRect r = QRectF(f.X, f.Y, f.Width, f.Height).toAlignedRect();
    *bounds = Rect(r.x(), r.y(), r.width(), r.height());
    return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* p) const {
    // Qt also calls a path empty when it holds nothing but a single move, so a lone starting point
    // is not reported.
    if (!p || path_.isEmpty())
        return InvalidParameter;
    const QPointF c = path_.currentPosition();
    *p = PointF(static_cast<REAL>(c.x()), static_cast<REAL>(c.y()));
    return Ok;
}

INT GraphicsPath::GetPointCount() const {
    // Counts Qt's path elements, where a cubic takes three: one Bezier added to an empty path
    // gives 4, one line gives 2.
    return path_.elementCount();
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const {
    return path_.contains(QPointF(x, y));
}

QPainterPath GraphicsPath::ToQPath() const {
    return path_;
}

// ---------------------------------------------------------------------------------------------
// Region

Region::Region() = default;

Region::Region(const RectF& r) : path_(RectPath(r)), infinite_(false) {}

Region::Region(const Rect& r) : Region(RectF(r)) {}

// A null path gives an empty region, not an infinite one.
Region::Region(const GraphicsPath* path) : infinite_(false) {
    if (path)
        path_ = path->ToQPath();
}

// Copies the area out of the handle, which stays with the caller. A null handle gives an empty
// region.
Region::Region(HRGN hrgn) : infinite_(false) {
    if (hrgn)
        path_.addRegion(hrgn->region);
}

// Sets both fields, so the result does not depend on what the default constructor leaves in them.
Region Region::FromPath(const QPainterPath& path) {
    Region r;
    r.infinite_ = false;
    r.path_ = path;
    return r;
}

// While infinite_ is set the path has no meaning, and the queries test the flag first. Clearing
// the path keeps an old outline from lingering behind it.
Status Region::MakeInfinite() {
    infinite_ = true;
    path_ = QPainterPath();
    return Ok;
}

Status Region::MakeEmpty() {
    infinite_ = false;
    path_ = QPainterPath();
    return Ok;
}

// Path and flag travel together because a set operation can change either: the infinite plane
// intersected with a rectangle is just that rectangle. The public overloads below differ in how
// they obtain the other operand, and a null one returns before the region is touched.
void Region::Combine(const QPainterPath& other, bool otherInfinite, CombineMode mode) {
    detail::CombineArea(path_, infinite_, other, otherInfinite, mode);
}

Status Region::Intersect(const RectF& r) {
    Combine(RectPath(r), false, CombineModeIntersect);
    return Ok;
}
Status Region::Intersect(const Region* r) {
    if (!r)
        return InvalidParameter;
    Combine(r->path_, r->infinite_, CombineModeIntersect);
    return Ok;
}
Status Region::Intersect(const GraphicsPath* p) {
    if (!p)
        return InvalidParameter;
    Combine(p->ToQPath(), false, CombineModeIntersect);
    return Ok;
}
Status Region::Union(const RectF& r) {
    Combine(RectPath(r), false, CombineModeUnion);
    return Ok;
}
Status Region::Union(const Region* r) {
    if (!r)
        return InvalidParameter;
    Combine(r->path_, r->infinite_, CombineModeUnion);
    return Ok;
}
Status Region::Union(const GraphicsPath* p) {
    if (!p)
        return InvalidParameter;
    Combine(p->ToQPath(), false, CombineModeUnion);
    return Ok;
}
Status Region::Xor(const RectF& r) {
    Combine(RectPath(r), false, CombineModeXor);
    return Ok;
}
Status Region::Xor(const Region* r) {
    if (!r)
        return InvalidParameter;
    Combine(r->path_, r->infinite_, CombineModeXor);
    return Ok;
}
Status Region::Exclude(const RectF& r) {
    Combine(RectPath(r), false, CombineModeExclude);
    return Ok;
}
Status Region::Exclude(const Region* r) {
    if (!r)
        return InvalidParameter;
    Combine(r->path_, r->infinite_, CombineModeExclude);
    return Ok;
}
Status Region::Exclude(const GraphicsPath* p) {
    if (!p)
        return InvalidParameter;
    Combine(p->ToQPath(), false, CombineModeExclude);
    return Ok;
}
// In GDI+ terms this is Exclude with the operands swapped: it keeps the part of r outside this
// region. For spans 0..10 here and 5..15 in r, Complement leaves 10..15, while Exclude would leave
// 0..5.
Status Region::Complement(const Region* r) {
    if (!r)
        return InvalidParameter;
    Combine(r->path_, r->infinite_, CombineModeComplement);
    return Ok;
}

Status Region::Translate(REAL dx, REAL dy) {
    // Moving the infinite plane changes nothing, and its path is just a placeholder.
    if (!infinite_)
        path_.translate(dx, dy);
    return Ok;
}

Status Region::Transform(const Matrix* m) {
    if (!m)
        return InvalidParameter;
    if (!infinite_)
        path_ = m->ToQTransform().map(path_);
    return Ok;
}

BOOL Region::IsEmpty(const Graphics*) const {
    // The bounds are tested as well because a path can hold elements yet enclose no area, such as
    // a single horizontal line.
    return !infinite_ && (path_.isEmpty() || path_.boundingRect().isEmpty());
}

BOOL Region::IsInfinite(const Graphics*) const {
    return infinite_;
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const {
    return infinite_ || path_.contains(QPointF(x, y));
}

BOOL Region::IsVisible(const RectF& r, const Graphics*) const {
    return infinite_ || path_.intersects(QRectF(r.X, r.Y, r.Width, r.Height));
}

Status Region::GetBounds(RectF* r, const Graphics*) const {
    if (!r)
        return InvalidParameter;
    const QRectF b = infinite_ ? HugePath().boundingRect() : path_.boundingRect();
    *r = RectF(static_cast<REAL>(b.x()), static_cast<REAL>(b.y()), static_cast<REAL>(b.width()),
               static_cast<REAL>(b.height()));
    return Ok;
}

Status Region::GetBounds(Rect* r, const Graphics* g) const {
    if (!r)
        return InvalidParameter;
    RectF f;
    GetBounds(&f, g);
    const QRect a = QRectF(f.X, f.Y, f.Width, f.Height).toAlignedRect();
    *r = Rect(a.x(), a.y(), a.width(), a.height());
    return Ok;
}

// Allocates a new region object and keeps no reference to it, so the caller must release it. An
// infinite region is exported as the huge finite area.
HRGN Region::GetHRGN(const Graphics*) const {
    auto* h = new GdiRegion;
    const QPainterPath p = infinite_ ? HugePath() : path_;
    // Integer regions cannot hold curves or fractions: the path is flattened into polygons, their
    // points are rounded to whole units, and the pieces are united.
    for (const QPolygonF& poly : p.toFillPolygons())
        h->region = h->region.united(QRegion(poly.toPolygon(), p.fillRule()));
    return h;
}

// Compares areas, not outlines: two regions match when neither has anything left after subtracting
// the other, however each was built. An infinite region equals just another infinite one.
BOOL Region::Equals(const Region* r, const Graphics*) const {
    if (!r)
        return FALSE;
    if (infinite_ || r->infinite_)
        return infinite_ == r->infinite_;
    return path_.subtracted(r->path_).isEmpty() && r->path_.subtracted(path_).isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Fonts

FontFamily::FontFamily() : status_(InvalidParameter) {}

// The status reflects an empty name alone; whether such a font is installed is not checked here.
FontFamily::FontFamily(const WCHAR* name, const void*) : family_(QStringFromUtf16(name)) {
    if (family_.isEmpty())
        status_ = FontFamilyNotFound;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], LANGID) const {
    if (!name)
        return InvalidParameter;
    const std::u16string s = family_.toStdU16String();
    // Leaves room for the terminator, so a name is cut to LF_FACESIZE - 1 UTF-16 units. The
    // caller's buffer must hold LF_FACESIZE of them.
    const size_t n = std::min<size_t>(s.size(), LF_FACESIZE - 1);
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), name);
    name[n] = 0;
    return Ok;
}

namespace {
QFontMetricsF DesignMetrics(const QString& family) {
    QFont f(MapFontName(family.toStdString()));
    f.setPixelSize(2048);
    return QFontMetricsF(f);
}
} // namespace

UINT16 FontFamily::GetEmHeight(INT) const {
    // Must stay equal to the pixel size in DesignMetrics, or ratios of ascent, descent and spacing
    // to the em would be off.
    return 2048;
}
UINT16 FontFamily::GetCellAscent(INT) const {
    return static_cast<UINT16>(std::lround(DesignMetrics(family_).ascent()));
}
UINT16 FontFamily::GetCellDescent(INT) const {
    return static_cast<UINT16>(std::lround(DesignMetrics(family_).descent()));
}
UINT16 FontFamily::GetLineSpacing(INT) const {
    return static_cast<UINT16>(std::lround(DesignMetrics(family_).lineSpacing()));
}

// The family is built on first use and lives until the program ends. Callers share it and must not
// delete it; the serif and monospace versions work the same way.
const FontFamily* FontFamily::GenericSansSerif() {
    static const FontFamily f(u"DejaVu Sans");
    return &f;
}
const FontFamily* FontFamily::GenericSerif() {
    static const FontFamily f(u"DejaVu Serif");
    return &f;
}
const FontFamily* FontFamily::GenericMonospace() {
    static const FontFamily f(u"DejaVu Sans Mono");
    return &f;
}

// An empty name or a size of zero or less marks the font invalid, though the values are still
// stored.
Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const void*)
    : family_(QStringFromUtf16(familyName)), size_(emSize), style_(style), unit_(unit) {
    if (family_.isEmpty() || emSize <= 0)
        status_ = InvalidParameter;
}

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : size_(emSize), style_(style), unit_(unit) {
    if (!family || emSize <= 0)
        status_ = InvalidParameter;
    else
        family_ = family->Name();
}

void Font::FromLogFont(const LOGFONTA& lf) {
    // The face name is a fixed array that may be full without a terminator, so the length search
    // is bounded.
    family_ = QString::fromUtf8(lf.lfFaceName,
                                static_cast<qsizetype>(strnlen(lf.lfFaceName, LF_FACESIZE)));
    if (family_.isEmpty())
        family_ = QStringLiteral("Tahoma");
    unit_ = UnitPixel;
    // A negative height is the em size and is used directly: -16 means 16 pixels. A positive one
    // is the cell height, which includes internal leading, so the pixel size is taken from the
    // matching Qt font. Zero asks for a default.
    if (lf.lfHeight < 0) {
        size_ = static_cast<REAL>(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        const QFont qf = FontFromLogFont(lf);
        size_ = static_cast<REAL>(qf.pixelSize());
    } else {
        size_ = 13;
    }
    // Weights are reduced to bold or not: 500 stays regular, while 600 and 700 become bold.
    style_ = (lf.lfWeight >= 600 ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
             (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
}

Font::Font(HDC dc) {
    if (!dc) {
        status_ = InvalidParameter;
        return;
    }
    FromLogFont(dc->st.font);
}

Font::Font(HDC dc, HFONT font) {
    if (!font && !dc) {
        status_ = InvalidParameter;
        return;
    }
    // The font handle wins when both are given; the device context's font is just the fallback.
    FromLogFont(font ? font->lf : dc->st.font);
}

Font::Font(HDC, const LOGFONTA* logfont) {
    if (!logfont) {
        status_ = InvalidParameter;
        return;
    }
    FromLogFont(*logfont);
}

// Converts the stored size to pixels: at 96 dpi, 12 points give 16, 25.4 millimetres give 96 and
// 75 document units, at 300 to the inch, give 24. Sizes in other units pass through and ignore
// dpi.
double Font::PixelSize(double dpi) const {
    switch (unit_) {
    case UnitPoint:
        return size_ * dpi / 72.0;
    case UnitInch:
        return size_ * dpi;
    case UnitDocument:
        return size_ * dpi / 300.0;
    case UnitMillimeter:
        return size_ * dpi / 25.4;
    default:
        return size_;
    }
}

QFont Font::ToQFont(double dpi) const {
    QFont f(MapFontName(family_.toStdString()));
    // Qt takes whole pixel sizes above zero, so 10 points at 96 dpi (13.33) become 13, and tiny
    // sizes are raised to 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(PixelSize(dpi)))));
    f.setBold((style_ & FontStyleBold) != 0);
    f.setItalic((style_ & FontStyleItalic) != 0);
    f.setUnderline((style_ & FontStyleUnderline) != 0);
    f.setStrikeOut((style_ & FontStyleStrikeout) != 0);
    return f;
}

REAL Font::GetHeight(REAL dpi) const {
    return static_cast<REAL>(QFontMetricsF(ToQFont(dpi)).lineSpacing());
}

Status Font::GetFamily(FontFamily* family) const {
    if (!family)
        return InvalidParameter;
    *family = FontFamily(family_.toStdU16String().c_str());
    return Ok;
}

Status Font::GetLogFontA(const Graphics*, LOGFONTA* out) const {
    if (!out)
        return InvalidParameter;
    *out = LOGFONTA();
    // The minus sign marks an em size, so FromLogFont reads the same value back: 12 points become
    // -16 here and 16 pixels there. The conversion is fixed at 96 dpi.
    out->lfHeight = -static_cast<LONG>(std::lround(PixelSize(96)));
    out->lfWeight = (style_ & FontStyleBold) ? FW_BOLD : FW_NORMAL;
    out->lfItalic = (style_ & FontStyleItalic) ? 1 : 0;
    out->lfUnderline = (style_ & FontStyleUnderline) ? 1 : 0;
    out->lfStrikeOut = (style_ & FontStyleStrikeout) ? 1 : 0;
    const std::string name = family_.toStdString();
    // Stops one byte short of the array, so the last byte stays as the reset above left it. The
    // name is written as UTF-8, which is how FromLogFont reads it.
    std::strncpy(out->lfFaceName, name.c_str(), LF_FACESIZE - 1);
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// String formats

StringFormat::StringFormat(INT flags, LANGID) : flags_(flags) {}

// A null source is accepted and leaves the default settings.
StringFormat::StringFormat(const StringFormat* format) {
    if (format)
        *this = *format;
}

Status StringFormat::SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges) {
    // Too many ranges is reported as an overflow, even when the pointer is null as well; a
    // negative count or a missing array is an invalid parameter. A count of 0 may come with a null
    // pointer and clears the list.
    if (count < 0 || (count > 0 && !ranges) || count > 32)
        return count > 32 ? ValueOverflow : InvalidParameter;
    ranges_.assign(ranges, ranges + count);
    return Ok;
}

const StringFormat* StringFormat::GenericDefault() {
    static const StringFormat f;
    return &f;
}

const StringFormat* StringFormat::GenericTypographic() {
    // Built inside a lambda so that trimming can be set before the shared object becomes const.
    static const StringFormat f = [] {
        StringFormat s(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit |
                       StringFormatFlagsNoClip);
        s.SetTrimming(StringTrimmingNone);
        return s;
    }();
    return &f;
}

// ---------------------------------------------------------------------------------------------
// Image attributes

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags,
                                       ColorAdjustType) {
    if (!matrix)
        return InvalidParameter;
    matrix_ = *matrix;
    hasMatrix_ = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType) {
    // The matrix values stay in place; Apply looks at the flag before using them.
    hasMatrix_ = false;
    return Ok;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType) {
    keyLow_ = low;
    keyHigh_ = high;
    hasKey_ = true;
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType) {
    hasKey_ = false;
    return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode, const Color&, BOOL) {
    return Ok;
}

// Works on a converted copy and returns it premultiplied again. Key and matrix need straight
// colour: half-transparent pure red is stored premultiplied as about 128,0,0 and would miss a key
// on 255,0,0. The key is tested first, on the source colour, so a keyed pixel skips the matrix.
QImage ImageAttributes::Apply(const QImage& premultiplied) const {
    QImage out = premultiplied.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = line[x];
            int r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
            // Both limits are inclusive and each colour channel must lie within its own range;
            // alpha is not considered.
            if (hasKey_ && r >= keyLow_.GetR() && r <= keyHigh_.GetR() && g >= keyLow_.GetG() &&
                g <= keyHigh_.GetG() && b >= keyLow_.GetB() && b <= keyHigh_.GetB()) {
                line[x] = 0;
                continue;
            }
            if (hasMatrix_) {
                // Row vector [r g b a 1] times the matrix, channels 0..1.
                const double in[5] = {r / 255.0, g / 255.0, b / 255.0, a / 255.0, 1.0};
                double o[4];
                // Each column j yields one output channel. Row 4 meets the constant 1, so it acts
                // as an offset: with an identity matrix and m[4][0] = 0.2, a red of 51 becomes 0.2
                // + 0.2 = 0.4, which is 102.
                for (int j = 0; j < 4; ++j) {
                    double v = 0;
                    for (int i = 0; i < 5; ++i)
                        v += in[i] * matrix_.m[i][j];
                    // Offsets and gains can push a sum past the range; without the clamp, 1.1
                    // would become 281 and no longer fit in a byte.
                    o[j] = std::clamp(v, 0.0, 1.0);
                }
                r = static_cast<int>(std::lround(o[0] * 255));
                g = static_cast<int>(std::lround(o[1] * 255));
                b = static_cast<int>(std::lround(o[2] * 255));
                a = static_cast<int>(std::lround(o[3] * 255));
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace Gdiplus

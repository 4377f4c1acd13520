// Lines, shapes, fills and pixels.
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/GdiInternal.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

using gdi::detail::ExchangePoint;
using gdi::detail::ReadPoint;
using gdi::detail::ToQRect;

namespace {

// Translates a logical pen for each drawing call. Styles without a case of their own,
// PS_INSIDEFRAME among them, come out solid.
QPen MakePen(const LOGPEN& lp) {
    if (lp.lopnStyle == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(QColorFromColorRef(lp.lopnColor));
    // A logical width of 0 means one pixel. Keeping the width at 1 or more also lets DrawShape
    // derive its insets from it.
    pen.setWidth(std::max<LONG>(1, lp.lopnWidth.x));
    // Flat caps end a wide line at its end points instead of half a pen width beyond them.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (lp.lopnStyle) {
    case PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        pen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

// The null style gives no brush at all, which DrawShape tests for to skip filling. Styles other
// than null and hatched fall through to a solid brush.
QBrush MakeBrush(const LOGBRUSH& lb) {
    if (lb.lbStyle == BS_NULL)
        return QBrush(Qt::NoBrush);
    const QColor c = QColorFromColorRef(lb.lbColor);
    if (lb.lbStyle == BS_HATCHED) {
        switch (lb.lbHatch) {
        case HS_HORIZONTAL:
            return QBrush(c, Qt::HorPattern);
        case HS_VERTICAL:
            return QBrush(c, Qt::VerPattern);
        case HS_FDIAGONAL:
            return QBrush(c, Qt::FDiagPattern);
        case HS_BDIAGONAL:
            return QBrush(c, Qt::BDiagPattern);
        case HS_CROSS:
            return QBrush(c, Qt::CrossPattern);
        // HS_DIAGCROSS and unknown hatch values share this pattern.
        default:
            return QBrush(c, Qt::DiagCrossPattern);
        }
    }
    return QBrush(c);
}
// Angle in degrees of a point seen from the centre of the ellipse, counter-clockwise.
double AngleOf(const QRectF& box, int x, int y) {
    const QPointF c = box.center();
    // The floor of 0.5 prevents a division by zero when the box is flat.
    const double rx = std::max(0.5, box.width() / 2);
    const double ry = std::max(0.5, box.height() / 2);
    // Dividing by the radii maps the ellipse to a circle, and y is negated because it grows
    // downwards on the screen. In a box of 100 by 50 at the origin, the point (100, 25) gives 0
    // degrees and (50, 0) gives 90.
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / M_PI;
}

} // namespace

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::pos, x, y, old);
}

BOOL GetCurrentPositionEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::pos, out);
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!dc)
        return FALSE;
    // The start must be saved before the position is overwritten. The position moves even when no
    // painter is available and the call answers FALSE.
    const QPoint from = dc->st.pos;
    dc->st.pos = QPoint(x, y);
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    p->setPen(MakePen(dc->st.pen));
    p->drawLine(from, QPoint(x, y));
    return TRUE;
}

namespace {

// Shapes share one rule: the brush fills the inside, the pen outlines it within the bounds;
// the right and bottom edges are excluded, as GDI has it.
template <class Fill, class Outline>
BOOL DrawShape(HDC dc, int l, int t, int r, int b, Fill fill, Outline outline) {
    if (!dc)
        return FALSE;
    // Corners may come in any order; after the swaps, the widths below are not negative before the
    // pen is taken off.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QPen pen = MakePen(dc->st.pen);
    const QBrush brush = MakeBrush(dc->st.brush);
    // With no outline the shape is one pixel smaller on the right and bottom: 0, 0, 10, 10 fills 9
    // by 9 pixels for a rectangle.
    if (pen.style() == Qt::NoPen) {
        p->setPen(Qt::NoPen);
        p->setBrush(brush);
        fill(p, QRectF(l, t, r - l - 1, b - t - 1));
        return TRUE;
    }
    // A wide pen straddles the path it follows, so the path is moved in by half the width. With
    // width 3 and bounds 0 to 10, the path runs from 1.5 to 8.5 and the stroke covers 0 to 10.
    const double w = pen.widthF();
    // The inside is painted first without a pen and the outline second without a brush, so the
    // border lies over the edge of the fill.
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    if (brush.style() != Qt::NoBrush)
        fill(p, QRectF(l + w / 2, t + w / 2, r - l - w, b - t - w));
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // Qt draws a one-pixel outline on the right and bottom coordinates themselves, so the size is
    // reduced by 1. For bounds 0 to 10 the last column drawn is 9.
    if (w <= 1)
        outline(p, QRectF(l, t, r - l - 1, b - t - 1));
    else
        outline(p, QRectF(l + w / 2, t + w / 2, r - l - w, b - t - w));
    return TRUE;
}

} // namespace

// The fill is widened to whole pixels, so no gap is left between it and the border. With a
// one-pixel pen and bounds 0 to 10, the fill rectangle 0.5 to 9.5 becomes 0 to 10, and the outline
// then covers its rim.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return DrawShape(
        dc, left, top, right, bottom,
        [](QPainter* p, const QRectF& r) { p->fillRect(r.toAlignedRect(), p->brush()); },
        [](QPainter* p, const QRectF& r) {
            // A thin outline goes through integer coordinates to land on exact pixels; a wide one
            // keeps its fractions, since its path may lie at half pixels.
            if (p->pen().widthF() <= 1)
                p->drawRect(r.toRect());
            else
                p->drawRect(r);
        });
}

// Both callbacks are alike because DrawShape has already switched off either the pen or the brush,
// so the same call paints just the inside or just the outline.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return DrawShape(
        dc, left, top, right, bottom, [](QPainter* p, const QRectF& r) { p->drawEllipse(r); },
        [](QPainter* p, const QRectF& r) { p->drawEllipse(r); });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    // width and height are the full axes of the corner ellipse; a width of 20 gives a radius of
    // 10.
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    return DrawShape(
        dc, left, top, right, bottom,
        [rx, ry](QPainter* p, const QRectF& r) { p->drawRoundedRect(r, rx, ry); },
        [rx, ry](QPainter* p, const QRectF& r) { p->drawRoundedRect(r, rx, ry); });
}

namespace {
// Polygons and polylines: at least two points, drawn with the context's pen.
template <class Draw> BOOL DrawPoints(HDC dc, const POINT* points, int count, Draw draw) {
    if (!dc || !points || count < 2)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    // The pen is set here and the brush is left to the callback, because an open polyline has no
    // inside to fill.
    p->setPen(MakePen(dc->st.pen));
    draw(p, poly);
    return TRUE;
}
} // namespace

BOOL Polygon(HDC dc, const POINT* points, int count) {
    return DrawPoints(dc, points, count, [dc](QPainter* p, const QPolygon& poly) {
        p->setBrush(MakeBrush(dc->st.brush));
        // The odd-even rule leaves areas covered twice unfilled, such as the middle of a
        // five-pointed star drawn in one stroke. Qt joins the last point to the first.
        p->drawPolygon(poly, Qt::OddEvenFill);
    });
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    return DrawPoints(dc, points, count,
                      [](QPainter* p, const QPolygon& poly) { p->drawPolyline(poly); });
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count) {
    // One start point plus three per curve: counts of 4, 7 and 10 pass, 5 and 6 do not. Testing
    // for less than 4 first keeps the unsigned count - 1 from wrapping at 0.
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // Each curve starts where the last one ended, so the step is three points: two controls and an
    // end. With 7 points, i takes the values 1 and 4.
    for (DWORD i = 1; i + 2 < count; i += 3)
        path.cubicTo(QPointF(points[i].x, points[i].y), QPointF(points[i + 1].x, points[i + 1].y),
                     QPointF(points[i + 2].x, points[i + 2].y));
    p->setPen(MakePen(dc->st.pen));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return TRUE;
}

namespace {

enum class ArcKind { Arc, Pie, Chord };

BOOL DrawArcKind(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // One less in each direction keeps the outline inside the exclusive right and bottom edges, as
    // in DrawShape.
    const QRectF box(l, t, r - l - 1, b - t - 1);
    // The two points need not lie on the ellipse; only their direction from its centre counts.
    const double a0 = AngleOf(box, xs, ys);
    double a1 = AngleOf(box, xe, ye);
    double span = a1 - a0;
    // From 90 to 0 degrees the difference is -90, which becomes a sweep of 270. Equal angles give
    // 360, the full ellipse.
    if (span <= 0)
        span += 360; // counter-clockwise from start to end
    // Qt measures arc angles in sixteenths of a degree, so a sweep of 270 becomes 4320.
    const int qa0 = static_cast<int>(std::lround(a0 * 16));
    const int qspan = static_cast<int>(std::lround(span * 16));
    p->setPen(MakePen(dc->st.pen));
    switch (kind) {
    case ArcKind::Arc:
        p->setBrush(Qt::NoBrush);
        p->drawArc(box, qa0, qspan);
        break;
    case ArcKind::Pie:
        p->setBrush(MakeBrush(dc->st.brush));
        p->drawPie(box, qa0, qspan);
        break;
    case ArcKind::Chord:
        p->setBrush(MakeBrush(dc->st.brush));
        p->drawChord(box, qa0, qspan);
        break;
    }
    return TRUE;
}

} // namespace

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return DrawArcKind(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

// Uses the brush passed in, not the one selected in the context. An empty rectangle paints nothing
// and still counts as success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return 1;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(r, MakeBrush(brush->lb));
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return 1;
    // Four strips, one pixel thick, are laid inside the rectangle; the context's pen plays no
    // part. For 0, 0, 10, 10 the bottom strip is row 9 and the right one column 9.
    const QBrush b = MakeBrush(brush->lb);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // This mode inverts what is already there and ignores the source, so the black below has no
    // effect on the result. A second call with the same rectangle restores the pixels.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(ToQRect(*rect), Qt::black);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    const QRect r = ToQRect(*rect);
    if (r.isEmpty())
        return TRUE;
    // Every other pixel of the outline inverted, so a second call takes it away.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(Qt::NoPen);
    // XOR with white flips all the colour bits of a pixel. Painting the same pixel twice would
    // therefore cancel out, which is why the loops below must not visit one twice.
    auto dot = [&](int x, int y) { p->fillRect(QRect(x, y, 1, 1), Qt::white); };
    for (int x = r.left(); x <= r.right(); x += 2) {
        dot(x, r.top());
        // In a rectangle one pixel high, top and bottom are the same row; a second dot would undo
        // the first.
        if (r.bottom() != r.top())
            dot(x, r.bottom());
    }
    // The top and bottom rows are already done, corners included, so the sides start two below the
    // top and stop before the bottom. For 0, 0, 5, 5 the rows get dots at 0, 2 and 4, and each
    // side gets one at 2.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
        dot(r.left(), y);
        if (r.right() != r.left())
            dot(r.right(), y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!dc || !rect)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    QRect r = ToQRect(*rect);
    // Outer then inner ring; raised: light top-left, dark bottom-right.
    struct Ring {
        UINT raised, sunken;
        int light, dark;
    };
    const Ring rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                           {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}};
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const Ring& ring : rings) {
        // A ring that was not asked for is skipped without shrinking r, so an inner ring alone
        // lies on the outer bounds. The size test stops once the rings have used up the rectangle.
        if (!(edge & (ring.raised | ring.sunken)) || r.width() <= 0 || r.height() <= 0)
            continue;
        // If both bits of a ring are set, raised wins. A sunken ring uses the same two colours
        // with the sides exchanged.
        const bool raised = (edge & ring.raised) != 0;
        const QColor tl = QColorFromColorRef(GetSysColor(raised ? ring.light : ring.dark));
        const QColor br = QColorFromColorRef(GetSysColor(raised ? ring.dark : ring.light));
        if (flags & BF_TOP)
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
        if (flags & BF_LEFT)
            p->fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
        // Bottom and right are painted after top and left, so they take the corner pixels they
        // share with them.
        if (flags & BF_BOTTOM)
            p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
        if (flags & BF_RIGHT)
            p->fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
        // Only the sides that were drawn move inwards, so the next ring touches this one and an
        // open side stays where it was.
        r.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                 flags & BF_BOTTOM ? -1 : 0);
    }
    // Hands back the space left inside. With both rings on all four sides, 0, 0, 20, 20 becomes 2,
    // 2, 18, 18.
    if (flags & BF_ADJUST)
        *rect = TRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
    if (!dc)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // A negative width or height extends the block to the left of x or above y.
    const QRect r = QRect(x, y, w, h).normalized();
    switch (rop) {
    case BLACKNESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::black);
        break;
    case WHITENESS:
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(r, Qt::white);
        break;
    case DSTINVERT:
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        break;
    // XOR with the selected brush, so the same call repeated takes the pattern away again.
    case PATINVERT:
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, MakeBrush(dc->st.brush));
        break;
    // Any other code is treated as a plain fill with the selected brush.
    default:
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillRect(r, MakeBrush(dc->st.brush));
        break;
    }
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    if (!dc)
        return 0xFFFFFFFF;
    QPainter* p = dc->Prepare();
    if (!p)
        return 0xFFFFFFFF;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(x, y, 1, 1), QColorFromColorRef(color));
    // The top byte is cleared, so a successful result can't be mistaken for the failure value
    // 0xFFFFFFFF.
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!dc)
        return 0xFFFFFFFF;
    const QImage* img = dc->SourceImage();
    // The image is read directly, without a painter to apply the origin, so the offset is added by
    // hand. Points outside the image answer 0xFFFFFFFF.
    const QPoint d = QPoint(x, y) + dc->Offset();
    if (!img || !img->rect().contains(d))
        return 0xFFFFFFFF;
    // Reading a QRgb per pixel relies on the 32-bit formats that GdiBitmap keeps to; the channels
    // are then repacked in COLORREF order.
    const QRgb c = reinterpret_cast<const QRgb*>(img->constScanLine(d.y()))[d.x()];
    return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
               static_cast<BYTE>(qBlue(c)));
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    if (!dc || !region || !brush)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    // Regions are device coordinates.
    p->setTransform(dc->BaseTransform());
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The region is painted rectangle by rectangle with the brush passed in.
    for (const QRect& r : region->region)
        p->fillRect(r, MakeBrush(brush->lb));
    return TRUE;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int w, int h) {
    if (!dc || !region || !brush)
        return FALSE;
    QPainter* p = dc->Prepare();
    if (!p)
        return FALSE;
    p->setTransform(dc->BaseTransform());
    // A pixel is inside if the region also covers the pixels w to its left and right and h above
    // and below. For a 10 by 10 square with w and h of 1, that leaves 1 to 8 in both directions,
    // and the frame is a border one pixel thick.
    const QRegion inner = region->region.translated(w, 0)
                              .intersected(region->region.translated(-w, 0))
                              .intersected(region->region.translated(0, h))
                              .intersected(region->region.translated(0, -h));
    const QRegion frame = region->region.subtracted(inner);
    for (const QRect& r : frame)
        p->fillRect(r, MakeBrush(brush->lb));
    return TRUE;
}

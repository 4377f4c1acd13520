/*
 * Does the arithmetic for rectangles and matrices and provides the library start and stop calls.
 * The matrix operations that take an order build a QTransform and go through one helper, so the
 * meaning of that order is settled in a single place. Failures are reported by return value alone,
 * and arguments are checked before anything is written.
 */
#include "platform/gdiplus/GdiplusTypes.h"

#include <algorithm>

namespace Gdiplus {

BOOL RectF::Intersect(RectF& out, const RectF& a, const RectF& b) {
    const REAL l = std::max(a.GetLeft(), b.GetLeft());
    const REAL t = std::max(a.GetTop(), b.GetTop());
    const REAL r = std::min(a.GetRight(), b.GetRight());
    const REAL bt = std::min(a.GetBottom(), b.GetBottom());
    // Written even when there is no overlap: spans 0 to 10 and 20 to 30 give a left edge of 20 and
    // a width of -10. The edges are computed first, so out may be the same object as a or b.
    out = RectF(l, t, r - l, bt - t);
    return !out.IsEmptyArea();
}

BOOL RectF::Union(RectF& out, const RectF& a, const RectF& b) {
    const REAL l = std::min(a.GetLeft(), b.GetLeft());
    const REAL t = std::min(a.GetTop(), b.GetTop());
    const REAL r = std::max(a.GetRight(), b.GetRight());
    const REAL bt = std::max(a.GetBottom(), b.GetBottom());
    out = RectF(l, t, r - l, bt - t);
    return !out.IsEmptyArea();
}

namespace {
// Prepend applies the new operation before the current matrix, append after it.
void Combine(QTransform& t, const QTransform& op, MatrixOrder order) {
    // In Qt the left factor of a product is applied first, so t * op runs the current matrix and
    // then the new operation.
    t = order == MatrixOrderAppend ? t * op : op * t;
}
} // namespace

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) {
    Combine(t_, QTransform::fromTranslate(dx, dy), order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) {
    Combine(t_, QTransform::fromScale(sx, sy), order);
    return Ok;
}

Status Matrix::Rotate(REAL degrees, MatrixOrder order) {
    QTransform r;
    r.rotate(degrees);
    Combine(t_, r, order);
    return Ok;
}

Status Matrix::Multiply(const Matrix* m, MatrixOrder order) {
    if (!m)
        return InvalidParameter;
    Combine(t_, m->t_, order);
    return Ok;
}

Status Matrix::Invert() {
    bool ok = false;
    const QTransform inv = t_.inverted(&ok);
    // A matrix without an inverse, such as one scaled by 0, is left unchanged.
    if (!ok)
        return InvalidParameter;
    t_ = inv;
    return Ok;
}

Status Matrix::TransformPoints(PointF* points, INT count) const {
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const QPointF p = t_.map(QPointF(points[i].X, points[i].Y));
        points[i] = PointF(static_cast<REAL>(p.x()), static_cast<REAL>(p.y()));
    }
    return Ok;
}

Status Matrix::TransformPoints(Point* points, INT count) const {
    if (!points || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const QPointF p = t_.map(QPointF(points[i].X, points[i].Y));
        // Rounds to the nearest integer, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        points[i] =
            Point(static_cast<INT>(std::lround(p.x())), static_cast<INT>(std::lround(p.y())));
    }
    return Ok;
}

// The caller provides room for six values.
Status Matrix::GetElements(REAL* m) const {
    if (!m)
        return InvalidParameter;
    m[0] = static_cast<REAL>(t_.m11());
    m[1] = static_cast<REAL>(t_.m12());
    m[2] = static_cast<REAL>(t_.m21());
    m[3] = static_cast<REAL>(t_.m22());
    m[4] = static_cast<REAL>(t_.dx());
    m[5] = static_cast<REAL>(t_.dy());
    return Ok;
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput*) {
    if (!token || !input)
        return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

} // namespace Gdiplus

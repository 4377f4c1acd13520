// Clipping of a context, and regions.
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/GdiInternal.h"

#include <QPainterPath>

#include <utility>

using gdi::detail::ToQRect;

namespace {
// The type comes from the number of rectangles in the region: none is NULLREGION, one is
// SIMPLEREGION, more is COMPLEXREGION.
int RegionType(const QRegion& r) {
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
int ClipResult(HDC dc) {
    QRegion r;
    // When EffectiveClip answers false, r is not looked at and the result is a simple region.
    if (!dc->EffectiveClip(r))
        return SIMPLEREGION;
    return RegionType(r);
}

// Without a clip of its own the context counts as clipped to its whole device rectangle, so the
// combining calls have a finite region to cut from.
QRegion CurrentClip(HDC dc) {
    return dc->st.hasClip ? dc->st.clip : QRegion(dc->DeviceRect());
}

} // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc)
        return ERROR;
    // The rectangle arrives in logical coordinates, while the clip is stored in device ones. With
    // an offset of (10, 5), the rectangle 0, 0, 20, 20 covers device columns 10 to 29 and rows 5
    // to 24.
    const QRect r = ToQRect(left, top, right, bottom).translated(dc->Offset());
    dc->st.clip = CurrentClip(dc).intersected(r);
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc)
        return ERROR;
    const QRect r = ToQRect(left, top, right, bottom).translated(dc->Offset());
    dc->st.clip = CurrentClip(dc).subtracted(r);
    // Set after the new clip is computed, since CurrentClip reads this flag to choose its starting
    // region.
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int SelectClipRgn(HDC dc, HRGN region) {
    if (!dc)
        return ERROR;
    // A null region removes the clip altogether, which differs from an empty region: that one is
    // kept as a clip and hides everything.
    if (!region) {
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return SIMPLEREGION;
    }
    // The region's value is stored, not the handle, so later changes to the handle do not reach
    // this context. No offset is added: regions are already in device coordinates.
    dc->st.clip = region->region;
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
    if (!dc)
        return ERROR;
    // A null region resets the clip whatever the mode, so the switch below can use region without
    // a check.
    if (mode == RGN_COPY || !region)
        return SelectClipRgn(dc, mode == RGN_COPY ? region : nullptr);
    const QRegion cur = CurrentClip(dc);
    switch (mode) {
    case RGN_AND:
        dc->st.clip = cur.intersected(region->region);
        break;
    case RGN_OR:
        dc->st.clip = cur.united(region->region);
        break;
    case RGN_XOR:
        dc->st.clip = cur.xored(region->region);
        break;
    case RGN_DIFF:
        dc->st.clip = cur.subtracted(region->region);
        break;
    default:
        // An unknown mode leaves both the clip and its flag as they were.
        return ERROR;
    }
    dc->st.hasClip = true;
    return ClipResult(dc);
}

int GetClipBox(HDC dc, RECT* rect) {
    if (!dc || !rect)
        return ERROR;
    const QRegion r = dc->VisibleRegion();
    if (r.isEmpty()) {
        *rect = TRect();
        return NULLREGION;
    }
    // The box goes back from device to logical coordinates, the reverse of IntersectClipRect.
    // Adding 1 below turns QRect's inclusive right and bottom into exclusive edges.
    const QRect box = r.boundingRect().translated(-dc->Offset());
    *rect = TRect(box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    return RegionType(r);
}

// Answers -1 for a null argument, 0 when no clip is set, with the region left untouched, and 1
// after copying the clip in device coordinates.
int GetClipRgn(HDC dc, HRGN region) {
    if (!dc || !region)
        return -1;
    if (!dc->st.hasClip)
        return 0;
    region->region = dc->st.clip;
    return 1;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto* r = new GdiRegion;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // After the swaps only a zero width or height fails this test; the handle is then still
    // returned, holding an empty region.
    if (right > left && bottom > top)
        r->region = QRegion(ToQRect(left, top, right, bottom));
    return r;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto* r = new GdiRegion;
    r->region = QRegion(ToQRect(left, top, right, bottom), QRegion::Ellipse);
    return r;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
    auto* r = new GdiRegion;
    QPainterPath path;
    // w and h are the full axes of the corner ellipse, while Qt wants radii, hence the halving.
    // The path is then flattened to a polygon with integer points.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), w / 2.0, h / 2.0);
    r->region = QRegion(path.toFillPolygon().toPolygon());
    return r;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    auto* r = new GdiRegion;
    QPolygon poly;
    // A null array or a count of zero or less adds no points, and the caller gets an empty region.
    for (int i = 0; points && i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    r->region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    return r;
}

// The result is computed in full before it is assigned, so dst may be the same handle as a or b.
// RGN_COPY ignores b; the other modes need it.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
    if (!dst || !a)
        return ERROR;
    if (mode == RGN_COPY) {
        dst->region = a->region;
        return RegionType(dst->region);
    }
    if (!b)
        return ERROR;
    switch (mode) {
    case RGN_AND:
        dst->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        dst->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        dst->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        dst->region = a->region.subtracted(b->region);
        break;
    default:
        return ERROR;
    }
    return RegionType(dst->region);
}

int OffsetRgn(HRGN region, int dx, int dy) {
    if (!region)
        return ERROR;
    region->region.translate(dx, dy);
    return RegionType(region->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
    return region && region->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    return region && rect && region->region.intersects(ToQRect(*rect));
}

int GetRgnBox(HRGN region, RECT* rect) {
    if (!region || !rect)
        return ERROR;
    const QRect b = region->region.boundingRect();
    *rect = region->region.isEmpty() ? TRect()
                                     : TRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    return RegionType(region->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
    return a && b && a->region == b->region;
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (!region)
        return FALSE;
    region->region =
        (right > left && bottom > top) ? QRegion(ToQRect(left, top, right, bottom)) : QRegion();
    return TRUE;
}

/*
 * Converts colours and combines areas, each held as a path plus a flag for the infinite plane; the
 * flag spares path arithmetic where the result is plain.
 */
#include "platform/gdiplus/GdiplusHelpers.h"

namespace Gdiplus::detail {

QColor ToQColor(const Color& c) {
    return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA());
}

QPainterPath HugePath() {
    QPainterPath p;
    p.addRect(QRectF(-4194304.0, -4194304.0, 8388608.0, 8388608.0));
    return p;
}

void CombineArea(QPainterPath& path, bool& infinite, const QPainterPath& other, bool otherInfinite,
                 CombineMode mode) {
    // An infinite side takes part as the huge rectangle. Excluding x from 0 to 10 from it leaves
    // -4194304 to 0 and 10 to 4194304, stored as a finite path.
    const QPainterPath mine = infinite ? HugePath() : path;
    const QPainterPath theirs = otherInfinite ? HugePath() : other;
    switch (mode) {
    case CombineModeReplace:
        path = theirs;
        infinite = otherInfinite;
        return;
    case CombineModeIntersect:
        if (infinite) {
            path = theirs;
            infinite = otherInfinite;
            return;
        }
        if (otherInfinite)
            return;
        path = mine.intersected(theirs);
        break;
    case CombineModeUnion:
        if (infinite || otherInfinite) {
            infinite = true;
            path = QPainterPath();
            return;
        }
        path = mine.united(theirs);
        break;
    case CombineModeXor:
        path = mine.united(theirs).subtracted(mine.intersected(theirs));
        break;
    case CombineModeExclude:
        path = mine.subtracted(theirs);
        break;
    case CombineModeComplement:
        path = theirs.subtracted(mine);
        break;
    }
    // Reached only by the cases that computed a path; the others return early with the flag
    // already right.
    infinite = false;
}

} // namespace Gdiplus::detail

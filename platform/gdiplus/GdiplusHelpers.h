// Helpers the GDI+ units share; not part of the public headers.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

#include <QColor>
#include <QPainterPath>

namespace Gdiplus::detail {

QColor ToQColor(const Color& c);

// The whole plane, as GDI+ represents an infinite region.
QPainterPath HugePath();

// Combines an area that may be infinite with another, in place: regions and the clip of a
// Graphics follow the same rules.
void CombineArea(QPainterPath& path, bool& infinite, const QPainterPath& other, bool otherInfinite,
                 CombineMode mode);

} // namespace Gdiplus::detail

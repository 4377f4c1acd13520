// Drawing a rendered page onto a printer's device context (platform/vcl/graphics GdiDC).
#pragma once

#include "platform/vcl/graphics/Gdi.h"
#include "services/officefile/PrintSettings.h"

#include <QImage>
#include <QSize>

namespace officefile {

// What a context prints on: its printable area in millimetres and its resolution.
struct PrintTarget {
    double widthMm = 0, heightMm = 0;
    int dpiX = 0, dpiY = 0;
};

// False when the context paints on no device (no job started).
bool TargetOf(HDC dc, PrintTarget& out);

// The size in device pixels to render the page at for this placement (the page's own
// orientation), bounded so a huge sheet or resolution cannot exhaust memory.
QSize RenderSizeFor(const PrintTarget& t, const PagePlacement& place);

// Draws the page image into its box, turned when the placement says so. False when the
// context has no painter.
bool DrawPlaced(HDC dc, const PrintTarget& t, const PagePlacement& place, const QImage& page);

} // namespace officefile

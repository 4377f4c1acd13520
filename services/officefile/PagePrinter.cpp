#include "services/officefile/PagePrinter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace officefile {
namespace {

constexpr double kMmPerInch = 25.4;
// About 50 megapixels: an A3 sheet at 600 dpi; beyond that the page is drawn scaled up.
constexpr double kMaxPixels = 50e6;

double ToPx(double mm, int dpi) {
    return mm / kMmPerInch * dpi;
}

} // namespace

bool TargetOf(HDC dc, PrintTarget& out) {
    if (!dc)
        return false;
    const QRect r = dc->DeviceRect();
    const int dx = dc->DpiX(), dy = dc->DpiY();
    if (r.width() <= 0 || r.height() <= 0 || dx <= 0 || dy <= 0)
        return false;
    out.dpiX = dx;
    out.dpiY = dy;
    out.widthMm = r.width() * kMmPerInch / dx;
    out.heightMm = r.height() * kMmPerInch / dy;
    return true;
}

QSize RenderSizeFor(const PrintTarget& t, const PagePlacement& place) {
    // The box is on the sheet; the page itself is turned back when rotated.
    double w = place.rotated ? ToPx(place.height, t.dpiY) : ToPx(place.width, t.dpiX);
    double h = place.rotated ? ToPx(place.width, t.dpiX) : ToPx(place.height, t.dpiY);
    if (w * h > kMaxPixels) {
        const double k = std::sqrt(kMaxPixels / (w * h));
        w *= k;
        h *= k;
    }
    return QSize(std::max(1, static_cast<int>(std::lround(w))),
                 std::max(1, static_cast<int>(std::lround(h))));
}

bool DrawPlaced(HDC dc, const PrintTarget& t, const PagePlacement& place, const QImage& page) {
    QPainter* p = dc ? dc->Prepare() : nullptr;
    if (!p || page.isNull())
        return false;
    const QRect dev = dc->DeviceRect();
    const QRectF box(dev.left() + ToPx(place.left, t.dpiX), dev.top() + ToPx(place.top, t.dpiY),
                     ToPx(place.width, t.dpiX), ToPx(place.height, t.dpiY));
    p->save();
    // Device space of the context, whatever viewport origin its GDI users left behind.
    p->setTransform(dc->BaseTransform());
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setOpacity(1.0);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    if (place.rotated) {
        p->translate(box.center());
        p->rotate(90);
        p->drawImage(QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width()), page);
    } else {
        p->drawImage(box, page);
    }
    p->restore();
    return true;
}

} // namespace officefile

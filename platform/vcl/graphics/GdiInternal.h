// Shared internals of the Gdi*.cpp units; not part of the public API.
#pragma once

#include "platform/vcl/graphics/Gdi.h"

namespace gdi::detail {

// GDI rectangles leave out their right and bottom edges; QRect counts both.
inline QRect ToQRect(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}
inline QRect ToQRect(const RECT& r) {
    return ToQRect(r.left, r.top, r.right, r.bottom);
}

// The point attributes (origins, current position) answer the old value through `old`.
inline BOOL ExchangePoint(HDC dc, QPoint GdiDC::State::*field, int x, int y, POINT* old) {
    if (!dc)
        return FALSE;
    if (old)
        *old = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
    dc->st.*field = QPoint(x, y);
    return TRUE;
}
inline BOOL ReadPoint(HDC dc, QPoint GdiDC::State::*field, POINT* out) {
    if (!dc || !out)
        return FALSE;
    *out = POINT{(dc->st.*field).x(), (dc->st.*field).y()};
    return TRUE;
}

} // namespace gdi::detail

// The attributes of a context: colours, modes, text alignment and origins.
#include "platform/vcl/graphics/Gdi.h"
#include "platform/vcl/graphics/GdiInternal.h"

using gdi::detail::ExchangePoint;
using gdi::detail::ReadPoint;

namespace {
// Every attribute setter answers the old value, or `failed` without a context.
template <typename T, typename F> T Exchange(HDC dc, F GdiDC::State::*field, T value, T failed) {
    // Templated on both the API type T and the field's own type F, so one body serves fields
    // stored in a different type; the casts convert on the way in and out.
    if (!dc)
        return failed;
    const T old = static_cast<T>(dc->st.*field);
    dc->st.*field = static_cast<F>(value);
    return old;
}
// The getter counterpart of Exchange, with the same failure value for a null context.
template <typename T, typename F> T Read(HDC dc, F GdiDC::State::*field, T failed) {
    return dc ? static_cast<T>(dc->st.*field) : failed;
}
} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
    // Dropping the top byte keeps a colour set here at or below 0xFFFFFF, so an answer of
    // 0xFFFFFFFF can't be mistaken for one.
    return Exchange<COLORREF>(dc, &GdiDC::State::textColor, color & 0xFFFFFF, 0xFFFFFFFF);
}
COLORREF GetTextColor(HDC dc) {
    return Read<COLORREF>(dc, &GdiDC::State::textColor, 0xFFFFFFFF);
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    return Exchange<COLORREF>(dc, &GdiDC::State::bkColor, color & 0xFFFFFF, 0xFFFFFFFF);
}
COLORREF GetBkColor(HDC dc) {
    return Read<COLORREF>(dc, &GdiDC::State::bkColor, 0xFFFFFFFF);
}
int SetBkMode(HDC dc, int mode) {
    // An unknown mode is refused before the context is touched, so the old mode stays in force.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return Exchange<int>(dc, &GdiDC::State::bkMode, mode, 0);
}
int GetBkMode(HDC dc) {
    return Read<int>(dc, &GdiDC::State::bkMode, 0);
}
int SetROP2(HDC dc, int mode) {
    // Stored unchecked. GdiDC::Prepare maps it through Rop2Mode at the next draw, where a value
    // without a case there draws as SourceOver.
    return Exchange<int>(dc, &GdiDC::State::rop2, mode, 0);
}
int GetROP2(HDC dc) {
    return Read<int>(dc, &GdiDC::State::rop2, 0);
}
int SetStretchBltMode(HDC dc, int mode) {
    // StretchImpl compares this with HALFTONE to choose smooth scaling.
    return Exchange<int>(dc, &GdiDC::State::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC dc) {
    return Read<int>(dc, &GdiDC::State::stretchMode, 0);
}
UINT SetTextAlign(HDC dc, UINT align) {
    return Exchange<UINT>(dc, &GdiDC::State::textAlign, align, 0xFFFFFFFFu);
}
UINT GetTextAlign(HDC dc) {
    return Read<UINT>(dc, &GdiDC::State::textAlign, 0xFFFFFFFFu);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::viewportOrg, x, y, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::viewportOrg, out);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    // Checked here because the current origin is read from dc before SetViewportOrgEx can make its
    // own check. With an origin of (10, 5), an offset of (3, -2) sets (13, 3).
    if (!dc)
        return FALSE;
    return SetViewportOrgEx(dc, dc->st.viewportOrg.x() + dx, dc->st.viewportOrg.y() + dy, old);
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    return ExchangePoint(dc, &GdiDC::State::windowOrg, x, y, old);
}
BOOL GetWindowOrgEx(HDC dc, POINT* out) {
    return ReadPoint(dc, &GdiDC::State::windowOrg, out);
}
BOOL SetBrushOrgEx(HDC dc, int, int, POINT* old) {
    // The position passed in is not kept. The old origin is reported as (0, 0), which agrees with
    // GdiDC::Prepare setting the painter's brush origin to (0, 0).
    if (old)
        *old = POINT{};
    return dc ? TRUE : FALSE;
}

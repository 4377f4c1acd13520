// Rectangles, points and sizes shared by the painting layer, the controls and the Windows
// calls. RECT carries both spellings of its fields (left / Left, ...), so code written in the
// Windows style and in the class-library style reads the same record; TRect, TPoint and TSize
// derive from RECT, POINT and SIZE, so a TRect* passes wherever a RECT* is asked for.
//
// This header is the one home of these types: the control side (platform/vcl) includes it
// instead of defining its own.
#pragma once

#include "platform/win/WinTypes.h"

#include <algorithm>

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    union {
        LONG left = 0;
        LONG Left;
    };
    union {
        LONG top = 0;
        LONG Top;
    };
    union {
        LONG right = 0;
        LONG Right;
    };
    union {
        LONG bottom = 0;
        LONG Bottom;
    };
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;

struct TPoint : POINT {
    constexpr TPoint() = default;
    constexpr TPoint(LONG ax, LONG ay) {
        x = ax;
        y = ay;
    }
    constexpr TPoint(const POINT& p) : POINT(p) {}
    friend constexpr bool operator==(const TPoint& a, const TPoint& b) {
        return a.x == b.x && a.y == b.y;
    }
};

struct TSize : SIZE {
    constexpr TSize() = default;
    constexpr TSize(LONG w, LONG h) {
        cx = w;
        cy = h;
    }
    constexpr TSize(const SIZE& s) : SIZE(s) {}
    friend constexpr bool operator==(const TSize& a, const TSize& b) {
        return a.cx == b.cx && a.cy == b.cy;
    }
};

struct TRect : RECT {
    constexpr TRect() = default;
    constexpr TRect(LONG l, LONG t, LONG r, LONG b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    constexpr TRect(const TPoint& tl, const TPoint& br) : TRect(tl.x, tl.y, br.x, br.y) {}
    constexpr TRect(const RECT& r) : RECT(r) {}

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr TPoint TopLeft() const { return {left, top}; }
    constexpr TPoint BottomRight() const { return {right, bottom}; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(const POINT& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend constexpr bool operator==(const TRect& a, const TRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

inline constexpr TRect Rect(LONG l, LONG t, LONG r, LONG b) {
    return {l, t, r, b};
}
inline constexpr TRect Bounds(LONG l, LONG t, LONG w, LONG h) {
    return {l, t, l + w, t + h};
}
inline constexpr TPoint Point(LONG x, LONG y) {
    return {x, y};
}

// The Windows rectangle helpers.
inline BOOL SetRect(RECT* r, int l, int t, int rt, int b) {
    if (!r)
        return FALSE;
    *r = TRect(l, t, rt, b);
    return TRUE;
}
inline BOOL SetRectEmpty(RECT* r) {
    return SetRect(r, 0, 0, 0, 0);
}
inline BOOL CopyRect(RECT* dst, const RECT* src) {
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}
inline BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
           a->bottom == b->bottom;
}
inline BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
inline BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
inline BOOL InflateRect(RECT* r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
// An empty intersection answers FALSE with dst set to all zeros, as Windows does.
inline BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    TRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
            std::min(a->bottom, b->bottom));
    if (r.IsEmpty()) {
        *dst = TRect();
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
inline BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? TRect() : TRect(*b);
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = TRect(std::min(a->left, b->left), std::min(a->top, b->top),
                     std::max(a->right, b->right), std::max(a->bottom, b->bottom));
    }
    return !IsRectEmpty(dst);
}

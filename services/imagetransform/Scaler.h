// The pixel work of the image transform: scaling 32-bit BGRA rectangles and filling them.
// Rows are taken in memory order, so a bottom-up picture stays bottom-up.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace imagetransform {

struct ConstPixels {
    const BYTE* data;
    int64_t stride; // bytes from one row to the next, at least width x 4
    LONG width;
    LONG height;
};

struct Pixels {
    BYTE* data;
    int64_t stride;
    LONG width;
    LONG height;
};

// A rectangle inside a target.
struct Placement {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
};

// The largest rectangle of the source's proportions centred in the target, rows counted from
// the top; at least 1 x 1. Sizes must be positive.
Placement FitInside(LONG sourceWidth, LONG sourceHeight, LONG targetWidth, LONG targetHeight);

// Scales `source` over the whole of `target`. Smooth: area average along a side that shrinks,
// bilinear along one that grows (pixel centres aligned); else the nearest source pixel. The
// four channels are scaled alike. Sizes must be positive; throws std::bad_alloc.
void ScaleBgra(const ConstPixels& source, const Pixels& target, bool smooth);

// Every pixel of `target` gets the bytes blue, green, red, alpha.
void FillBgra(const Pixels& target, BYTE blue, BYTE green, BYTE red, BYTE alpha);

} // namespace imagetransform

// The integer arithmetic every timeline position and pixel goes through. Each rule is the
// one the original arithmetic used, so the exact numbers of the timeline controls come out
// the same; NaN and out-of-range inputs never reach undefined conversions.
#pragma once

#include <cstdint>

namespace kivtl {

// Toward zero, saturating at the int range; NaN gives 0.
int Trunc(double v);

// a * b / c with a 64-bit intermediate, halves rounded away from zero; -1 for a zero divisor
// or a result outside the int range.
int MulDiv(int a, int b, int c);

// Nearest integer, halves toward zero (2.5 -> 2, -2.5 -> -2); saturating; NaN gives 0.
int RoundHalfTowardZero(double v);

// The setters' whole-unit comparison: true when ceil(next) differs from ceil(current).
// A NaN proposal never counts as a change.
bool CeilingDiffers(double next, double current);

// Integer division truncating toward zero (-7 / 2 = -3) and its remainder with the dividend's
// sign; a zero divisor gives 0.
int DivTrunc(int a, int b);
int ModTrunc(int a, int b);

// A pixel coordinate from the time service: truncated and kept within +-2^29, so that widths
// and offsets of rectangles never overflow, whatever time a caller gives.
int PixelOf(double v);

// Equal within the timeline's tolerance for times (0.0001).
inline bool SameTime(double a, double b) {
    return a - b < 0.0001 && b - a < 0.0001;
}

} // namespace kivtl

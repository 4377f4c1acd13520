/*
 * Converts, scales, rounds and divides timeline numbers without overflow or undefined casts;
 * PixelOf and RoundHalfTowardZero both finish through Trunc, which does the saturating.
 */
#include "components/timeline/KivTimelineMath.h"

#include <climits>
#include <cmath>

namespace kivtl {

int Trunc(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

int PixelOf(double v) {
    constexpr int kLimit = 1 << 29;
    const int p = Trunc(v);
    return p < -kLimit ? -kLimit : (p > kLimit ? kLimit : p);
}

// Works on unsigned magnitudes and restores the sign last, so halves round alike on both sides: 25
// * 10 / 100 becomes (250 + 50) / 100 = 3, and -25 gives -3. The negative side allows one more,
// for INT_MIN.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const uint64_t ap = p < 0 ? static_cast<uint64_t>(-(p + 1)) + 1 : static_cast<uint64_t>(p);
    const uint64_t ac = c < 0 ? static_cast<uint64_t>(-(static_cast<int64_t>(c))) : c;
    const uint64_t q = (ap + ac / 2) / ac;
    if (negative) {
        if (q > static_cast<uint64_t>(INT_MAX) + 1)
            return -1;
        return static_cast<int>(-static_cast<int64_t>(q));
    }
    if (q > static_cast<uint64_t>(INT_MAX))
        return -1;
    return static_cast<int>(q);
}

int RoundHalfTowardZero(double v) {
    if (std::isnan(v))
        return 0;
    const double t = std::trunc(v);
    const double frac = v - t;
    double r = t;
    if (frac > 0.5)
        r = t + 1;
    else if (frac < -0.5)
        r = t - 1;
    return Trunc(r);
}

// 4.2 to 4.9 is no change, as both round up to 5; 5.0 to 5.1 is one.
bool CeilingDiffers(double next, double current) {
    if (std::isnan(next))
        return false;
    if (std::isnan(current))
        return true;
    return std::ceil(next) != std::ceil(current);
}

int DivTrunc(int a, int b) {
    if (b == 0)
        return 0;
    if (a == INT_MIN && b == -1)
        return INT_MAX;
    return a / b;
}

int ModTrunc(int a, int b) {
    // INT_MIN % -1 is undefined in C++, and any remainder by -1 is 0 anyway.
    if (b == 0 || b == -1)
        return 0;
    return a % b;
}

} // namespace kivtl

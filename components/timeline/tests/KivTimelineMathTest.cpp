/*
 * Fixes the number rules of the kivtl helpers with tables of inputs and results: truncation,
 * scaled division, rounding, ceiling comparison and integer division. The emphasis is on halves,
 * negative values, NaN, zero divisors and results too big for an int, where plain C++ arithmetic
 * would give another answer or be undefined.
 */
#include "components/timeline/KivTimelineMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace kivtl;

TEST(TimelineMath, TruncGoesTowardZeroAndSaturates) {
    // Converting 1e12 or NaN to int directly is undefined in C++. The helper gives the nearest int
    // limit for the first and 0 for the second.
    struct {
        double in;
        int out;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {0.5, 0},
                 {-0.5, 0},
                 {1e12, INT_MAX},
                 {-1e12, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(Trunc(c.in), c.out) << c.in;
}

TEST(TimelineMath, MulDivRoundsHalvesAwayFromZero) {
    // 5 * 1 / 2 is 2.5 and becomes 3, and -2.5 becomes -3. A zero divisor or a result outside int
    // gives -1: INT_MIN * -1 is 2^31, one above INT_MAX.
    struct {
        int a, b, c, out;
    } cases[] = {
        {100, 60, 100, 60},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {-5, -1, 2, 3},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {10, 1, 0, -1},
        {0, 5, 0, -1},
        {65536, 65536, 65536, 65536}, // 2^32 intermediate
        {INT_MAX, 2, 2, INT_MAX},
        {INT_MAX, 4, 2, -1}, // result out of range
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

TEST(TimelineMath, NearestRoundsHalvesTowardZero) {
    // Halves go the other way than in MulDiv: 2.5 gives 2, while anything past the half, such as
    // 2.51, gives 3.
    struct {
        double in;
        int out;
    } cases[] = {{2.5, 2},  {-2.5, -2}, {2.51, 3}, {-2.51, -3},
                 {2.49, 2}, {0.5, 0},   {1.5, 1},  {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfTowardZero(c.in), c.out) << c.in;
}

TEST(TimelineMath, CeilingRuleComparesWholeUnits) {
    EXPECT_FALSE(CeilingDiffers(5.7, 5.2));
    EXPECT_TRUE(CeilingDiffers(0.5, 0.0));
    EXPECT_FALSE(CeilingDiffers(-0.5, 0.0)); // ceil(-0.5) is -0, equal to 0
    EXPECT_FALSE(CeilingDiffers(6.0, 5.5));
    EXPECT_TRUE(CeilingDiffers(6.01, 5.5));
    // NaN is not symmetric here: as the first argument it means no difference, as the second it
    // means a difference.
    EXPECT_FALSE(CeilingDiffers(std::nan(""), 1.0));
    EXPECT_TRUE(CeilingDiffers(1.0, std::nan("")));
}

TEST(TimelineMath, IntegerDivisionOfNegativesTruncates) {
    // The remainder takes the sign of the dividend: -7 = 2 * -3 + -1. Division by zero gives 0 for
    // both parts, and INT_MIN / -1, which does not fit an int, gives INT_MAX.
    struct {
        int a, b, q, r;
    } cases[] = {{7, 2, 3, 1},    {-7, 2, -3, -1}, {7, -2, -3, 1},
                 {-7, -2, 3, -1}, {9, 0, 0, 0},    {INT_MIN, -1, INT_MAX, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DivTrunc(c.a, c.b), c.q) << c.a << "/" << c.b;
        EXPECT_EQ(ModTrunc(c.a, c.b), c.r) << c.a << "%" << c.b;
    }
    // Pixels are limited to 2^29 in size, well inside int, so adding ordinary offsets to a limited
    // value cannot overflow.
    EXPECT_EQ(PixelOf(-1e12), -(1 << 29));
    EXPECT_EQ(PixelOf(12.9), 12);
    // The tolerance for equal times lies between 0.00009 and 0.0002.
    EXPECT_TRUE(SameTime(1.0, 1.00009));
    EXPECT_FALSE(SameTime(1.0, 1.0002));
}

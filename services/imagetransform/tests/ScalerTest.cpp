/*
 * Checks the scaling arithmetic directly on memory buffers, without COM or frames. Each test fills
 * a small picture, scales it into a new one and compares bytes with values that can be worked out
 * by hand. Smooth scaling averages covered areas when shrinking and interpolates between pixel
 * centres when growing, while the other mode picks single pixels. Further tests cover the
 * letterbox placement, the plain fill and the padding between rows, which must stay untouched.
 */
#include "services/imagetransform/Scaler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace imagetransform;

namespace {

// A packed BGRA picture with optional padding after each row.
struct Picture {
    LONG width, height;
    // Declared before bytes because members are initialised in declaration order and the buffer
    // size is computed from the stride.
    int64_t stride;
    std::vector<BYTE> bytes;
    Picture(LONG w, LONG h, int64_t padding = 0, BYTE fill = 0)
        : width(w), height(h), stride(w * 4 + padding),
          bytes(static_cast<size_t>(stride * h), fill) {}
    BYTE* At(LONG x, LONG y) { return bytes.data() + y * stride + x * 4; }
    void Set(LONG x, LONG y, BYTE b, BYTE g, BYTE r, BYTE a) {
        BYTE* p = At(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
    // The two pointers act as an iterator range, so this returns a copy of the four channel bytes
    // that stays valid if the picture changes.
    std::vector<BYTE> Pixel(LONG x, LONG y) { return {At(x, y), At(x, y) + 4}; }
    ConstPixels In() const { return {bytes.data(), stride, width, height}; }
    Pixels Out() { return {bytes.data(), stride, width, height}; }
};

// The result has no row padding, so tests can compare its whole byte vector without meeting bytes
// that the scaler leaves alone.
Picture Scale(Picture& in, LONG w, LONG h, bool smooth) {
    Picture out(w, h);
    ScaleBgra(in.In(), out.Out(), smooth);
    return out;
}

} // namespace

TEST(Scaler, FitInsideCentresTheLargestRectangle) {
    struct Case {
        LONG sw, sh, tw, th;
        Placement expect;
    } cases[] = {
        {4, 2, 10, 10, {0, 2, 10, 5}},    // wide: bars above and below
        {2, 4, 10, 10, {2, 0, 5, 10}},    // tall: bars left and right
        {4, 2, 8, 9, {0, 2, 8, 4}},       // odd remainder: the larger bar below
        {16, 9, 32, 18, {0, 0, 32, 18}},  // same proportions: no bars
        {1, 1000, 10, 10, {4, 0, 1, 10}}, // never thinner than one pixel
        {1000, 1, 10, 10, {0, 4, 10, 1}},
    };
    for (const Case& c : cases) {
        // For 4 x 2 in 8 x 9 the picture is 8 x 4; half of the five spare rows, rounded down,
        // gives y = 2. For 1 x 1000 in 10 x 10 the width would be 0.01, so it is raised to 1 and
        // placed at (10 - 1) / 2 = 4.
        const Placement p = FitInside(c.sw, c.sh, c.tw, c.th);
        EXPECT_EQ(p.x, c.expect.x) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
        EXPECT_EQ(p.y, c.expect.y) << c.sw << "x" << c.sh << " in " << c.tw << "x" << c.th;
        EXPECT_EQ(p.width, c.expect.width) << c.sw << "x" << c.sh;
        EXPECT_EQ(p.height, c.expect.height) << c.sw << "x" << c.sh;
    }
}

TEST(Scaler, ShrinkingAveragesEachCoveredArea) {
    // 4 x 4 of 2 x 2 blocks; every block averages to a known value per channel.
    Picture in(4, 4);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            in.Set(x, y, static_cast<BYTE>(x * 10 + y), static_cast<BYTE>(100 + x),
                   static_cast<BYTE>(200 + y), static_cast<BYTE>((x + y) % 2 ? 255 : 0));
    Picture out = Scale(in, 2, 2, true);
    // Blue of block (0, 0): (0 + 10 + 1 + 11) / 4 = 5.5 rounds to 6.
    EXPECT_EQ(out.Pixel(0, 0), (std::vector<BYTE>{6, 101, 201, 128}));
    // Blue is (20 + 30 + 21 + 31) / 4 = 25.5, rounded to 26. Alpha has two pixels of 255 and two
    // of 0, so 127.5 becomes 128.
    EXPECT_EQ(out.Pixel(1, 0), (std::vector<BYTE>{26, 103, 201, 128}));
    EXPECT_EQ(out.Pixel(0, 1), (std::vector<BYTE>{8, 101, 203, 128}));
    EXPECT_EQ(out.Pixel(1, 1), (std::vector<BYTE>{28, 103, 203, 128}));

    // A third of a pixel: 3 -> 2 gives each target 1.5 source pixels.
    Picture row(3, 1);
    row.Set(0, 0, 0, 0, 0, 0);
    row.Set(1, 0, 90, 90, 90, 90);
    row.Set(2, 0, 180, 180, 180, 180);
    Picture two = Scale(row, 2, 1, true);
    EXPECT_EQ(two.Pixel(0, 0)[0], 30);  // (0 + 90 / 2) / 1.5
    EXPECT_EQ(two.Pixel(1, 0)[0], 150); // (45 + 180) / 1.5
}

TEST(Scaler, GrowingInterpolatesBetweenPixelCentres) {
    Picture in(2, 1);
    in.Set(0, 0, 0, 0, 0, 255);
    in.Set(1, 0, 255, 255, 255, 255);
    Picture out = Scale(in, 4, 1, true);
    // The four target centres fall at source positions -0.25, 0.25, 0.75 and 1.25. The outer two
    // lie beyond the source centres and take the edge pixel unchanged.
    const BYTE expect[] = {0, 64, 191, 255};
    for (LONG x = 0; x < 4; ++x) {
        EXPECT_EQ(out.Pixel(x, 0)[0], expect[x]) << x;
        EXPECT_EQ(out.Pixel(x, 0)[3], 255) << x;
    }
    Picture column(1, 2);
    column.Set(0, 0, 0, 0, 0, 0);
    column.Set(0, 1, 200, 200, 200, 200);
    Picture tall = Scale(column, 1, 4, true);
    // Vertical scaling follows the same rule: row 1 lies at 0.25, giving 200 * 0.25 = 50, and row
    // 3 is held at the last source row.
    EXPECT_EQ(tall.Pixel(0, 1)[1], 50);
    EXPECT_EQ(tall.Pixel(0, 3)[1], 200);
}

TEST(Scaler, PlainColoursAndSameSizeCopiesAreExact) {
    // A fixed seed keeps the noise the same between runs, so a failure can be repeated.
    std::srand(7);
    Picture noise(7, 5);
    for (BYTE& b : noise.bytes)
        b = static_cast<BYTE>(std::rand());
    for (bool smooth : {true, false})
        EXPECT_EQ(Scale(noise, 7, 5, smooth).bytes, noise.bytes) << smooth;

    // The sizes include shrinking, growing, and cases that keep one dimension and change the
    // other, so both directions are tested separately and together.
    struct Size {
        LONG w, h;
    } sizes[] = {{3, 2}, {11, 9}, {1, 1}, {7, 13}, {2, 5}};
    // Weights that add up to slightly less or more than one would shift a plain colour, most
    // noticeably near 255.
    for (BYTE v : {BYTE(0), BYTE(1), BYTE(127), BYTE(254), BYTE(255)}) {
        Picture plain(7, 5, 0, v);
        for (const Size& s : sizes) {
            Picture out = Scale(plain, s.w, s.h, true);
            EXPECT_EQ(out.bytes, std::vector<BYTE>(out.bytes.size(), v))
                << int(v) << " to " << s.w << "x" << s.h;
        }
    }
}

TEST(Scaler, ExtremeShrinkStaysAccurate) {
    // A ramp 0..255 repeated: its mean is 127.5 whichever way the rounding goes.
    Picture ramp(3840, 1);
    for (LONG x = 0; x < 3840; ++x)
        ramp.Set(x, 0, static_cast<BYTE>(x % 256), 0, 0, 255);
    Picture one = Scale(ramp, 1, 1, true);
    // 3840 is 15 full ramps of 256, so the true mean is exactly 127.5. Each source pixel carries
    // only 1/3840 of the weight, so small errors could add up; the constant alpha must still come
    // out as exactly 255.
    EXPECT_NEAR(one.Pixel(0, 0)[0], 127.5, 1.0);
    EXPECT_EQ(one.Pixel(0, 0)[3], 255);
}

TEST(Scaler, NearestTakesTheCentrePixel) {
    Picture in(4, 1);
    for (LONG x = 0; x < 4; ++x)
        in.Set(x, 0, static_cast<BYTE>(x), 0, 0, 0);
    Picture out = Scale(in, 2, 1, false);
    // Target centre 0.5 maps to 0.5 * 4 / 2 = 1.0, which is in pixel 1, and centre 1.5 maps to
    // 3.0. When growing to 8, centre 7.5 maps to 3.75, hence pixel 3.
    EXPECT_EQ(out.Pixel(0, 0)[0], 1);
    EXPECT_EQ(out.Pixel(1, 0)[0], 3);
    Picture up = Scale(in, 8, 1, false);
    for (LONG x = 0; x < 8; ++x)
        EXPECT_EQ(up.Pixel(x, 0)[0], x / 2);
}

TEST(Scaler, PaddingIsNeitherReadNorWritten) {
    // Source padding full of 255 must not bleed into a black picture; target padding keeps
    // its canary.
    Picture in(3, 3, 8, 255);
    for (LONG y = 0; y < 3; ++y)
        for (LONG x = 0; x < 3; ++x)
            in.Set(x, y, 0, 0, 0, 0);
    for (bool smooth : {true, false}) {
        Picture out(5, 4, 12, 0xAB);
        ScaleBgra(in.In(), {out.bytes.data(), out.stride, 5, 4}, smooth);
        for (LONG y = 0; y < 4; ++y) {
            for (LONG x = 0; x < 5; ++x)
                EXPECT_EQ(out.Pixel(x, y), (std::vector<BYTE>{0, 0, 0, 0}));
            // A row has 5 * 4 = 20 pixel bytes followed by 12 of padding, so bytes 20 to 31 must
            // keep their first value.
            for (int64_t i = 20; i < out.stride; ++i)
                EXPECT_EQ(out.bytes[y * out.stride + i], 0xAB);
        }
    }
}

TEST(Scaler, FillWritesEveryPixelOnly) {
    Picture p(3, 2, 4, 0xAB);
    FillBgra(p.Out(), 1, 2, 3, 4);
    for (LONG y = 0; y < 2; ++y) {
        for (LONG x = 0; x < 3; ++x)
            EXPECT_EQ(p.Pixel(x, y), (std::vector<BYTE>{1, 2, 3, 4}));
        // With three pixels per row, byte 12 is the first one after them and shows whether the
        // fill ran past the row's end.
        EXPECT_EQ(p.bytes[y * p.stride + 12], 0xAB);
    }
}

#include "services/imagetransform/Scaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imagetransform {

namespace {

// Weights are fixed point with 14 fraction bits and always sum to exactly kOne, so a plain
// colour comes out unchanged.
constexpr int32_t kOne = 1 << 14;

struct Tap {
    int32_t first; // first source index
    int32_t count;
    int32_t offset; // into Taps::weights
};

struct Taps {
    std::vector<Tap> taps;
    std::vector<int32_t> weights;
};

// Per target index, the source indices it reads and their weights.
Taps MakeTaps(int64_t sourceN, int64_t targetN) {
    Taps t;
    t.taps.reserve(static_cast<size_t>(targetN));
    if (targetN < sourceN) {
        // Area average: target pixel x covers [x, x + 1) * sourceN / targetN of the source.
        // Lengths are counted in 1 / targetN of a source pixel, so they are exact integers;
        // weights are rounded on the running total so that the rounding never piles up.
        t.weights.reserve(static_cast<size_t>(sourceN + 2 * targetN));
        for (int64_t x = 0; x < targetN; ++x) {
            const int64_t left = x * sourceN, right = (x + 1) * sourceN;
            const int64_t first = left / targetN, last = (right - 1) / targetN;
            Tap tap{static_cast<int32_t>(first), 0, static_cast<int32_t>(t.weights.size())};
            int64_t covered = 0, given = 0;
            for (int64_t i = first; i <= last; ++i) {
                covered += std::min(right, (i + 1) * targetN) - std::max(left, i * targetN);
                const int64_t upTo = (covered * kOne + sourceN / 2) / sourceN;
                t.weights.push_back(static_cast<int32_t>(upTo - given));
                given = upTo;
                ++tap.count;
            }
            t.taps.push_back(tap);
        }
        return t;
    }
    // Bilinear with pixel centres aligned: target x samples source (x + 0.5) * s / t - 0.5,
    // held as the fraction num / den.
    t.weights.reserve(static_cast<size_t>(2 * targetN));
    const int64_t den = 2 * targetN;
    for (int64_t x = 0; x < targetN; ++x) {
        const int64_t num = (2 * x + 1) * sourceN - targetN;
        Tap tap{0, 1, static_cast<int32_t>(t.weights.size())};
        const int64_t i0 = num > 0 ? num / den : 0;
        const int64_t w1 = num > 0 ? ((num % den) * kOne + den / 2) / den : 0;
        if (i0 >= sourceN - 1) {
            tap.first = static_cast<int32_t>(sourceN - 1);
            t.weights.push_back(kOne);
        } else if (w1 == 0 || w1 == kOne) {
            tap.first = static_cast<int32_t>(w1 == 0 ? i0 : i0 + 1);
            t.weights.push_back(kOne);
        } else {
            tap.first = static_cast<int32_t>(i0);
            tap.count = 2;
            t.weights.push_back(static_cast<int32_t>(kOne - w1));
            t.weights.push_back(static_cast<int32_t>(w1));
        }
        t.taps.push_back(tap);
    }
    return t;
}

// Source index nearest to the centre of target index x.
int64_t Nearest(int64_t x, int64_t sourceN, int64_t targetN) {
    return std::min((2 * x + 1) * sourceN / (2 * targetN), sourceN - 1);
}

void ScaleNearest(const ConstPixels& source, const Pixels& target) {
    std::vector<int64_t> columns(static_cast<size_t>(target.width));
    for (int64_t x = 0; x < target.width; ++x)
        columns[x] = Nearest(x, source.width, target.width) * 4;
    for (int64_t y = 0; y < target.height; ++y) {
        const BYTE* in = source.data + Nearest(y, source.height, target.height) * source.stride;
        BYTE* out = target.data + y * target.stride;
        for (int64_t x = 0; x < target.width; ++x)
            std::memcpy(out + x * 4, in + columns[x], 4);
    }
}

// One pixel's four channels, so that a tap is one multiply-add.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));

std::vector<float> AsFractions(const std::vector<int32_t>& weights) {
    std::vector<float> out(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        out[i] = static_cast<float>(weights[i]) / kOne;
    return out;
}

// The row loops, apart so that the compiler knows their rows do not overlap and vectorises.
void SetWeighted(float* __restrict sum, const BYTE* __restrict in, float w, size_t n) {
    for (size_t i = 0; i < n; ++i)
        sum[i] = w * in[i];
}

void AddWeighted(float* __restrict sum, const BYTE* __restrict in, float w, size_t n) {
    for (size_t i = 0; i < n; ++i)
        sum[i] += w * in[i];
}

// Weights sum to one, so values lie in 0..255 but for float rounding.
void Pack(BYTE* __restrict out, const int32_t* __restrict in, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>(std::clamp(in[i], 0, 255));
}

// Vertical first, one target row at a time: the working memory is one source row of sums
// however tall the source is. Floats, as they vectorise on every x86-64; the column sums are
// exact (multiples of 2^-14 below 256 need 22 bits), so plain colours stay exact.
void ScaleSmooth(const ConstPixels& source, const Pixels& target) {
    const Taps across = MakeTaps(source.width, target.width);
    const Taps down = MakeTaps(source.height, target.height);
    const std::vector<float> hw = AsFractions(across.weights), vw = AsFractions(down.weights);
    const size_t rowBytes = static_cast<size_t>(source.width) * 4;
    std::vector<Lanes> sums(static_cast<size_t>(source.width));
    std::vector<IntLanes> results(static_cast<size_t>(target.width));
    for (int64_t y = 0; y < target.height; ++y) {
        const Tap& v = down.taps[y];
        const BYTE* in = source.data + v.first * source.stride;
        float* sum = reinterpret_cast<float*>(sums.data());
        SetWeighted(sum, in, vw[v.offset], rowBytes);
        for (int32_t k = 1; k < v.count; ++k)
            AddWeighted(sum, in + k * source.stride, vw[v.offset + k], rowBytes);

        for (int64_t x = 0; x < target.width; ++x) {
            const Tap& h = across.taps[x];
            const float* w = hw.data() + h.offset;
            const Lanes* p = sums.data() + h.first;
            Lanes acc = w[0] * p[0];
            for (int32_t k = 1; k < h.count; ++k)
                acc += w[k] * p[k];
            results[x] = __builtin_convertvector(acc + 0.5f, IntLanes);
        }
        Pack(target.data + y * target.stride, reinterpret_cast<const int32_t*>(results.data()),
             static_cast<size_t>(target.width) * 4);
    }
}

} // namespace

Placement FitInside(LONG sourceWidth, LONG sourceHeight, LONG targetWidth, LONG targetHeight) {
    const int64_t sw = sourceWidth, sh = sourceHeight, tw = targetWidth, th = targetHeight;
    int64_t w = tw, h = th;
    if (sw * th <= tw * sh)
        w = std::clamp<int64_t>((2 * sw * th + sh) / (2 * sh), 1, tw);
    else
        h = std::clamp<int64_t>((2 * sh * tw + sw) / (2 * sw), 1, th);
    return {static_cast<LONG>((tw - w) / 2), static_cast<LONG>((th - h) / 2), static_cast<LONG>(w),
            static_cast<LONG>(h)};
}

void ScaleBgra(const ConstPixels& source, const Pixels& target, bool smooth) {
    if (smooth)
        ScaleSmooth(source, target);
    else
        ScaleNearest(source, target);
}

void FillBgra(const Pixels& target, BYTE blue, BYTE green, BYTE red, BYTE alpha) {
    const BYTE px[4] = {blue, green, red, alpha};
    const size_t rowBytes = static_cast<size_t>(target.width) * 4;
    for (int64_t x = 0; x < target.width; ++x)
        std::memcpy(target.data + x * 4, px, 4);
    for (int64_t y = 1; y < target.height; ++y)
        std::memcpy(target.data + y * target.stride, target.data, rowBytes);
}

} // namespace imagetransform

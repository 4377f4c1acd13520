// Modular power of the converter's big integers against GMP's mpz_powm on the same numbers,
// reported side by side and as a ratio (ours / GMP) from one run.
#include "foporter/VLong.h"

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

namespace {

using Number = VLong::CVLong<unsigned long>;

// Both libraries parse these same hex strings, so neither gets easier numbers.
struct Operands {
    std::string x, e, m;
};

// The generator is seeded with the size, so a given size yields the same operands in every run and
// in all three benchmarks.
Operands MakeOperands(size_t bits) {
    std::mt19937_64 rng(bits);
    auto hex = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n / 4; ++i) {
            s += "0123456789abcdef"[rng() & 15];
        }
        // A leading c is binary 1100, which sets the top bit: 640 bits give 160 digits and a
        // number of exactly 640 bits. n must be at least 4, or there is no digit to set.
        s[0] = 'c';
        return s;
    };
    // x is one digit shorter than m, 159 against 160 at 640 bits, so x < m and no first reduction
    // is needed.
    Operands o{hex(bits - 4), hex(bits), hex(bits)};
    o.m.back() = '7'; // odd modulus
    return o;
}

void BM_VLongModPow(benchmark::State& state) {
    Operands o = MakeOperands(size_t(state.range(0)));
    Number x = Number::FromHex(o.x), e = Number::FromHex(o.e), m = Number::FromHex(o.m), r;
    for (auto _ : state) {
        Number::ModPow(x, e, m, r);
        benchmark::DoNotOptimize(r);
    }
}

void BM_GmpPowm(benchmark::State& state) {
    Operands o = MakeOperands(size_t(state.range(0)));
    mpz_t x, e, m, r;
    mpz_init_set_str(x, o.x.c_str(), 16);
    mpz_init_set_str(e, o.e.c_str(), 16);
    mpz_init_set_str(m, o.m.c_str(), 16);
    mpz_init(r);
    for (auto _ : state) {
        mpz_powm(r, x, e, m);
        benchmark::DoNotOptimize(r);
    }
    // The null pointer ends the variable argument list; without it mpz_clears would read on past
    // r.
    mpz_clears(x, e, m, r, nullptr);
}

// Both in one loop, so the ratio comes from the same run on the same machine state.
void BM_ModPowRatio(benchmark::State& state) {
    Operands o = MakeOperands(size_t(state.range(0)));
    Number x = Number::FromHex(o.x), e = Number::FromHex(o.e), m = Number::FromHex(o.m), r;
    mpz_t gx, ge, gm, gr;
    mpz_init_set_str(gx, o.x.c_str(), 16);
    mpz_init_set_str(ge, o.e.c_str(), 16);
    mpz_init_set_str(gm, o.m.c_str(), 16);
    mpz_init(gr);
    using Clock = std::chrono::steady_clock;
    double ours = 0, gmp = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Number::ModPow(x, e, m, r);
        // t1 both ends our interval and starts GMP's. The DoNotOptimize calls come after t2, so
        // neither side pays for them.
        auto t1 = Clock::now();
        mpz_powm(gr, gx, ge, gm);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(gr);
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        gmp += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    // The operands never change, so comparing the last pair of results is enough. ToHex has to
    // give lower-case digits without leading zeros, as mpz_get_str does.
    char* gmpHex = mpz_get_str(nullptr, 16, gr);
    if (r.ToHex() != gmpHex) {
        state.SkipWithError("results differ");
    }
    void (*freeFunction)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freeFunction);
    // GMP allocated the string, so GMP's own free function releases it, with the block size of the
    // text plus its terminator.
    freeFunction(gmpHex, std::strlen(gmpHex) + 1);
    double n = double(state.iterations());
    state.counters["ours_us"] = ours / n;
    state.counters["gmp_us"] = gmp / n;
    state.counters["ratio"] = gmp > 0 ? ours / gmp : 0;
    mpz_clears(gx, ge, gm, gr, nullptr);
}

BENCHMARK(BM_VLongModPow)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GmpPowm)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModPowRatio)->Arg(640)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Checks CBlowfish against digits of pi computed with GMP, by round trips, and on how its key
 * schedule treats the middle bytes of a key word. The expected initial tables are calculated here
 * instead of being listed a second time. The table comparisons read the P and S words as one run
 * starting at P(), so they rely on the S words following the P words directly in memory.
 */
#include "foporter/Blowfish.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// pi * 16^digits by Machin's formula, truncated.
void PiScaled(mpz_t out, unsigned long hexDigits) {
    mpz_t one, a, b, term, x2;
    mpz_inits(one, a, b, term, x2, nullptr);
    // Extra low bits that take up the truncation error of the many divisions; the final shift
    // drops them.
    const unsigned long guard = 64;
    mpz_set_ui(one, 1);
    mpz_mul_2exp(one, one, 4 * hexDigits + guard);
    // Sums 1/x - 1/(3x^3) + 1/(5x^5) and so on, scaled by one. term holds the bare power of 1/x,
    // and the loop ends once it truncates to zero.
    auto arctanInv = [&](mpz_t sum, unsigned long x) {
        mpz_tdiv_q_ui(term, one, x);
        mpz_set(sum, term);
        unsigned long n = 1;
        int sign = -1;
        while (mpz_sgn(term) != 0) {
            mpz_tdiv_q_ui(term, term, x * x);
            n += 2;
            mpz_t t;
            mpz_init(t);
            mpz_tdiv_q_ui(t, term, n);
            if (sign < 0) {
                mpz_sub(sum, sum, t);
            } else {
                mpz_add(sum, sum, t);
            }
            mpz_clear(t);
            sign = -sign;
        }
    };
    arctanInv(a, 5);
    arctanInv(b, 239);
    mpz_mul_ui(a, a, 16);
    mpz_submul_ui(a, b, 4);
    mpz_tdiv_q_2exp(out, a, guard);
    mpz_clears(one, a, b, term, x2, nullptr);
}

TEST(Blowfish, InitialTablesAreTheHexDigitsOfPi) {
    const size_t words = CBlowfish::kPWords + CBlowfish::kSWords;
    mpz_t pi;
    mpz_init(pi);
    PiScaled(pi, words * 8);
    char* hex = mpz_get_str(nullptr, 16, pi);
    ASSERT_EQ(std::strlen(hex), words * 8 + 1); // the leading "3"
    ASSERT_EQ(hex[0], '3');
    const uint32_t* tables = CBlowfish::InitialTables();
    for (size_t i = 0; i < words; ++i) {
        // Skips the leading 3, then takes eight digits a word: word 2 is hex[17] to hex[24].
        uint32_t expected = uint32_t(std::stoul(std::string(hex + 1 + 8 * i, 8), nullptr, 16));
        ASSERT_EQ(tables[i], expected) << "word " << i;
    }
    // GMP allocated the string, so it has to go back through GMP's own free function, which is
    // given the size with the terminator.
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(hex, std::strlen(hex) + 1);
    mpz_clear(pi);

    CBlowfish fresh;
    EXPECT_EQ(std::memcmp(fresh.P(), tables, words * 4), 0);
}

TEST(Blowfish, BlocksAndRangesRoundTrip) {
    std::mt19937 rng(3);
    std::vector<uint8_t> key(40);
    for (auto& b : key) {
        // The remainder is 0 to 254, so adding 1 keeps zero bytes out of the key.
        b = uint8_t(rng() % 255 + 1);
    }
    CBlowfish bf;
    bf.SetKey(key.data(), key.size());
    for (int i = 0; i < 100; ++i) {
        uint32_t l = rng(), r = rng(), l0 = l, r0 = r;
        bf.EncipherBlock(l, r);
        EXPECT_FALSE(l == l0 && r == r0);
        bf.DecipherBlock(l, r);
        EXPECT_EQ(l, l0);
        EXPECT_EQ(r, r0);
    }
    for (size_t n : {0u, 1u, 6u, 8u, 9u, 456u, 1001u}) {
        std::vector<uint8_t> data(n);
        for (auto& b : data) {
            b = uint8_t(rng());
        }
        std::vector<uint8_t> enc = bf.Encipher(data.data(), n);
        // Lengths round up to whole 8-byte blocks: 0 stays 0, 9 gives 16, 456 stays 456 and 1001
        // gives 1008.
        EXPECT_EQ(enc.size(), (n + 7) / 8 * 8);
        std::vector<uint8_t> dec = bf.Decipher(enc.data(), enc.size());
        ASSERT_EQ(dec.size(), enc.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), dec.begin()));
        // Decipher returns the padding as well; for n = 6 the last two bytes must be zero.
        EXPECT_TRUE(std::all_of(dec.begin() + n, dec.end(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(Blowfish, KeyScheduleCombinesTheMiddleBytesByOr) {
    // Bytes j+1 and j+2 of each key word are ORed together, so swapping them (or spreading
    // their bits) gives the same tables; other changes do not.
    std::vector<uint8_t> key = {0x11, 0x22, 0x44, 0x88, 0x01, 0x0f, 0xf0, 0x7e};
    std::vector<uint8_t> swapped = {0x11, 0x44, 0x22, 0x88, 0x01, 0xf0, 0x0f, 0x7e};
    // 0x22 | 0x44 is 0x66 and 0x0f | 0xf0 is 0xff, the same values that 0x66 | 0x66 and 0xff |
    // 0x00 give here.
    std::vector<uint8_t> merged = {0x11, 0x66, 0x66, 0x88, 0x01, 0xff, 0x00, 0x7e};
    // Differs from key only in its first byte, which is outside the ORed pair.
    std::vector<uint8_t> other = {0x12, 0x22, 0x44, 0x88, 0x01, 0x0f, 0xf0, 0x7e};
    CBlowfish a, b, c, d;
    a.SetKey(key.data(), key.size());
    b.SetKey(swapped.data(), swapped.size());
    c.SetKey(merged.data(), merged.size());
    d.SetKey(other.data(), other.size());
    const size_t bytes = (CBlowfish::kPWords + CBlowfish::kSWords) * 4;
    EXPECT_EQ(std::memcmp(a.P(), b.P(), bytes), 0);
    EXPECT_EQ(std::memcmp(a.P(), c.P(), bytes), 0);
    EXPECT_NE(std::memcmp(a.P(), d.P(), bytes), 0);
    EXPECT_NE(std::memcmp(a.P(), CBlowfish::InitialTables(), bytes), 0);
}

} // namespace

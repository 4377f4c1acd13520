/*
 * Checks the big-integer class VLong::CVLong with small cases worked by hand and with larger ones
 * computed a second time by GMP. The typed suite runs each test body for both 32-bit words and
 * unsigned long, so carries and word counts are tried at the word sizes of both types. In the GMP
 * tests, inputs are built as hex text or word by word, converted to Mpz, put through the same
 * operation on both sides and compared as hex strings. The generators have fixed seeds, so a
 * failing round comes back on the next run.
 */
#include "foporter/VLong.h"
#include "foporter/tests/GmpHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

template <class W> class VLongWords : public ::testing::Test {};
using WordTypes = ::testing::Types<uint32_t, unsigned long>;
TYPED_TEST_SUITE(VLongWords, WordTypes);

template <class W> VLong::CVLong<W> Hex(const char* s) {
    return VLong::CVLong<W>::FromHex(s);
}

// WordCount covers the words up to the highest non-zero one. Setting word 3 of an empty number
// leaves zeros in words 1 and 2, giving 4 words; clearing word 3 drops those zeros as well, which
// leaves only word 0.
TYPED_TEST(VLongWords, SettingTopWordToZeroShrinksTheCount) {
    using N = VLong::CVLong<TypeParam>;
    N x;
    x.SetWord(0, 5);
    x.SetWord(3, 7);
    EXPECT_EQ(x.WordCount(), 4u);
    x.SetWord(3, 0);
    EXPECT_EQ(x.WordCount(), 1u);
    x.SetWord(9, 0); // a zero beyond the words changes nothing
    EXPECT_EQ(x.WordCount(), 1u);
    x.SetWord(0, 0);
    EXPECT_TRUE(x.IsZero());
    EXPECT_EQ(x.WordCount(), 0u);
}

TYPED_TEST(VLongWords, CarryAndBorrowAcrossWords) {
    using N = VLong::CVLong<TypeParam>;
    N max;
    max.SetWord(0, TypeParam(~TypeParam(0)));
    // All ones plus one clears word 0 and carries 1 into a new word 1. Subtracting one borrows it
    // back, and the emptied top word must vanish again or the count would stay 2.
    N sum = max + N(1);
    EXPECT_EQ(sum.WordCount(), 2u);
    EXPECT_EQ(sum.Word(1), 1u);
    N back = sum - N(1);
    EXPECT_EQ(back.WordCount(), 1u);
    EXPECT_EQ(back, max);
}

TYPED_TEST(VLongWords, SignedArithmetic) {
    using N = VLong::CVLong<TypeParam>;
    N minus7 = N(7).Negated();
    // ToHex writes a minus sign and then the magnitude in hex: -7 * 3 is -21, which is -0x15.
    EXPECT_EQ((minus7 * N(3)).ToHex(), "-15");
    // A zero product must have no words at all, just like a number that was never set.
    N zero = N(7) * N(0);
    EXPECT_TRUE(zero.IsZero());
    EXPECT_EQ(zero.WordCount(), 0u);
    EXPECT_EQ((N(3) - N(10)).ToHex(), "-7");
    EXPECT_EQ((minus7 + N(10)).ToHex(), "3");
    EXPECT_EQ((minus7 - N(1)).ToHex(), "-8");
    EXPECT_LT(minus7, N(0));
    EXPECT_LT(N(8).Negated(), minus7);
    EXPECT_LT(N(0), N(1));
    // Truncating division keeps x = q * y + r for every sign combination.
    for (int xs : {1, -1}) {
        for (int ys : {1, -1}) {
            // For example, -7 / 2 truncates to q = -3 with r = -1, and 7 / -2 gives q = -3 with r
            // = 1.
            N x = xs > 0 ? N(7) : N(7).Negated();
            N y = ys > 0 ? N(2) : N(2).Negated();
            N q, r;
            ASSERT_TRUE(N::Divide(x, y, &q, &r));
            EXPECT_EQ(q * y + r, x);
            EXPECT_EQ(r.Abs(), N(1));
        }
    }
}

TYPED_TEST(VLongWords, SmallModularCases) {
    using N = VLong::CVLong<TypeParam>;
    N r;
    // 3 * 5 = 15 = 2 * 7 + 1, so 5 is the inverse of 3; likewise 4 * 2 = 8 = 7 + 1. 4 and 8 share
    // the factor 4, so that call has to report failure.
    ASSERT_TRUE(N::ModInverse(N(3), N(7), r));
    EXPECT_EQ(r, N(5));
    ASSERT_TRUE(N::ModInverse(N(4), N(7), r));
    EXPECT_EQ(r, N(2));
    EXPECT_FALSE(N::ModInverse(N(4), N(8), r)); // no inverse exists
    ASSERT_TRUE(N::ModPow(N(3), N(2), N(7), r));
    EXPECT_EQ(r, N(2));
    ASSERT_TRUE(N::ModPow(N(3), N(0), N(7), r));
    EXPECT_EQ(r, N(1));
    ASSERT_TRUE(N::Gcd(N(84), N(36), r));
    EXPECT_EQ(r, N(12));
    const uint8_t bytes[] = {0x01, 0x02};
    // FromBytes takes the least significant byte first, 1 + 2 * 256 = 513, while ToBytesBigEndian
    // writes the most significant byte first, so the same value comes out as 02 01.
    EXPECT_EQ(N::FromBytes(bytes, 2), N(513));
    EXPECT_EQ(N(513).ToBytesBigEndian(), (std::vector<uint8_t>{0x02, 0x01}));
    EXPECT_TRUE(N().ToBytesBigEndian().empty());
}

TYPED_TEST(VLongWords, MeaninglessInputsFailInsteadOfLooping) {
    using N = VLong::CVLong<TypeParam>;
    // 99 is a marker that none of these calls would produce; finding it afterwards shows that a
    // failed call left its output alone.
    N q(99), r(99), out(99);
    EXPECT_FALSE(N::Divide(N(5), N(0), &q, &r));
    EXPECT_EQ(q, N(99)); // outputs untouched
    EXPECT_FALSE(N::Mod(N(5), N(0), out));
    EXPECT_FALSE(N::ModPow(N(3), N(5), N(8), out)); // even modulus
    // 1 is odd, so it passes a test for evenness and needs a rejection of its own.
    EXPECT_FALSE(N::ModPow(N(3), N(5), N(1), out));
    EXPECT_FALSE(N::ModPow(N(3), N(5), N(0), out));
    EXPECT_FALSE(N::ModPow(N(3), N(5).Negated(), N(7), out));
    EXPECT_FALSE(N::ModInverse(N(3), N(0), out));
    EXPECT_EQ(out, N(99));
    EXPECT_FALSE(N::FromHex("12g4").Valid());
    // A number that could not be parsed stays invalid through arithmetic, and ModPow refuses it as
    // an operand.
    N broken = N::FromHex("zz");
    EXPECT_FALSE((broken + N(1)).Valid());
    EXPECT_FALSE(N::ModPow(broken, N(3), N(7), out));
}

TYPED_TEST(VLongWords, CopiesShareUntilChanged) {
    using N = VLong::CVLong<TypeParam>;
    N a = Hex<TypeParam>("123456789abcdef0123456789");
    N b = a;
    EXPECT_EQ(a.ShareCount(), 2);
    // Changing b must first give it storage of its own, after which both counts fall to 1 and a
    // keeps its digits.
    b += N(1);
    EXPECT_EQ(a.ShareCount(), 1);
    EXPECT_EQ(b.ShareCount(), 1);
    EXPECT_EQ(a.ToHex(), "123456789abcdef0123456789");
    EXPECT_EQ(b.ToHex(), "123456789abcdef012345678a");
    b.SetWord(0, 0);
    EXPECT_EQ(a.ToHex(), "123456789abcdef0123456789");
    // The addition reads the operand while writing the result, so words must not be overwritten
    // before they are used.
    a += a; // the operand is the number itself
    EXPECT_EQ(a.ToHex(), "2468acf13579bde02468acf12");
}

// Random values of 64 to 1024 bits against GMP.
TYPED_TEST(VLongWords, RandomValuesAgreeWithGmp) {
    using N = VLong::CVLong<TypeParam>;
    std::mt19937_64 rng(20261217);
    // Each hex digit carries four bits, so the sizes passed in are multiples of 4. Masking the raw
    // generator output avoids the standard distributions, whose results may differ between
    // libraries.
    auto randomHex = [&](size_t bits) {
        std::string s;
        for (size_t i = 0; i < bits / 4; ++i) {
            s += "0123456789abcdef"[rng() & 15];
        }
        s[0] = "89abcdef"[rng() & 7]; // exactly `bits` bits
        return s;
    };
    for (size_t bits : {64, 96, 128, 192, 256, 320, 512, 640, 768, 1000, 1024}) {
        SCOPED_TRACE(bits);
        for (int round = 0; round < 3; ++round) {
            N x = N::FromHex(randomHex(bits));
            // y has roughly half the bits of x, 36, 44 and 52 for a 64-bit x, so quotients are
            // long and y often ends partway through a word.
            N y = N::FromHex(randomHex(bits / 2 + 8 * round + 4));
            std::string mhex = randomHex(bits);
            // ModPow rejects even moduli, so the last digit is replaced by an odd one.
            mhex.back() = "13579bdf"[rng() & 7]; // odd modulus
            N m = N::FromHex(mhex);
            N e = N::FromHex(randomHex(bits > 128 ? bits - 64 : bits));
            Mpz gx = ToMpz(x), gy = ToMpz(y), gm = ToMpz(m), ge = ToMpz(e), want;

            mpz_mul(want.v, gx.v, gy.v);
            EXPECT_EQ((x * y).ToHex(), want.Hex());
            mpz_add(want.v, gx.v, gy.v);
            EXPECT_EQ((x + y).ToHex(), want.Hex());
            // x always has more bits than y, so this difference is negative and tests the sign as
            // well as the borrow.
            mpz_sub(want.v, gy.v, gx.v);
            EXPECT_EQ((y - x).ToHex(), want.Hex());

            N q, r;
            ASSERT_TRUE(N::Divide(x, y, &q, &r));
            Mpz wq, wr;
            // The tdiv functions round the quotient toward zero, the same convention as Divide.
            mpz_tdiv_qr(wq.v, wr.v, gx.v, gy.v);
            EXPECT_EQ(q.ToHex(), wq.Hex());
            EXPECT_EQ(r.ToHex(), wr.Hex());

            N g;
            ASSERT_TRUE(N::Gcd(x, y, g));
            mpz_gcd(want.v, gx.v, gy.v);
            EXPECT_EQ(g.ToHex(), want.Hex());

            N inv;
            // mpz_invert returns 0 when x and m share a factor and then leaves its result
            // undefined, so the values are compared only if an inverse exists.
            bool invertible = mpz_invert(want.v, gx.v, gm.v) != 0;
            EXPECT_EQ(N::ModInverse(x, m, inv), invertible);
            if (invertible) {
                EXPECT_EQ(inv.ToHex(), want.Hex());
            }

            N p;
            ASSERT_TRUE(N::ModPow(x, e, m, p));
            mpz_powm(want.v, gx.v, ge.v, gm.v);
            EXPECT_EQ(p.ToHex(), want.Hex());
        }
    }
}

// Words at the edges of the quotient estimate (zero, one, all ones, the top bit alone or
// missing), which exercise its correction and the rare add-back step, against GMP; and powers
// with exponents of every small length and moduli of one word.
TYPED_TEST(VLongWords, EdgeWordsDivideAndPowerLikeGmp) {
    using N = VLong::CVLong<TypeParam>;
    using W = TypeParam;
    const W top = W(1) << (sizeof(W) * 8 - 1);
    const W edges[] = {0, 1, 2, W(~W(0)), W(~W(0) - 1), top, W(top - 1), W(top + 1)};
    std::mt19937_64 rng(99);
    // Builds a number from at most the given count of words. Zeros drawn for the top words are not
    // stored, so the result may be shorter, or zero if every draw is 0.
    auto number = [&](size_t words) {
        N x;
        for (size_t i = 0; i < words; ++i) {
            x.SetWord(i, edges[rng() % 8]);
        }
        return x;
    };
    for (int round = 0; round < 4000; ++round) {
        // x may turn out shorter than y, which covers the case of quotient 0 and remainder x.
        N x = number(2 + rng() % 6), y = number(1 + rng() % 4);
        if (y.IsZero()) {
            continue;
        }
        N q, r;
        ASSERT_TRUE(N::Divide(x, y, &q, &r));
        Mpz wq, wr, gx = ToMpz(x), gy = ToMpz(y);
        mpz_tdiv_qr(wq.v, wr.v, gx.v, gy.v);
        ASSERT_EQ(q.ToHex(), wq.Hex()) << x.ToHex() << " / " << y.ToHex();
        ASSERT_EQ(r.ToHex(), wr.Hex()) << x.ToHex() << " % " << y.ToHex();
    }
    for (const char* m :
         {"3", "ffffffffffffffc5", "8000000000000001", "ffffffffffffffffffffffff"}) {
        for (unsigned e = 0; e < 70; ++e) {
            N x = number(2), p;
            // The exponent e * e * (e + 1) runs from 0 through 2 and 12 up to 333270, which has 19
            // bits. All four moduli are odd, and x is passed unreduced, so it can be far larger
            // than a modulus such as 3.
            ASSERT_TRUE(N::ModPow(x, N(e) * N(e) * N(e + 1), Hex<W>(m), p));
            Mpz want, gx = ToMpz(x), ge = ToMpz(N(e) * N(e) * N(e + 1)), gm(m);
            mpz_powm(want.v, gx.v, ge.v, gm.v);
            ASSERT_EQ(p.ToHex(), want.Hex()) << m << " " << e;
        }
    }
}

// The private-key step through two primes, with either prime first.
TYPED_TEST(VLongWords, PrivateOperationForEitherPrimeOrder) {
    using N = VLong::CVLong<TypeParam>;
    std::mt19937_64 rng(7);
    for (size_t bits : {64, 160, 320, 512}) {
        SCOPED_TRACE(bits);
        Mpz gp, gq, ge, tmp;
        mpz_set_ui(ge.v, 65537);
        // Finds a prime whose predecessor shares no factor with 65537; otherwise the public
        // exponent would have no inverse modulo that predecessor and no private exponent would
        // exist. tmp holds in turn the starting point, the prime minus one and the gcd.
        auto randomPrime = [&](Mpz& out) {
            do {
                std::string s;
                for (size_t i = 0; i < bits / 4; ++i) {
                    s += "0123456789abcdef"[rng() & 15];
                }
                // A leading c sets the two top bits, so the product of two such primes has the
                // full double length.
                s[0] = 'c';
                mpz_set_str(tmp.v, s.c_str(), 16);
                mpz_nextprime(out.v, tmp.v);
                mpz_sub_ui(tmp.v, out.v, 1);
                mpz_gcd(tmp.v, tmp.v, ge.v);
            } while (mpz_cmp_ui(tmp.v, 1) != 0);
        };
        randomPrime(gp);
        // The primes must differ, since a prime has no inverse modulo itself for recombining the
        // two halves.
        do {
            randomPrime(gq);
        } while (mpz_cmp(gp.v, gq.v) == 0);
        Mpz gn, msg, c;
        mpz_mul(gn.v, gp.v, gq.v);
        for (int k = 0; k < 4; ++k) {
            mpz_set_ui(msg.v, rng());
            mpz_mul_2exp(msg.v, msg.v, bits);
            mpz_add_ui(msg.v, msg.v, rng());
            // The private step can only return a value below n, so the message is reduced first to
            // make the comparison exact.
            mpz_mod(msg.v, msg.v, gn.v);
            mpz_powm(c.v, msg.v, ge.v, gn.v);
            N p = N::FromHex(gp.Hex()), q = N::FromHex(gq.Hex()), cn = N::FromHex(c.Hex());
            N out1, out2;
            // Only the primes and the public exponent are handed over. Swapping the primes leaves
            // n unchanged, so both calls must recover the same message.
            ASSERT_TRUE(N::PrivateOperation(p, q, N(65537), cn, out1));
            ASSERT_TRUE(N::PrivateOperation(q, p, N(65537), cn, out2));
            EXPECT_EQ(out1.ToHex(), msg.Hex());
            EXPECT_EQ(out2.ToHex(), msg.Hex());
        }
    }
}

} // namespace

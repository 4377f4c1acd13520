/*
 * Checks each stage by which text is enciphered under a random session key and read back, then the
 * whole chain. Text goes through CXMLEncoder to Base64, the encoder's 40-byte session key is
 * wrapped under the modulus and exponent of a key record, and CXMLDecoder recovers it from a
 * record holding the two primes. Lengths are compared with hand-computed numbers, and the wrapped
 * key with a second calculation by GMP, so a mistake shared by both directions still shows. Key
 * pairs come from fixed seeds, which makes a failure repeatable. A decoder has to be given the
 * wrapped key before it can decipher.
 */
#include "foporter/Encipherment.h"
#include "foporter/Base64.h"
#include "foporter/StylesheetResource.h"
#include "foporter/XMLDecoder.h"
#include "foporter/XMLEncoder.h"
#include "foporter/tests/GmpHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using foporter::BigNumber;

namespace {

// Spells out CR and LF so that a failed line-length check shows where the breaks fell instead of
// breaking the message itself.
std::string Lines(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c == '\r'   ? std::string("<CR>")
               : c == '\n' ? std::string("<LF>")
                           : std::string(1, c);
    }
    return out;
}

// A line of 76 characters carries 57 bytes, since 57 / 3 * 4 = 76. The cases sit on both sides of
// that limit: 57 bytes end with a break, while 58 bytes start a second line that has none.
TEST(Base64, LineLayoutOfTheOutput) {
    struct Case {
        size_t bytes;
        size_t lines;
        bool endsWithBreak;
    } cases[] = {{0, 0, false}, {1, 1, false},  {6, 1, false},  {8, 1, false},  {56, 1, false},
                 {57, 1, true}, {58, 2, false}, {114, 2, true}, {456, 8, true}, {500, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> data(c.bytes, 0xA5);
        std::string text = foporter::Base64Encode(data.data(), data.size());
        size_t breaks = 0;
        for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) {
            ++breaks;
        }
        // Without the breaks, each started group of three bytes gives four characters: 58 bytes
        // give (58 + 2) / 3 * 4 = 80.
        EXPECT_EQ(text.size() - 2 * breaks, (c.bytes + 2) / 3 * 4);
        // A break follows each full line, even the last. So 456 bytes have 8 breaks for 8 lines,
        // while 500 bytes have 8 breaks for 9 lines, because the ninth is not full.
        EXPECT_EQ(breaks, c.endsWithBreak ? c.lines : (c.lines ? c.lines - 1 : 0));
        // Every full line holds 76 characters.
        size_t start = 0;
        for (size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2) {
            EXPECT_EQ(pos - start, 76u) << Lines(text);
        }
        std::vector<uint8_t> back;
        ASSERT_TRUE(foporter::Base64Decode(text, back));
        EXPECT_EQ(back, data);
    }
}

TEST(Base64, DecodingRejectsMalformedText) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(foporter::Base64Decode("TWFu", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "Man");
    // Stray CR and LF inside a group are skipped, so this reads as TWE= and yields two bytes.
    EXPECT_TRUE(foporter::Base64Decode("TW\r\r\nE=", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "Ma");
    EXPECT_TRUE(foporter::Base64Decode("TQ==", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "M");
    // Covers a lone character, too few or too many padding signs, text after the padding, a
    // character outside the alphabet, and padding at the start or after a complete group.
    for (const char* bad : {"T", "TQ=", "T===", "TQ==TQ==", "TW$u", "=TWF", "TWFu=", "TQ=a"}) {
        EXPECT_FALSE(foporter::Base64Decode(bad, out)) << bad;
    }
}

TEST(Encoder, TextLengthsAndPadding) {
    CXMLEncoder encoder("");
    ASSERT_EQ(encoder.SessionKey().size(), 40u);
    // 3 characters: 6 bytes padded to one block, 12 Base64 characters.
    EXPECT_EQ(encoder.Encode(u"abc").size(), 12u);
    // 4 characters: exactly one block.
    std::string four = encoder.Encode(u"abcd");
    // A full last block gets no extra padding block: 4 characters are 8 bytes, and these become 12
    // Base64 characters, not 24.
    EXPECT_EQ(four.size(), 12u);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(foporter::Base64Decode(four, raw));
    EXPECT_EQ(raw.size(), 8u);
    // 228 characters: 456 bytes, 8 full lines each with its CR LF.
    std::string text228 = encoder.Encode(std::u16string(228, u'x'));
    // 456 bytes fill 8 lines of 57, and each line takes 76 characters plus CR LF, which is 78.
    EXPECT_EQ(text228.size(), 8u * 78);
    EXPECT_EQ(text228.substr(text228.size() - 2), "\r\n");
    EXPECT_EQ(encoder.Encode(u""), "");
}

// The 200 keys give 8000 bytes, about 31 for each of the 255 allowed values. More than 240
// different values are therefore practically certain from an even source, while one zero byte
// fails the test.
TEST(Encoder, SessionKeysAreRandomAndNeverZero) {
    CXMLEncoder a(""), b("");
    EXPECT_NE(a.SessionKey(), b.SessionKey());
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> key;
        ASSERT_TRUE(foporter::DrawSessionKey(key));
        ASSERT_EQ(key.size(), 40u);
        for (uint8_t byte : key) {
            ++seen[byte];
        }
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_GT(std::count_if(seen.begin() + 1, seen.end(), [](int n) { return n > 0; }), 240);
}

TEST(Encoder, EncodeAndDecodeRoundTrip) {
    CXMLEncoder encoder("");
    std::u16string text = u"<fo:root>Привет, мир — ünïcode ✓</fo:root>";
    std::string base64 = encoder.Encode(text);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(foporter::DecipherBytes(encoder.SessionKey(), base64, bytes));
    EXPECT_EQ(foporter::DecipheredText(bytes), text);
    // Same key, same text, same output; the key is fixed for the encoder's life.
    EXPECT_EQ(encoder.Encode(text), base64);
    // Only the difference is checked here, not what the second argument yields.
    EXPECT_NE(encoder.Encode(text, true), base64);
}

TEST(Decipher, TextFormsByDeclaration) {
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>é</a>";
    std::vector<uint8_t> bytes(utf8.begin(), utf8.end());
    bytes.resize(bytes.size() + 5, 0); // block padding
    // The declaration is dropped from the result together with the trailing zero bytes, which
    // would otherwise appear as characters.
    EXPECT_EQ(foporter::DecipheredText(bytes), u"<a>é</a>");
    std::string latin = "<?xml version=\"1.0\"?><a/>";
    std::vector<uint8_t> raw(latin.begin(), latin.end());
    // Without utf-8 in the declaration the bytes are UTF-16LE.
    EXPECT_EQ(foporter::DecipheredText(raw).size(), latin.size() / 2);
}

// Keys of a given size generated with GMP for the cross-checks.
struct TestPair {
    Mpz p, q, n;
};
// Makes two primes of exactly primeBits bits, the smaller in p. With the top two bits set, each is
// at least 0.75 * 2^320 for primeBits 320, so the product is above 0.56 * 2^640 and n has exactly
// 640 bits, or 80 bytes. The same seed gives the same pair.
TestPair MakePair(size_t primeBits, unsigned seed) {
    gmp_randstate_t st;
    gmp_randinit_default(st);
    gmp_randseed_ui(st, seed);
    TestPair k;
    Mpz t, g, e;
    mpz_set_ui(e.v, 65537);
    for (Mpz* target : {&k.p, &k.q}) {
        do {
            mpz_urandomb(t.v, st, primeBits);
            mpz_setbit(t.v, primeBits - 1);
            mpz_setbit(t.v, primeBits - 2);
            mpz_nextprime(target->v, t.v);
            mpz_sub_ui(t.v, target->v, 1);
            // 65537 has an inverse modulo (p - 1)(q - 1) only if it shares no factor with either.
            // The size test covers mpz_nextprime stepping past the top of the range.
            mpz_gcd(g.v, t.v, e.v);
        } while (mpz_cmp_ui(g.v, 1) != 0 || mpz_sizeinbase(target->v, 2) != primeBits);
    }
    if (mpz_cmp(k.p.v, k.q.v) > 0) {
        mpz_swap(k.p.v, k.q.v);
    }
    mpz_mul(k.n.v, k.p.v, k.q.v);
    gmp_randclear(st);
    return k;
}

TEST(KeyWrap, WrapMatchesGmpAndUnwrapRestoresTheKey) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TestPair pair = MakePair(320, seed);
        BigNumber n = BigNumber::FromHex(pair.n.Hex());
        BigNumber p = BigNumber::FromHex(pair.p.Hex());
        BigNumber q = BigNumber::FromHex(pair.q.Hex());
        std::string record = foporter::FormatKeyRecord(n, 80, BigNumber(65537), 4);
        // 80 bytes make 108 Base64 characters and 4 bytes make 8; with the two-character separator
        // <> that is 118. Such a long value stays on one line here, unlike enciphered text.
        ASSERT_EQ(record.size(), 118u);
        std::string privateRecord = foporter::FormatKeyRecord(p, 40, q, 40);
        // Twice 56 characters for 40 bytes each, plus the separator.
        ASSERT_EQ(privateRecord.size(), 114u);

        CXMLEncoder encoder(record);
        EXPECT_EQ(encoder.Modulus(), n);
        std::vector<uint8_t> wrapped;
        ASSERT_TRUE(encoder.WrapSessionKey(wrapped));
        // The result is a number without leading zero bytes, so it can be shorter than the
        // modulus, and callers have to pass its real length along.
        EXPECT_LE(wrapped.size(), 80u);

        // c = m^65537 mod n with m the key bytes, most significant first.
        Mpz m, e, c;
        mpz_import(m.v, 40, 1, 1, 0, 0, encoder.SessionKey().data());
        mpz_set_ui(e.v, 65537);
        mpz_powm(c.v, m.v, e.v, pair.n.v);
        // Rounds the bit length up to whole bytes; mpz_export then reports how many it wrote.
        std::vector<uint8_t> expected((mpz_sizeinbase(c.v, 2) + 7) / 8);
        size_t count = 0;
        mpz_export(expected.data(), &count, 1, 1, 0, 0, c.v);
        expected.resize(count);
        EXPECT_EQ(wrapped, expected);

        CXMLDecoder decoder(privateRecord);
        ASSERT_TRUE(decoder.SetWrappedKey(wrapped.data(), wrapped.size()));
        EXPECT_EQ(decoder.SessionKey(), encoder.SessionKey());
        // The record with the larger prime first unwraps just the same.
        CXMLDecoder swapped(foporter::FormatKeyRecord(q, 40, p, 40));
        ASSERT_TRUE(swapped.SetWrappedKey(wrapped.data(), wrapped.size()));
        EXPECT_EQ(swapped.SessionKey(), encoder.SessionKey());
    }
}

TEST(KeyWrap, UnusableRecordsFail) {
    std::vector<uint8_t> key(40, 7), out;
    EXPECT_FALSE(foporter::WrapBytes(key.data(), key.size(), BigNumber(), BigNumber(3), out));
    // A 40-byte value cannot be represented below a modulus of 255, so unwrapping could not bring
    // it back.
    EXPECT_FALSE(foporter::WrapBytes(key.data(), key.size(), BigNumber(255), BigNumber(3), out));
    // An even modulus is meaningless for the modular power.
    BigNumber even = BigNumber::FromHex("100000000000000000000000000000000000000000000000000");
    EXPECT_FALSE(foporter::WrapBytes(key.data(), key.size(), even, BigNumber(3), out));
    CXMLEncoder noRecord("no separator here");
    EXPECT_FALSE(noRecord.WrapSessionKey(out));
    BigNumber a, b;
    EXPECT_FALSE(foporter::ParseKeyRecord("abc", a, b));
    // The separator is present, but the first half is not valid Base64.
    EXPECT_FALSE(foporter::ParseKeyRecord("a$c<>AQAB", a, b));
    CXMLDecoder decoder("");
    EXPECT_FALSE(decoder.SetWrappedKey(key.data(), key.size()));
    EXPECT_EQ(decoder.Decode("plain"), u"plain"); // no key: unchanged
}

TEST(StylesheetResource, EncipherAndReadBack) {
    TestPair pair = MakePair(320, 11);
    BigNumber p = BigNumber::FromHex(pair.p.Hex()), q = BigNumber::FromHex(pair.q.Hex());
    std::string record = foporter::FormatKeyRecord(p, 40, q, 40);
    std::string sheet = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xsl:stylesheet/>";
    std::string resource;
    // The same record of two primes serves both sides here: it enciphers the sheet and later opens
    // it.
    ASSERT_TRUE(foporter::EncipherStylesheet(record, sheet, resource));
    std::vector<uint8_t> wrapped;
    // A string_view owns nothing, so resource has to stay in scope until Decode has read the text.
    std::string_view base64;
    ASSERT_TRUE(foporter::UnpackStylesheetResource(
        reinterpret_cast<const uint8_t*>(resource.data()), resource.size(), wrapped, base64));
    CXMLDecoder decoder(record);
    ASSERT_TRUE(decoder.SetWrappedKey(wrapped.data(), wrapped.size()));
    // Only the declaration goes; the line feed that followed it stays.
    EXPECT_EQ(decoder.Decode(base64), u"\n<xsl:stylesheet/>");
    EXPECT_FALSE(foporter::UnpackStylesheetResource(
        reinterpret_cast<const uint8_t*>(resource.data()), 3, wrapped, base64));
    // Twenty bytes are too few for a key wrapped under a 640-bit modulus, so the unpacking has to
    // notice that the data ends early.
    std::string truncated = resource.substr(0, 20);
    EXPECT_FALSE(foporter::UnpackStylesheetResource(
        reinterpret_cast<const uint8_t*>(truncated.data()), truncated.size(), wrapped, base64));
}

} // namespace

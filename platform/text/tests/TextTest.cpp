/*
 * Checks the text and path helpers against known inputs, with many byte sequences written as hex
 * escapes so that the exact bytes are visible. One test compares the eight-byte fast path with a
 * reference built run by run from random text. The others use fixed cases, among them malformed
 * input, charset names in different spellings and characters just outside the hex digit ranges.
 */
#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <random>

using namespace text;

TEST(Utf, RoundTripsAcrossPlanes) {
    // One, two, two, three and four bytes: 12 in all for five code points and six UTF-16 units, as
    // the last needs a surrogate pair.
    const std::string s = "A\xC3\xA9\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string w = Utf8ToUtf16(s);
    EXPECT_EQ(w, u"A\u00E9\u0416\u20AC\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(w), s);
    EXPECT_EQ(CodePointCount(s), 5u);
    EXPECT_EQ(CodePointOffset(s, 2), 3u);
    EXPECT_EQ(CodePointOffset(s, 99), s.size());
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xFF", u"\uFFFD"},
        {"a\xC3", u"a\uFFFD"},                   // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Texts of ASCII runs of every length around the eight-byte steps of the fast path, mixed
// with sequences of one to four bytes, malformed bytes and lone surrogates. No sequence holds
// an ASCII byte, so converting the ASCII runs and the other runs apart gives the reference.
TEST(Utf, AsciiRunsConvertLikeCharacterByCharacter) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",    "\xFF",
                                  "\xC3",     "\xED\xA0\x80", "\x80\xC3\xA9\xE2\x82"};
    for (int round = 0; round < 500; ++round) {
        std::string in;
        while (in.size() < 60) {
            size_t run = rng() % 20;
            for (size_t k = 0; k < run; ++k)
                in += char('a' + rng() % 26);
            in += pieces[rng() % 7];
        }
        // Cuts at a random length below the current one, possibly zero or inside a sequence. The
        // loop above leaves at least 60 bytes, so the modulus is not zero.
        in.resize(rng() % in.size());
        std::u16string want;
        for (size_t i = 0; i < in.size();) {
            bool ascii = static_cast<unsigned char>(in[i]) < 0x80;
            size_t j = i;
            // Extends the run while the bytes stay on the same side of 0x80.
            while (j < in.size() && (static_cast<unsigned char>(in[j]) < 0x80) == ascii)
                ++j;
            if (ascii)
                want.append(in.begin() + long(i), in.begin() + long(j));
            else
                want += Utf8ToUtf16(std::string_view(in).substr(i, j - i));
            i = j;
        }
        std::u16string got = Utf8ToUtf16(in);
        ASSERT_EQ(got, want) << in;
        // The decoder turns encoded surrogates into U+FFFD, so got holds only whole pairs and the
        // trip back is exact.
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(got)), got);
        // Lone halves write U+FFFD, three bytes each.
        std::u16string withLone = got + char16_t(0xDC00) + u"x" + char16_t(0xD800);
        // got cannot end in a lone high half, so the added DC00 finds no partner; the "x" keeps it
        // apart from D800, which ends the text.
        EXPECT_EQ(Utf16ToUtf8(withLone), Utf16ToUtf8(got) + "\xEF\xBF\xBDx\xEF\xBF\xBD");
    }
}

TEST(CodePages, DecodeAndEncodeNamedCharsets) {
    // "Привет" in windows-1251 and KOI8-R.
    EXPECT_EQ(*DecodeToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251"), "Привет");
    EXPECT_EQ(*DecodeToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2", "CP1251"), "Привет");
    EXPECT_EQ(*DecodeToUtf8("\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R"), "Привет");
    EXPECT_EQ(*DecodeToUtf8("caf\xE9 \x80", "windows-1252"), "café €");
    EXPECT_EQ(*EncodeFromUtf8("Привет", "windows-1251"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    // The euro sign has no place in ISO 8859-1, so its three bytes become a single default '?'.
    EXPECT_EQ(*EncodeFromUtf8("a\xE2\x82\xACz", "iso-8859-1"), "a?z");
    EXPECT_FALSE(DecodeToUtf8("x", "no-such-charset").has_value());
    // A byte the code page leaves undefined costs only itself.
    EXPECT_EQ(*DecodeToUtf8("a\x81z", "windows-1252"), "a\xEF\xBF\xBDz");
}

TEST(CodePages, NumbersMapToNames) {
    EXPECT_EQ(CodePageName(1251), "windows-1251");
    EXPECT_EQ(CodePageName(20866), "koi8-r");
    EXPECT_EQ(CodePageName(12345), "");
    EXPECT_EQ(CharsetToCodePage(204), 1251u);
    EXPECT_EQ(CharsetToCodePage(0), 1252u);
    EXPECT_EQ(CharsetToCodePage(2), 0u);
}

TEST(Paths, JoinUsesSlashes) {
    EXPECT_EQ(PathJoin("/tmp/out", "word\\media\\a.png"), "/tmp/out/word/media/a.png");
    EXPECT_EQ(PathJoin("/tmp/out/", "/x"), "/tmp/out/x");
    EXPECT_EQ(PathJoin("/", "etc"), "/etc");
    EXPECT_EQ(PathJoin("", "a"), "a");
    EXPECT_EQ(PathJoin("a", "b", "c\\d"), "a/b/c/d");
    EXPECT_EQ(PathSteps("/a//b c/d/"), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_TRUE(PathSteps("//").empty());
    // Backslashes are not separators here, unlike in PathJoin.
    EXPECT_EQ(PathSteps("a\\b"), std::vector<std::string>{"a\\b"});
    EXPECT_TRUE(EqualsNoCase("Software\\Dravemont", "SOFTWARE\\dravemont"));
    EXPECT_FALSE(EqualsNoCase(u"abc", u"abd"));
}

TEST(Hex, DigitsOfEitherCaseOnly) {
    static_assert(HexDigit('0') == 0 && HexDigit('9') == 9);
    EXPECT_EQ(HexDigit('a'), 10);
    EXPECT_EQ(HexDigit('F'), 15);
    // Neighbours of the accepted ranges, such as '/' before '0' and ':' after '9'; '\xC0' is
    // negative where char is signed.
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC0'})
        EXPECT_EQ(HexDigit(c), -1) << int(c);
}

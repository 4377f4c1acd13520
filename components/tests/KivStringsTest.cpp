/*
 * Checks the text helpers: placeholder and quote handling, number formatting, and the clipping and
 * wrapping of captions to a pixel width. The clipping functions get their text widths from a
 * function passed in, so the tests supply one with fixed widths and need no font or screen. Most
 * expected results can therefore be worked out by dividing the width by ten.
 */
#include "components/KivStrings.h"

#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace KIVUTILS;

namespace {
// Every code point is 10 pixels wide.
long Measure(const std::string& s) {
    // Counting code points and not bytes keeps Cyrillic letters as wide as Latin ones.
    return 10 * static_cast<long>(text::CodePointCount(s));
}
} // namespace

TEST(KivStrings, FormatStringReplacesInOrder) {
    EXPECT_EQ(FormatString("%1 and %2", "a", "b"), "a and b");
    // A placeholder brought in by an earlier argument is itself replaced.
    EXPECT_EQ(FormatString("%1!", "x%3y", "", "Z"), "xZy!");
    // A placeholder is replaced wherever it occurs. One without an argument, such as %4, and a
    // lone percent sign stay as they are.
    EXPECT_EQ(FormatString("%1 %1 %4 100%", "q"), "q q %4 100%");
    EXPECT_EQ(FormatString("plain text", "a", "b", "c"), "plain text");
}

TEST(KivStrings, ConvertToInternetSafe) {
    EXPECT_EQ(ConvertToInternetSafe("two words"), "two%20words");
    EXPECT_EQ(ConvertToInternetSafe("end\n"), "end%0d%0a");
    // Only the line feed is replaced, by the pair %0d%0a. A carriage return already in front of it
    // stays, so it is not merged into the pair.
    EXPECT_EQ(ConvertToInternetSafe("a\r\nb"), "a\r%0d%0ab");
}

TEST(KivStrings, QuotingAndLastLine) {
    EXPECT_EQ(MakeQuotedString("abc"), "\"abc\"");
    // Text that is already quoted comes back unchanged, so quoting twice gives the same as quoting
    // once.
    EXPECT_EQ(MakeQuotedString("\"abc\""), "\"abc\"");
    EXPECT_EQ(MakeQuotedString("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(MakeQuotedString("\"say \"\"hi\"\"\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(LastString("one\ntwo"), "two");
    // A line break at the end belongs to the last line and does not start an empty one.
    EXPECT_EQ(LastString("one\ntwo\n"), "two\n");
    EXPECT_EQ(LastString("single"), "single");
}

TEST(KivStrings, NumbersToText) {
    // The digits are a minimum width filled with zeros. Zero with -1 digits gives an empty text
    // and drops the suffix too.
    struct Case {
        long number, digits;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {0, -1, ":", ""}, {5, 3, ":", "005:"}, {120, 3, "", "120"}, {42, 3, "", "042"},
        {7, 2, "", "07"}, {12, 2, "", "12"},   {3, 0, "x", "3x"},   {0, 2, "", "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LongToString(c.number, c.digits, c.suffix), c.expected) << c.number;
    EXPECT_EQ(LongToStr(5, 2), "05");
    // The padding works on the finished text "-5", so the zero lands in front of the sign.
    EXPECT_EQ(LongToStr(-5, 3), "0-5");
    EXPECT_EQ(LongToStr(1234, 2), "1234");
    EXPECT_DOUBLE_EQ(StringToDouble("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(StringToDouble("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(StringToDouble(""), 0);
    EXPECT_DOUBLE_EQ(StringToDouble("3"), 3);
}

TEST(KivStrings, ClipOneLine) {
    EXPECT_EQ(ClipString("short", Measure, 50), "short");
    // Six characters fit into 60 pixels, three letters and three dots.
    EXPECT_EQ(ClipString("a long caption", Measure, 60), "a l...");
    // Narrower than any letter followed by "..": the first letter alone.
    EXPECT_EQ(ClipString("abc", Measure, 15), "a");
    // With "..." even one letter would need 40 pixels, so dots are given up before the letter is.
    EXPECT_EQ(ClipString("abcdef", Measure, 30), "a..");
    EXPECT_EQ(ClipString("abcdef", Measure, 20), "a.");
    // Code points, not bytes: a Cyrillic text is cut between letters.
    EXPECT_EQ(ClipString("Привет мир", Measure, 60), "При...");
    auto throwing = [](const std::string&) -> long { throw std::runtime_error("x"); };
    // An exception from the measuring function does not reach the caller; the result is an empty
    // text.
    EXPECT_EQ(ClipString("abc", throwing, 10), "");
}

TEST(KivStrings, WrapIntoLines) {
    // A limit of 0 lines means no limit. With a limit, the last line allowed takes all the
    // remaining text and is clipped, as in "tw..." for "two three four".
    struct Case {
        const char* text;
        long width, maxLines;
        std::vector<std::string> expected;
    } cases[] = {
        {"aaa bbb ccc", 50, 0, {"aaa", "bbb", "ccc"}},
        // The overflowing character is the blank after bbb, not yet the last blank.
        {"aaa bbb ccc", 70, 0, {"aaa", "bbb ccc"}},
        {"abcdefgh", 50, 0, {"abcde", "fgh"}},
        {"one two three four", 50, 2, {"one", "tw..."}},
        {"", 50, 0, {}},
        // A character wider than the line still moves on.
        {"ab", 5, 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        ClipString(lines, c.text, Measure, c.width, c.maxLines);
        EXPECT_EQ(lines, c.expected) << c.text << " / " << c.width;
    }
    // Lines already in the list count towards the limit.
    std::vector<std::string> lines = {"kept"};
    // One line is there already, so a limit of 3 leaves room for two more, and the second of them
    // is clipped.
    ClipString(lines, "aaa bbb ccc", Measure, 50, 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "aaa", "bb..."}));
}

TEST(KivStrings, CountWrappedLines) {
    EXPECT_EQ(ClipString("abc", Measure, 50, 0, 0), 1);
    EXPECT_EQ(ClipString("abcdefghij", Measure, 5, 0, 0), 1); // narrower than "W"
    // Three characters fit on a line, so eleven need 3 + 3 + 3 + 2, four lines. The last argument
    // caps the count, to 2 in the next check.
    EXPECT_EQ(ClipString("abcdefghijk", Measure, 30, 0, 0), 4);
    EXPECT_EQ(ClipString("abcdefghijk", Measure, 30, 0, 2), 2);
}

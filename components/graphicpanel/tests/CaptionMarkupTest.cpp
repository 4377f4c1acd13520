/*
 * Feeds marked-up captions to ParseCaptionMarkup and compares the plain UTF-16 text and the styled
 * spans it returns. Each table row expects either no span or exactly one; the separate tests cover
 * what a row cannot express: two spans, nested tags, oversized input and a tag that only forms
 * once another is removed. Span positions count characters of the text after the tags are gone,
 * not of the caption.
 */
#include <gtest/gtest.h>

#include "components/graphicpanel/KivCaptionMarkup.h"
#include "platform/text/Text.h"

namespace {

struct SpanCase {
    const char* name;
    const char* caption;
    // Expected text after tag removal, in UTF-8; the parser's UTF-16 result is converted before it
    // is compared.
    const char* text;
    // -1 start: no span expected.
    int start, length;
    // When false, the color column is ignored, so those rows simply hold 0 there.
    bool hasColor;
    // Alpha, red, green, blue from the high byte down, with alpha full: "#00ff00" becomes
    // 0xFF00FF00.
    uint32_t color;
    bool underline;
};

class CaptionMarkupCases : public ::testing::TestWithParam<SpanCase> {};

TEST_P(CaptionMarkupCases, Parses) {
    const SpanCase& c = GetParam();
    const TKivCaptionMarkup m = ParseCaptionMarkup(std::string(c.caption));
    EXPECT_EQ(text::Utf16ToUtf8(m.Text), c.text);
    if (c.start < 0) {
        EXPECT_TRUE(m.Spans.empty());
        return;
    }
    // Fatal on purpose, because the lines below read Spans[0].
    ASSERT_EQ(m.Spans.size(), 1u);
    EXPECT_EQ(m.Spans[0].Start, c.start);
    EXPECT_EQ(m.Spans[0].Length, c.length);
    EXPECT_EQ(m.Spans[0].HasColor, c.hasColor);
    if (c.hasColor) {
        EXPECT_EQ(m.Spans[0].Color, c.color);
    }
    EXPECT_EQ(m.Spans[0].Underline, c.underline);
}

const SpanCase kCases[] = {
    {"Plain", "Hello world", "Hello world", -1, 0, false, 0, false},
    {"Red", "Say <font color=\"#FF0000\">red</font> now", "Say red now", 4, 3, true, 0xFFFF0000u,
     false},
    {"UnderlineOnly", "<font style=\"text-decoration:underline\">u</font>x", "ux", 0, 1, false, 0,
     true},
    {"CapitalsAndSpaces", "a<FONT COLOR = \"#00ff00\" >b</FONT>c", "abc", 1, 1, true, 0xFF00FF00u,
     false},
    {"NoBlankAfterFont", "<font>x</font>", "<font>x</font>", -1, 0, false, 0, false},
    {"NoCloseTag", "a<font color=\"#0000ff\">bc", "abc", -1, 0, false, 0, false},
    {"UnreadableColour", "<font color=\"#zz\">q</font>", "q", 0, 1, false, 0, false},
    {"ColourTrimmed", "<font color=\"# 0000FF \">q</font>", "q", 0, 1, true, 0xFF0000FFu, false},
    {"ColourWithoutQuote", "a<font color=\"#FF0000>b</font>", "a<font color=\"#FF0000>b</font>", -1,
     0, false, 0, false},
    {"TagNeverEnds", "a<font color", "a<font color", -1, 0, false, 0, false},
    {"Empty", "", "", -1, 0, false, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Table, CaptionMarkupCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptionMarkup, SeveralSpansKeepTheirPlaces) {
    const auto m = ParseCaptionMarkup(
        std::string("<font color=\"#FF0000\">ab</font>-<font style=\"text-decoration:underline\">"
                    "cd</font>"));
    // "ab" takes places 0 and 1 and the dash place 2, so the second span starts at 3.
    EXPECT_EQ(text::Utf16ToUtf8(m.Text), "ab-cd");
    ASSERT_EQ(m.Spans.size(), 2u);
    EXPECT_EQ(m.Spans[0].Start, 0);
    EXPECT_EQ(m.Spans[0].Length, 2);
    EXPECT_EQ(m.Spans[1].Start, 3);
    EXPECT_EQ(m.Spans[1].Length, 2);
    EXPECT_TRUE(m.Spans[1].Underline);
}

TEST(CaptionMarkup, NestedTagsNeverPointPastTheText) {
    const auto m = ParseCaptionMarkup(
        std::string("<font color=\"#FF0000\">a<font color=\"#00FF00\">b</font>c</font>d"));
    EXPECT_EQ(text::Utf16ToUtf8(m.Text), "abcd");
    // Only the bounds are pinned here; which colour wins where the tags overlap is left open.
    for (const auto& s : m.Spans) {
        EXPECT_GE(s.Start, 0);
        EXPECT_GE(s.Length, 0);
        EXPECT_LE(s.Start + s.Length, static_cast<int>(m.Text.size()));
    }
}

TEST(CaptionMarkup, HugeAndRepetitiveInputIsBounded) {
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "<font >x";
    const auto m = ParseCaptionMarkup(many);
    // None of the 5000 opening tags is ever closed, so no span may come out.
    EXPECT_TRUE(m.Spans.empty());
    EXPECT_LE(m.Text.size(), KivCaptionMaxLength);
    // Only the first tags are taken out; the rest stays as written.
    EXPECT_EQ(m.Text.substr(0, KivCaptionMaxTags), std::u16string(KivCaptionMaxTags, u'x'));

    // Twice the limit must be cut to exactly the limit, not rejected.
    const std::string longText(KivCaptionMaxLength * 2, 'a');
    EXPECT_EQ(ParseCaptionMarkup(longText).Text.size(), KivCaptionMaxLength);
}

TEST(CaptionMarkup, TagJoinedByRemovalIsFound) {
    // Taking the closing tag out joins "<fo" and "nt >" into a new opening tag.
    const auto m = ParseCaptionMarkup(std::string("<font >a<fo</font>nt >b</font>"));
    EXPECT_EQ(text::Utf16ToUtf8(m.Text), "ab");
}

} // namespace

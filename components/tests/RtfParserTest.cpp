/*
 * Runs RFTParser on short RTF strings and files and compares the words it draws. The parser asks
 * FakeTarget for the line width, text sizes and character set and sends each word to TextOut, so
 * positions are exact numbers that depend on no real font. A result of zero or more is the height
 * of the text, a negative one a negated error code. The expected positions follow from the fake's
 * sizes and a left margin of 4.
 */
#include "components/RtfParser.h"

#include "platform/text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Drawn {
    int x, y;
    std::string text;
    bool operator==(const Drawn&) const = default;
};

// Every code point is 7 pixels wide and text is 10 high, words holding "Tall" 20.
class FakeTarget : public RtfTextTarget {
public:
    int width = 200;
    int charset = 0;
    std::vector<Drawn> drawn;
    int LineWidth() override { return width; }
    int TextWidth(const std::string& t) override {
        // Counts code points, not bytes, so Cyrillic in UTF-8 measures like Latin: "Привет " is 7
        // * 7 = 49 wide, which puts the next word at 4 + 49 = 53.
        return 7 * static_cast<int>(text::CodePointCount(t));
    }
    int TextHeight(const std::string& t) override {
        return t.find("Tall") != std::string::npos ? 20 : 10;
    }
    void TextOut(int x, int y, const std::string& t) override { drawn.push_back({x, y, t}); }
    int FontCharset() override { return charset; }
};

std::string Data(const char* name) {
    return std::string(FOLIOPORT_TEST_DATA) + "/" + name;
}

} // namespace

TEST(RtfParser, FileThatCannotBeOpened) {
    RFTParser parser;
    FakeTarget target;
    // A marker value: finding it unchanged afterwards shows that a failed run does not write the
    // character set.
    char charset = 'k';
    EXPECT_EQ(parser.ParseFile("/no/such/file.rtf", &target, &charset), -RFTParser::ecCantOpen);
    EXPECT_TRUE(target.drawn.empty());
    EXPECT_EQ(charset, 'k');
}

TEST(RtfParser, OneLineWithLineBreak) {
    RFTParser parser;
    FakeTarget target;
    char charset = 'k';
    EXPECT_EQ(parser.ParseText("{\\rtf1 Hello world\\par}", &target, &charset), 10);
    // A blank belongs to the word before it: "Hello " is 6 * 7 = 42 wide, so "world" starts at 4 +
    // 42 = 46.
    EXPECT_EQ(target.drawn, (std::vector<Drawn>{{4, 0, "Hello "}, {46, 0, "world"}}));
    EXPECT_EQ(charset, 0);
}

TEST(RtfParser, LastWordAndLineWithoutParAreDrawn) {
    RFTParser parser;
    FakeTarget target;
    EXPECT_EQ(parser.ParseText("{\\rtf1 Hello world}", &target, nullptr), 10);
    EXPECT_EQ(target.drawn, (std::vector<Drawn>{{4, 0, "Hello "}, {46, 0, "world"}}));
    target.drawn.clear();
    EXPECT_EQ(parser.ParseText("{\\rtf1 }", &target, nullptr), 0);
    EXPECT_TRUE(target.drawn.empty());
}

TEST(RtfParser, WrappedWordTakesItsOwnHeight) {
    RFTParser parser;
    FakeTarget target;
    target.width = 60;
    EXPECT_EQ(parser.ParseText("{\\rtf1 aaaa Tallword\\par}", &target, nullptr), 30);
    // "aaaa " ends at 4 + 35 = 39, and the 56 pixels of "Tallword" would reach 95, past the width
    // of 60. The step down is 20, the height of the wrapped word, not the 10 of the line it left.
    EXPECT_EQ(target.drawn, (std::vector<Drawn>{{4, 0, "aaaa "}, {4, 20, "Tallword"}}));
}

TEST(RtfParser, BlanksAndBreaksMakeLines) {
    RFTParser parser;
    FakeTarget target;
    // A second blank in a row makes a line break of its own.
    EXPECT_EQ(parser.ParseText("{\\rtf1 a  b\\par}", &target, nullptr), 20);
    EXPECT_EQ(target.drawn, (std::vector<Drawn>{{4, 0, "a "}, {4, 10, "b"}}));
}

TEST(RtfParser, ReportedCharacterSet) {
    RFTParser parser;
    FakeTarget target;
    const char* rtf = "{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}x\\par}";
    char charset = 0;
    EXPECT_GE(parser.ParseText(rtf, &target, &charset), 0);
    // Where char is signed, 204 reads back as -52, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(charset), 204);
    // The same text reports 0 once the target itself already has the font's character set.
    target.charset = 204;
    charset = 'k';
    EXPECT_GE(parser.ParseText(rtf, &target, &charset), 0);
    EXPECT_EQ(charset, 0);
}

TEST(RtfParser, ErrorsAreNegativeCodes) {
    // The place where the input ends decides the code: after plain text the open group is reported
    // as an unmatched brace, but right after a keyword or a backslash it is an unexpected end of
    // file.
    struct Case {
        const char* rtf;
        int expected;
    } cases[] = {
        {"{\\rtf1 x}}", -RFTParser::ecStackUnderflow}, {"{\\rtf1 x", -RFTParser::ecUnmatchedBrace},
        {"{\\rtf1 \\'g0}", -RFTParser::ecInvalidHex},  {"{\\rtf1 \\par", -RFTParser::ecEndOfFile},
        {"{\\rtf1 \\", -RFTParser::ecEndOfFile},
    };
    for (const Case& c : cases) {
        RFTParser parser;
        FakeTarget target;
        char charset = 'k';
        EXPECT_EQ(parser.ParseText(c.rtf, &target, &charset), c.expected) << c.rtf;
        EXPECT_EQ(charset, 'k');
    }
}

TEST(RtfParser, HexCharactersAndDestinations) {
    // An unknown word after \* hides its whole group, while without the star just the word is
    // dropped and the text stays. In the \bin4 case the blank ends the keyword, the four bytes
    // "}}{{" are data, and the next brace closes the \pict group.
    struct Case {
        const char* rtf;
        std::vector<std::string> words;
    } cases[] = {
        {"{\\rtf1 caf\\'e9\\par}", {"café"}},
        {"{\\rtf1 {\\*\\unknownword hidden}shown\\par}", {"shown"}},
        {"{\\rtf1 {\\unknownword kept }shown\\par}", {"kept ", "shown"}},
        {"{\\rtf1 {\\*\\pgdsctbl hidden}{\\info{\\title T}}x\\par}", {"x"}},
        {"{\\rtf1 \\{a\\}\\\\ \\ldblquote q\\rdblquote\\par}", {"{a}\\ ", "\"q\""}},
        // Binary data inside a skipped destination is passed over, braces and all.
        {"{\\rtf1 {\\pict\\bin4 }}{{}visible\\par}", {"visible"}},
        // \bin0 takes no byte.
        {"{\\rtf1 \\bin0 ok\\par}", {"ok"}},
    };
    for (const Case& c : cases) {
        RFTParser parser;
        FakeTarget target;
        EXPECT_GE(parser.ParseText(c.rtf, &target, nullptr), 0) << c.rtf;
        std::vector<std::string> words;
        for (const Drawn& d : target.drawn)
            words.push_back(d.text);
        EXPECT_EQ(words, c.words) << c.rtf;
    }
}

TEST(RtfParser, OverlongKeywordsAndParametersAreBounded) {
    RFTParser parser;
    FakeTarget target;
    const std::string longWord(5000, 'q');
    // The \bin count is too large for 64 bits, and the 400 digits of \li are far beyond an int as
    // well.
    const std::string rtf = "{\\rtf1 \\" + longWord + " a \\li" + std::string(400, '9') +
                            " b \\bin99999999999999999999 }";
    // The huge \bin count swallows the rest, so the group is left open.
    EXPECT_EQ(parser.ParseText(rtf, &target, nullptr), -RFTParser::ecUnmatchedBrace);
    RFTParser again;
    target.drawn.clear();
    // The number after the overlong keyword has to be consumed with it; otherwise its digits would
    // be drawn as text.
    EXPECT_EQ(again.ParseText("{\\rtf1 \\" + longWord + "1234 a\\par}", &target, nullptr), 10);
    ASSERT_EQ(target.drawn.size(), 1u);
    EXPECT_EQ(target.drawn[0].text, "a");
}

TEST(RtfParser, Windows1251FileDecoded) {
    RFTParser parser;
    FakeTarget target;
    char charset = 0;
    EXPECT_EQ(parser.ParseFile(Data("cp1251.rtf").c_str(), &target, &charset), 20);
    EXPECT_EQ(static_cast<unsigned char>(charset), 204);
    EXPECT_EQ(target.drawn,
              (std::vector<Drawn>{{4, 0, "Привет "}, {53, 0, "мир"}, {4, 10, "Книга"}}));
    // The same reader runs twice in a row with the same result.
    target.drawn.clear();
    EXPECT_EQ(parser.ParseFile(Data("cp1251.rtf").c_str(), &target, &charset), 20);
    EXPECT_EQ(target.drawn.size(), 3u);
}

TEST(RtfParser, Windows1252FileDecoded) {
    RFTParser parser;
    FakeTarget target;
    char charset = 'k';
    EXPECT_EQ(parser.ParseFile(Data("cp1252.rtf").c_str(), &target, &charset), 10);
    EXPECT_EQ(charset, 0);
    std::vector<std::string> words;
    for (const Drawn& d : target.drawn)
        words.push_back(d.text);
    // Copying bytes straight to code points would give é and ï but not €, which is 0x80 in
    // Windows-1252 and U+20AC in Unicode.
    EXPECT_EQ(words, (std::vector<std::string>{"Café ", "naïve ", "€ ", "résumé"}));
}

TEST(RtfParser, FailedRunLeavesNothingBehind) {
    RFTParser parser;
    FakeTarget target;
    // Five groups are opened and one is closed, so the run ends four deep inside a skipped
    // destination. If that state survived, the next text would be skipped too and "fine" would not
    // be drawn.
    EXPECT_EQ(parser.ParseText("{{{{\\*\\x {\\pict }", &target, nullptr),
              -RFTParser::ecUnmatchedBrace);
    target.drawn.clear();
    EXPECT_EQ(parser.ParseText("{\\rtf1 fine\\par}", &target, nullptr), 10);
    ASSERT_EQ(target.drawn.size(), 1u);
    EXPECT_EQ(target.drawn[0].text, "fine");
}

// The string and RTF helpers on a real canvas.
#include "components/KivStrings.h"
#include "components/RtfParser.h"

#include "QtApp.h"

#include <gtest/gtest.h>

namespace {
std::unique_ptr<TBitmap> White(int w, int h) {
    auto b = std::make_unique<TBitmap>(w, h);
    b->Canvas()->Brush()->SetColor(clWhite);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
    b->Canvas()->Font()->SetColor(clBlack);
    return b;
}

// Covers the full width of the rows from top up to, but not including, bottom. Any shade other
// than pure white counts, so the grey edges of smoothed letters are enough.
bool Inked(TBitmap* b, int top, int bottom) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < b->Width(); ++x)
            if (b->Canvas()->Pixels(x, y) != clWhite)
                return true;
    return false;
}
} // namespace

TEST(CanvasFlow, RtfTextLandsOnTheCanvas) {
    EnsureGuiApp();
    auto bitmap = White(400, 200);
    TCanvas* canvas = bitmap->Canvas();
    // The line height is taken from the canvas rather than fixed, because it depends on the font;
    // the bands below are multiples of it.
    const int line = canvas->TextHeight("L");
    RFTParser parser;
    char charset = 0;
    const int height = parser.ParseFile(FOLIOPORT_TEST_DATA "/cp1251.rtf", canvas, &charset);
    EXPECT_EQ(height, 2 * line);
    // Where char is signed, 204 would read as -52 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(charset), 204);
    EXPECT_TRUE(Inked(bitmap.get(), 0, line));
    EXPECT_TRUE(Inked(bitmap.get(), line, 2 * line)); // the last line, without \par
    EXPECT_FALSE(Inked(bitmap.get(), 2 * line + 2, 200));
    // Height and error share one return value: a failure comes back as the negated error code.
    EXPECT_EQ(parser.ParseFile("/no/such.rtf", canvas, &charset), -RFTParser::ecCantOpen);
}

TEST(CanvasFlow, ClipAndWrapMeasureWithTheCanvasFont) {
    EnsureGuiApp();
    auto bitmap = White(10, 10);
    TCanvas* canvas = bitmap->Canvas();
    const std::string text = "A caption far too long for its place";
    const std::string clipped = KIVUTILS::ClipString(text, canvas, 80);
    EXPECT_LE(canvas->TextWidth(clipped), 80);
    EXPECT_EQ(clipped.substr(clipped.size() - 3), "...");
    EXPECT_EQ(KIVUTILS::ClipString("ok", canvas, 500), "ok");
    TStringList lines;
    lines.Add("kept");
    // The list form appends, so "kept" stays at index 0 and the wrapped lines start at 1; a count
    // above 2 means the text took at least two.
    KIVUTILS::ClipString(&lines, text, canvas, 80, 0);
    ASSERT_GT(lines.Count(), 2);
    EXPECT_EQ(lines[0], "kept");
    for (int i = 1; i < lines.Count(); ++i)
        EXPECT_LE(canvas->TextWidth(lines[i]), 80) << lines[i];
    // No expectation here: the call passes by returning with a null list.
    KIVUTILS::ClipString(nullptr, text, canvas, 80, 0);
    EXPECT_GT(KIVUTILS::ClipString(text, canvas, 80, 0, 0), 1);
}

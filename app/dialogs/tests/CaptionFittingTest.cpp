/*
 * Checks how captions are shortened, padded and joined with a progress suffix. The pixel tests
 * measure text with CaptionWidth on the fixture's canvas and compare results with one another, so
 * they hold no fixed glyph widths. Tolerances are given in blanks or letters, because text can
 * only be fitted in whole characters.
 */
#include <gtest/gtest.h>

#include <QString>

#include "app/dialogs/CaptionFitting.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "platform/vcl/graphics/Bitmap.h"
#include "platform/vcl/graphics/Canvas.h"

namespace {

using namespace TAppCaptionFitting;

class CaptionFitting : public ::testing::Test {
protected:
    // The font is set explicitly so that the measured widths do not depend on the canvas default.
    void SetUp() override {
        bmp.SetSize(400, 40);
        canvas = bmp.Canvas();
        canvas->Font()->SetName("DejaVu Sans");
        canvas->Font()->SetHeight(-12);
    }
    int W(const std::string& s) { return CaptionWidth(canvas, s); }
    // Counts UTF-16 units rather than bytes, so a Cyrillic letter is 1 and not 2.
    static size_t Len(const std::string& s) { return QString::fromStdString(s).size(); }
    TBitmap bmp;
    TCanvas* canvas = nullptr;
};

TEST_F(CaptionFitting, ShortenCaption) {
    const std::string name(120, 'x');
    const std::string shortened = ShortenCaption(name, 100);
    // The points count towards the limit: 97 + 3 = 100.
    EXPECT_EQ(shortened, std::string(97, 'x') + "...");
    EXPECT_EQ(ShortenCaption(std::string(100, 'y'), 100), std::string(100, 'y'));
    // Characters, not bytes: a Cyrillic name of 5 letters fits 5.
    EXPECT_EQ(ShortenCaption("Отчёт", 5), "Отчёт");
    EXPECT_EQ(ShortenCaption("Отчёт за год", 6), "Отч...");
}

TEST_F(CaptionFitting, FitCaptionLeavesAnExactFitAlone) {
    const std::string text = "Report.docx";
    // The rectangle is exactly as wide as the text, the boundary at which nothing may be cut yet.
    EXPECT_EQ(FitCaption(text, TRect(0, 0, W(text), 16), canvas), text);
}

TEST_F(CaptionFitting, FitCaptionShortensWithPoints) {
    const std::string text = "A rather long document name for a tab.pdf";
    for (int width : {60, 100, 150}) {
        const std::string fitted = FitCaption(text, TRect(0, 0, width, 16), canvas);
        SCOPED_TRACE(fitted);
        EXPECT_LE(W(fitted) - 2 * W(" "), width); // at most the two closing blanks over
        ASSERT_GE(fitted.size(), 3u);
        EXPECT_NE(fitted.find("..."), std::string::npos);
        EXPECT_EQ(fitted.rfind(text.substr(0, 2), 0), 0u); // keeps its start
        EXPECT_GT(W(fitted), width - 2 * W("W"));          // and comes close
    }
}

TEST_F(CaptionFitting, FitCaptionOfThreeCharactersRemovesWithoutPoints) {
    // One pixel narrower than two letters, so "WW" just fails to fit.
    const std::string fitted = FitCaption("WWW", TRect(0, 0, W("WW") - 1, 16), canvas);
    EXPECT_EQ(fitted.find('.'), std::string::npos);
    EXPECT_EQ(fitted.rfind("W", 0), 0u);
    EXPECT_LT(Len(fitted), 4u);
    EXPECT_LE(W(fitted), W("WW"));
}

TEST_F(CaptionFitting, FitCaptionPadsANarrowText) {
    const std::string fitted = FitCaption("ab", TRect(0, 0, 120, 16), canvas);
    EXPECT_EQ(fitted.rfind("ab", 0), 0u);
    EXPECT_EQ(fitted.find_first_not_of(' ', 2), std::string::npos);
    EXPECT_GE(W(fitted), 120);
    // Without one of its blanks the text would be too narrow, so the padding stops at the first
    // blank that reaches 120.
    EXPECT_LT(W(fitted) - W(" "), 120);
}

TEST_F(CaptionFitting, MergedSuffixKeepsTheTabWidthWhileProgressGrows) {
    const std::string caption = FitCaption("Annual report 2024.docx", TRect(0, 0, 170, 16), canvas);
    const int w = W(caption);
    int previous = -1;
    // The suffix grows from three to five characters, so the caption part has to give way for the
    // total width to stay the same.
    for (const char* progress : {"0 %", "5 %", "42 %", "100 %"}) {
        const std::string merged = MergeCaptionSuffix(caption, 6, canvas, progress);
        SCOPED_TRACE(merged);
        EXPECT_LE(W(merged), w);
        EXPECT_GT(W(merged), w - W(" ") - 4);
        const std::string tail = progress;
        EXPECT_EQ(merged.substr(merged.size() - tail.size()), tail);
        EXPECT_NE(merged.find('.'), std::string::npos); // the cut is marked
        // The first round has no earlier width to compare with; -1 marks that.
        if (previous >= 0) {
            EXPECT_NEAR(W(merged), previous, W(" "));
        }
        previous = W(merged);
    }
}

TEST_F(CaptionFitting, MergedSuffixOfANarrowCaptionIsTheSuffixCut) {
    const std::string merged = MergeCaptionSuffix("ab", 6, canvas, "100 %");
    EXPECT_LE(W(merged), W("ab"));
    // The suffix loses characters from its front, so the percent sign remains. The test for empty
    // avoids calling back() on an empty string and makes that case fail.
    EXPECT_EQ(merged.empty() ? ' ' : merged.back(), '%');
}

} // namespace

// The options XML written by the panel, read back by the conversion service's task reader.
#include <gtest/gtest.h>

#include "app/settings/FrameAdditional.h"
#include "platform/text/Text.h"
#include "services/officeconverter/ConvertTask.h"

namespace {

// Here the panel has no PostNotify hook and is deleted without Shutdown, so it must work in that
// state too.
class OptionsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        panel = new TFrameAdditional(nullptr);
        panel->SetDefaults();
    }
    void TearDown() override { delete panel; }
    // The options inside a one-document task, as the service reads it.
    officeconv::ConvertOptions Read(int target) {
        // The target comes first because GetOptionsXml writes only what the current target takes.
        panel->SetTarget(static_cast<int16_t>(target));
        // The options go inside the Destination element unchanged, so any markup left unescaped by
        // the panel would make the task fail to parse.
        const std::u16string task =
            u"<Paperwick><Document><Source filename=\"/in/a.docx\" id=\"1\" filetype=\"65\"/>"
            u"<Destinations><Destination filename=\"/out/a\" filetype=\"" +
            text::Utf8ToUtf16(std::to_string(target)) + u"\">" + panel->GetOptionsXml() +
            u"</Destination></Destinations></Document></Paperwick>";
        std::string error;
        auto parsed = officeconv::ParseTask(task, &error);
        EXPECT_TRUE(parsed) << error;
        // EXPECT_TRUE does not stop the function, so this return keeps the empty result from being
        // dereferenced. The caller then compares against default options.
        if (!parsed)
            return {};
        return parsed->documents.at(0).destinations.at(0).options;
    }
    TFrameAdditional* panel = nullptr;
};

TEST_F(OptionsRoundTrip, QualityCompressionAndEncoding) {
    panel->FrameJPEGAdditional->SliderJpegQuality->SetPosition(63);
    EXPECT_EQ(Read(1025).jpegQuality, 63);
    // For compression the list position is the value itself, from 0 to 4.
    for (int c = 0; c <= 4; ++c) {
        panel->cmbTIFFCompression->SetItemIndex(c);
        EXPECT_EQ(static_cast<int>(Read(1026).tiffCompression), c);
    }
    using E = officeconv::TextEncoding;
    // The service's meaning follows the list order, although the numbers in the XML do not: item 0
    // travels as 2 and arrives as Ansi.
    const std::pair<int, E> encodings[] = {{0, E::Ansi}, {1, E::Unicode}, {2, E::Utf8}};
    for (auto [item, expected] : encodings) {
        panel->cmbTextEncoding->SetItemIndex(item);
        EXPECT_EQ(Read(69).textEncoding, expected) << item;
    }
}

TEST_F(OptionsRoundTrip, SecurityWithAwkwardPasswords) {
    auto* s = panel->FrameSecurity;
    s->chSecurityEnabled->SetChecked(true);
    // Quote, angle brackets, ampersand and apostrophe must all come back unchanged after escaping
    // and parsing; the user password adds blanks and a letter outside ASCII.
    s->txtOwnerPass->SetText("o\"w<n>&'er");
    s->txtUserPass->SetText("ü s e r");
    s->chAllowPrint->SetChecked(true); // printing restricted
    auto o = Read(513);
    ASSERT_TRUE(o.security);
    EXPECT_EQ(o.security->ownerPassword, "o\"w<n>&'er");
    EXPECT_EQ(o.security->userPassword, "ü s e r");
    EXPECT_FALSE(o.security->allowPrint);
    // Unchecked boxes leave these rights granted. That holds because a user password is set;
    // without one the frame writes all three as 0.
    EXPECT_TRUE(o.security->allowModify);
    EXPECT_TRUE(o.security->allowCopy);
    // Books carry the same element, which the service leaves to PDF output.
    EXPECT_FALSE(Read(73).security);
}

TEST_F(OptionsRoundTrip, Watermark) {
    auto* w = panel->FrameWatermark;
    w->chWatemarkEnabled->SetChecked(true);
    w->EditText->SetText("Tom & \"Jerry\" <draft>");
    w->ComboBoxFontSize->SetText("144");
    w->ButtonBold->Click();
    w->ButtonStrikeOut->Click();
    w->ButtonColor->SetColorValue(0x00336699);
    w->SliderAlphaIn->SetPosition(40);
    w->SetAlignIndex(3);
    auto o = Read(1029);
    ASSERT_TRUE(o.watermark);
    EXPECT_EQ(o.watermark->text, "Tom & \"Jerry\" <draft>");
    // Two empty names would also be equal, so this keeps the next check meaningful.
    EXPECT_FALSE(w->ComboBoxFontName->FontName().empty());
    EXPECT_EQ(o.watermark->fontName, w->ComboBoxFontName->FontName());
    EXPECT_EQ(o.watermark->fontSize, 144);
    EXPECT_EQ(o.watermark->color, 0x00336699u);
    // The frame writes -1 for a style that is on, and the reader has to take that as true.
    EXPECT_TRUE(o.watermark->bold);
    EXPECT_FALSE(o.watermark->italic);
    EXPECT_FALSE(o.watermark->underline);
    EXPECT_TRUE(o.watermark->strikeout);
    // 40 percent of 255 is 102.
    EXPECT_EQ(o.watermark->alpha, 102);
    // Direction 3 runs straight down the middle: x stays 5 while y goes from 0 to 10.
    EXPECT_EQ(o.watermark->x1, 5);
    EXPECT_EQ(o.watermark->y1, 0);
    EXPECT_EQ(o.watermark->x2, 5);
    EXPECT_EQ(o.watermark->y2, 10);
}

} // namespace

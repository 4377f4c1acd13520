/*
 * Follows the watermark settings from the controls to the XML. The frame writes two forms: the
 * output element inside WaterMarks, and a preview element without that wrapper, which carries a
 * page rectangle and a scaled font size. Single values are picked out with AttrOf. The font size
 * box is tested twice, by calling its handlers directly and by sending real key events to the Qt
 * line edit, with beeps counted through a global hook.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "platform/vcl/Forms.h"

#include "app/settings/FrameWatermark.h"
#include "app/settings/SettingsHooks.h"
#include "platform/text/Text.h"

namespace {

std::string U8(const std::u16string& s) {
    return text::Utf16ToUtf8(s);
}

// The value of one attribute in an element written by the frame.
std::string AttrOf(const std::string& xml, const std::string& name) {
    // The leading blank keeps a name from matching the end of a longer one, and the equals sign
    // keeps text from matching text-dir-x1.
    const std::string key = " " + name + "=\"";
    size_t p = xml.find(key);
    // A marker rather than an empty string, so a missing attribute can be told from one with an
    // empty value.
    if (p == std::string::npos)
        return "<missing>";
    p += key.size();
    // The value ends at the next quote. That works because quotes inside a value are written as
    // &quot;, and the result is returned still escaped.
    return xml.substr(p, xml.find('"', p) - p);
}

class WatermarkFrame : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new TFrameWatermark(nullptr);
        frame->SetDefaults();
        frame->chWatemarkEnabled->SetChecked(true);
    }
    void TearDown() override { delete frame; }
    std::string Out() const { return U8(frame->GetWatermarkXml()); }
    TFrameWatermark* frame = nullptr;
};

TEST(WatermarkEscape, EscapesEveryMarkupCharacterOnce) {
    EXPECT_EQ(TFrameWatermark::EscapeXml(std::string_view("a<b & \"c\" 'd'>")),
              "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
    // The ampersand goes first, so entities already written are not escaped twice.
    EXPECT_EQ(TFrameWatermark::EscapeXml(std::u16string_view(u"<&>")), u"&lt;&amp;&gt;");
    EXPECT_EQ(TFrameWatermark::EscapeXml(std::string_view("Привет")), "Привет");
}

TEST(WatermarkScale, AlphaAndFontSizeLimits) {
    // The share of 100 is scaled to 255 and rounded: 50 gives 127.5 and so 128.
    const std::pair<int, int> alpha[] = {{40, 102}, {50, 128}, {100, 255}, {0, 0}};
    for (auto [v, a] : alpha)
        EXPECT_EQ(TFrameWatermark::ScaleAlpha(v, 100), a) << v;
    // A maximum of zero returns the value as it is, which avoids a division by zero.
    EXPECT_EQ(TFrameWatermark::ScaleAlpha(7, 0), 7);
    // Sizes are held between 8 and 500, and text that is not a number also ends at 8.
    EXPECT_EQ(TFrameWatermark::ClampFontSize("5"), 8);
    EXPECT_EQ(TFrameWatermark::ClampFontSize("abc"), 8);
    EXPECT_EQ(TFrameWatermark::ClampFontSize("96"), 96);
    EXPECT_EQ(TFrameWatermark::ClampFontSize("9000"), 500);
}

TEST_F(WatermarkFrame, StartsDisabledAndTheCheckBoxEnablesEveryControl) {
    TFrameWatermark fresh(nullptr);
    EXPECT_FALSE(fresh.chWatemarkEnabled->Checked());
    EXPECT_FALSE(fresh.EditText->Enabled());
    EXPECT_FALSE(fresh.SliderAlphaIn->Enabled());
    EXPECT_FALSE(fresh.ButtonColor->Enabled());
    fresh.chWatemarkEnabled->SetChecked(true);
    EXPECT_TRUE(fresh.EditText->Enabled());
    EXPECT_TRUE(fresh.ComboBoxFontSize->Enabled());
    EXPECT_TRUE(fresh.ButtonAligned->Enabled());
    // The language file's start text replaces the form text.
    EXPECT_EQ(fresh.EditText->Text(), "WATERMARK TEXT");
}

TEST_F(WatermarkFrame, OutputElementCarriesTheChoices) {
    frame->EditText->SetText("Draft <1> & \"final\"");
    // A click toggles the style, so bold and italic go on and are written as -1, while the
    // untouched styles stay 0.
    frame->ButtonBold->Click();
    frame->ButtonItalic->Click();
    frame->ButtonColor->SetColorValue(0x0000FF);
    frame->SliderAlphaIn->SetPosition(50);
    const std::string x = Out();
    EXPECT_EQ(x.rfind("<WaterMarks><ImagePaint-DrawAnimatedText metric=\"0\" text=\"", 0), 0u);
    EXPECT_NE(x.find("shadow-visible=\"0\"/></WaterMarks>"), std::string::npos);
    EXPECT_EQ(AttrOf(x, "text"), "Draft &lt;1&gt; &amp; &quot;final&quot;");
    EXPECT_EQ(AttrOf(x, "font-size"), "96");
    EXPECT_EQ(AttrOf(x, "brush-color1"), "255");
    EXPECT_EQ(AttrOf(x, "font-bold"), "-1");
    EXPECT_EQ(AttrOf(x, "font-italic"), "-1");
    EXPECT_EQ(AttrOf(x, "font-underline"), "0");
    EXPECT_EQ(AttrOf(x, "font-strikeout"), "0");
    EXPECT_EQ(AttrOf(x, "brush-alpha1"), "128");
    EXPECT_EQ(AttrOf(x, "font-angle"), "0");
    // The output form has no rectangle; only the preview carries the page size.
    EXPECT_EQ(AttrOf(x, "rect-right"), "<missing>");
    // Direction 0: lower left to upper right.
    EXPECT_EQ(AttrOf(x, "text-dir-x1") + AttrOf(x, "text-dir-y1") + AttrOf(x, "text-dir-x2") +
                  AttrOf(x, "text-dir-y2"),
              "010100");
    // The slider moved the edit with it.
    EXPECT_EQ(frame->EditAlphaIn->Value(), 50);
    // Attribute order around the optional ones.
    EXPECT_LT(x.find("brush-alpha1="), x.find("font-stringalignmenthorizontal="));
    EXPECT_LT(x.find("text-dir-y2="), x.find("aligntype="));
}

TEST_F(WatermarkFrame, DirectionCtbInBothForms) {
    frame->SetAlignIndex(3);
    const std::string out = Out();
    EXPECT_EQ(AttrOf(out, "text-dir-x1") + "," + AttrOf(out, "text-dir-y1") + "," +
                  AttrOf(out, "text-dir-x2") + "," + AttrOf(out, "text-dir-y2"),
              "5,0,5,10");
    // The preview writes the same direction on a scale of 1 instead of 10, so 5 becomes 0.5 and 10
    // becomes 1. The factor 0.5 halves the font from 96 to 48.
    const std::string pv = U8(frame->GetPreviewWatermarkXml(612, 792, 0.5));
    EXPECT_EQ(AttrOf(pv, "text-dir-x1") + "," + AttrOf(pv, "text-dir-y1") + "," +
                  AttrOf(pv, "text-dir-x2") + "," + AttrOf(pv, "text-dir-y2"),
              "0.5,0,0.5,1");
    EXPECT_EQ(AttrOf(pv, "font-size"), "48");
    EXPECT_EQ(AttrOf(pv, "rect-left") + AttrOf(pv, "rect-top"), "00");
    EXPECT_EQ(AttrOf(pv, "rect-right"), "612");
    EXPECT_EQ(AttrOf(pv, "rect-bottom"), "792");
    EXPECT_EQ(pv.rfind("<ImagePaint-DrawAnimatedText ", 0), 0u);
    // The menu shows the choice; an unknown index changes nothing.
    EXPECT_TRUE(frame->MenuAligned2->Items()->Items(3)->Checked());
    frame->SetAlignIndex(7);
    EXPECT_EQ(frame->AlignIndex(), 3);
}

TEST_F(WatermarkFrame, PreviewOfAnEmptiedSizeBoxStillRenders) {
    // An empty box has no size to scale, so the preview falls back to 96.
    frame->ComboBoxFontSize->SetText("");
    const std::string pv = U8(frame->GetPreviewWatermarkXml(100, 100, 1.0));
    EXPECT_EQ(AttrOf(pv, "font-size"), "96");
}

TEST_F(WatermarkFrame, FontSizeBoxKeysAndEdits) {
    int beeps = 0;
    settings::BeepHook() = [&] { ++beeps; };
    auto* box = frame->ComboBoxFontSize;
    box->SetText("120");
    // The cursor goes to the end with nothing selected, so the next digit would make a fourth one
    // rather than replace text.
    if (auto* le = qobject_cast<QComboBox*>(box->Peer())->lineEdit())
        le->setCursorPosition(3);
    char16_t key = u'4';
    frame->ComboBoxFontSize_KeyPress(box, key);
    // The key is passed by reference, and setting it to 0 swallows it.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(beeps, 1);
    // 8 is Backspace, which passes through without a beep, as the count of 2 after the letter
    // shows.
    key = 8;
    frame->ComboBoxFontSize_KeyPress(box, key);
    EXPECT_EQ(key, 8);
    key = u'x';
    frame->ComboBoxFontSize_KeyPress(box, key);
    EXPECT_EQ(beeps, 2);

    box->SetText("5");
    // 13 is Return, which commits the entry and lifts 5 to the minimum.
    key = 13;
    frame->ComboBoxFontSize_KeyPress(box, key);
    EXPECT_EQ(box->Text(), "8");

    // Pasted text is fixed up on change.
    const std::pair<const char*, const char*> changes[] = {
        {"1000", "500"}, {" 24 ", "24"}, {"1a", "8"}, {"", ""}};
    // Blanks are trimmed and the limits applied, but an empty box is left empty so that the user
    // can go on typing.
    for (auto [typed, shown] : changes) {
        box->SetText(typed);
        frame->ComboBoxFontSize_Change(box);
        EXPECT_EQ(box->Text(), shown) << typed;
    }
    box->SetText("3");
    // Leaving the box applies the lower limit as Return does.
    frame->ComboBoxFontSize_Exit(box);
    EXPECT_EQ(box->Text(), "8");
    box->SetText("16");
    frame->ComboBoxFontSize_DropDown(box);
    // Opening the list selects the entry that matches the typed size.
    EXPECT_EQ(box->ItemIndex(), 1);
    // The hook refers to the local beeps counter and must not outlive this test.
    settings::BeepHook() = nullptr;
}

TEST_F(WatermarkFrame, TypingIntoTheSizeBox) {
    int beeps = 0;
    settings::BeepHook() = [&] { ++beeps; };
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 200);
    // The frame needs a shown parent for the keys to go through the real editor.
    frame->SetParent(&form);
    form.Show();
    Application->ProcessMessages();
    QLineEdit* le = qobject_cast<QComboBox*>(frame->ComboBoxFontSize->Peer())->lineEdit();
    // With the old size selected, the first digit replaces it. 1, 2 and 3 are then accepted and 4
    // is refused with one beep.
    le->selectAll();
    QTest::keyClicks(le, "1234");
    EXPECT_EQ(frame->ComboBoxFontSize->Text(), "123");
    EXPECT_EQ(beeps, 1);
    // Deleting all three digits passes through the empty state, which must neither beep nor put a
    // number back, or the 5 typed next would be added to it.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(le, Qt::Key_Backspace);
    QTest::keyClicks(le, "5");
    QTest::keyClick(le, Qt::Key_Return);
    EXPECT_EQ(frame->ComboBoxFontSize->Text(), "8");
    EXPECT_EQ(beeps, 1);
    // TearDown deletes the frame, so it is taken off the local form before that form is destroyed.
    frame->SetParent(nullptr);
    settings::BeepHook() = nullptr;
}

TEST_F(WatermarkFrame, ColourButtonShowsTheChosenColour) {
    QImage onImg = frame->ButtonColor->RenderImage();
    // The lowest byte of the colour value is red, so 0x0000FF is pure red and not blue.
    frame->ButtonColor->SetColorValue(0x0000FF);
    QImage red = frame->ButtonColor->RenderImage();
    // The swatch shows the chosen colour.
    bool sawRed = false;
    // One matching pixel is enough, and the loose limits allow for blending at the edges of the
    // swatch.
    for (int y = 0; y < red.height() && !sawRed; ++y)
        for (int x = 0; x < red.width() && !sawRed; ++x) {
            QColor c = red.pixelColor(x, y);
            sawRed = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_TRUE(sawRed);
    EXPECT_NE(onImg, red);
}

} // namespace

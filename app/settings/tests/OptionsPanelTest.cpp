/*
 * Drives the options panel as its window would: a target format number goes in through SetTarget,
 * and the tests read back which sub-panels show, the options XML, the notices sent through
 * PostNotify, and the skin, document and paint state. A fresh panel with its defaults applied is
 * made for each test. Visibility and XML depend on the current target as well as on the controls,
 * so SetTarget has to come before those are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/settings/FrameAdditional.h"
#include "platform/com/Unknown.h"
#include "platform/text/Text.h"

namespace {

struct Notice {
    UINT msg;
    WPARAM w;
    LPARAM l;
};

class OptionsPanel : public ::testing::Test {
protected:
    void SetUp() override {
        panel = new TFrameAdditional(nullptr);
        // The hook is in place before SetDefaults, so the defaults may already have sent notices.
        // Tests that count them clear the list first.
        panel->PostNotify = [this](UINT m, WPARAM w, LPARAM l) { notices.push_back({m, w, l}); };
        panel->SetDefaults();
    }
    void TearDown() override {
        // Shutdown has to bear a second call, because the document test has already called it on
        // the same panel by the time it gets here.
        panel->Shutdown();
        delete panel;
    }
    std::string Xml() const { return text::Utf16ToUtf8(panel->GetOptionsXml()); }
    void Watermark(bool on) { panel->FrameWatermark->chWatemarkEnabled->SetChecked(on); }
    void Security(bool on) {
        panel->FrameSecurity->chSecurityEnabled->SetChecked(on);
        panel->FrameSecurity->txtOwnerPass->SetText("owner");
    }
    TFrameAdditional* panel = nullptr;
    std::vector<Notice> notices;
};

TEST_F(OptionsPanel, PanelsShownPerTarget) {
    // One row per target with the panels expected for it. Targets 72 and 65 show none of the five.
    struct Case {
        int target;
        bool watermark, security, jpeg, tiff, text;
    } cases[] = {{513, 1, 1, 0, 0, 0},  {1025, 1, 0, 1, 0, 0}, {1026, 1, 0, 0, 1, 0},
                 {1028, 1, 0, 0, 0, 0}, {1029, 1, 0, 0, 0, 0}, {69, 0, 0, 0, 0, 1},
                 {72, 0, 0, 0, 0, 0},   {65, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        panel->SetTarget(static_cast<int16_t>(c.target));
        EXPECT_EQ(panel->PanelWatermark->Visible(), c.watermark) << c.target;
        EXPECT_EQ(panel->PanelPDFAdditional->Visible(), c.security) << c.target;
        EXPECT_EQ(panel->PanelJpegAdditional->Visible(), c.jpeg) << c.target;
        EXPECT_EQ(panel->PanelTIFFAdditional->Visible(), c.tiff) << c.target;
        EXPECT_EQ(panel->PanelTXTAdditional->Visible(), c.text) << c.target;
        int h = 0;
        // Hidden panels count as zero, so the client area must shrink to exactly the visible ones,
        // down to 0 for targets 72 and 65.
        for (TspSkinPanel* p :
             {panel->PanelJpegAdditional, panel->PanelTIFFAdditional, panel->PanelWatermark,
              panel->PanelPDFAdditional, panel->PanelTXTAdditional})
            h += p->Visible() ? p->Height() : 0;
        EXPECT_EQ(panel->PanelSettings->ClientHeight(), h) << c.target;
    }
    // Security stacks above the watermark once re-docked.
    panel->SetTarget(513);
    EXPECT_LT(panel->PanelPDFAdditional->Top(), panel->PanelWatermark->Top());
}

TEST_F(OptionsPanel, OptionsXmlPerTarget) {
    panel->SetTarget(513);
    EXPECT_EQ(Xml(), "");
    Watermark(true);
    Security(true);
    std::string x = Xml();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(x.rfind("<Options><WaterMarks><ImagePaint-DrawAnimatedText ", 0), 0u);
    EXPECT_LT(x.find("</WaterMarks>"), x.find("<PDFOptions>"));
    // The two closing tags are 13 and 10 characters long, hence 23.
    EXPECT_EQ(x.substr(x.size() - 23), "</PDFOptions></Options>");

    // Books take the PDF options though no panel shows for them.
    panel->SetTarget(72);
    Watermark(false);
    // Security is still on from target 513, since changing the target keeps the control values.
    EXPECT_EQ(Xml().rfind("<Options><PDFOptions>", 0), 0u);

    Security(false);
    panel->SetTarget(1025);
    panel->FrameJPEGAdditional->SliderJpegQuality->SetPosition(75);
    // The blanks are part of the expected text, so a change in the writer's padding fails here
    // even if the XML means the same.
    EXPECT_EQ(Xml(), "<Options><JPGOptions><Quality>75</Quality>" + std::string(32, ' ') +
                         "</JPGOptions></Options>");
    EXPECT_EQ(panel->FrameJPEGAdditional->EditJpegQuality->Value(), 75);
    // The slider and the edit follow each other: 75 went from slider to edit, 30 now goes the
    // other way.
    panel->FrameJPEGAdditional->EditJpegQuality->SetValue(30);
    EXPECT_EQ(panel->FrameJPEGAdditional->SliderJpegQuality->Position(), 30);

    panel->SetTarget(69);
    EXPECT_EQ(Xml(), "<Options><TXTOptions>" + std::string(28, ' ') + "<Encoding>0</Encoding>" +
                         std::string(24, ' ') + "</TXTOptions></Options>");
    // The number written is not the list position: item 0 writes 2 and item 1 writes 1, while the
    // default choice above wrote 0.
    panel->cmbTextEncoding->SetItemIndex(0);
    EXPECT_NE(Xml().find("<Encoding>2</Encoding>"), std::string::npos);
    panel->cmbTextEncoding->SetItemIndex(1);
    EXPECT_NE(Xml().find("<Encoding>1</Encoding>"), std::string::npos);

    panel->SetTarget(1026);
    panel->cmbTIFFCompression->SetItemIndex(3);
    EXPECT_EQ(Xml(), "<Options><TIFFOptions>" + std::string(28, ' ') +
                         "<Compression>3</Compression>" + std::string(22, ' ') +
                         "</TIFFOptions></Options>");

    panel->SetTarget(1028);
    Watermark(true);
    x = Xml();
    EXPECT_EQ(x.rfind("<Options><WaterMarks>", 0), 0u);
    EXPECT_EQ(x.substr(x.size() - 23), "</WaterMarks></Options>");

    Security(true);
    panel->SetTarget(65);
    // Both boxes are checked at this point, yet target 65 takes neither, and not even the Options
    // wrapper is written.
    EXPECT_EQ(Xml(), "");
}

TEST_F(OptionsPanel, WatermarkChangesAreAnnounced) {
    panel->SetTarget(1029);
    notices.clear();
    auto* w = panel->FrameWatermark;
    Watermark(true);
    EXPECT_TRUE(w->EditText->Enabled()); // the frame's own handler still runs
    EXPECT_TRUE(panel->IsWatermarkActive());
    w->SliderAlphaIn->SetPosition(70);
    EXPECT_EQ(w->EditAlphaIn->Value(), 70);
    w->EditText->SetText("Copy");
    w->ButtonUnderline->Click();
    w->SetAlignIndex(2);
    w->ButtonColor->SetColorValue(0x00FF00);
    // Setting the value is followed by a direct call of the handler, as a pick by the user would
    // do, provided one is assigned.
    if (w->ButtonColor->OnChangeColor)
        w->ButtonColor->OnChangeColor(w->ButtonColor);
    // Six actions were made above. This is a lower bound because one action may send more than one
    // notice.
    ASSERT_GE(notices.size(), 6u);
    for (const Notice& n : notices) {
        EXPECT_EQ(n.msg, 1145u);
        // The cast restores the sign, since WPARAM is unsigned and would hold -242 as a huge
        // number.
        EXPECT_EQ(static_cast<int>(n.w), -242);
        EXPECT_EQ(n.l, 0);
    }
    // An emptied size box says nothing.
    notices.clear();
    w->ComboBoxFontSize->SetText("");
    panel->FrameWatermark_ComboBoxFontSize_Change(w->ComboBoxFontSize);
    EXPECT_TRUE(notices.empty());
    // Not a watermark target: not active whatever the box says.
    panel->SetTarget(69);
    EXPECT_FALSE(panel->IsWatermarkActive());
}

TEST_F(OptionsPanel, RollButtonFoldsAndReopensWithTheTarget) {
    panel->SetTarget(1025);
    const int open = panel->PanelSettings->Height();
    panel->PanelSettings_ClickRollButton(panel->PanelSettings);
    EXPECT_TRUE(panel->PanelSettings->RollState());
    // Folded, the panel keeps only its caption; the open height saved above must come back
    // exactly.
    EXPECT_EQ(panel->PanelSettings->Height(), panel->PanelSettings->CaptionHeight());
    notices.clear();
    panel->PanelSettings_ClickRollButton(panel->PanelSettings);
    EXPECT_FALSE(panel->PanelSettings->RollState());
    EXPECT_EQ(panel->PanelSettings->Height(), open);
    EXPECT_EQ(notices.size(), 1u); // SetTarget ran again
}

TEST_F(OptionsPanel, DescriptionsComeFromTheLanguage) {
    EXPECT_EQ(panel->GetFormatDescription(513), "PDF - Portable Document Format");
    EXPECT_EQ(panel->GetFormatDescription(1029), "PNG - Picture per page");
    EXPECT_EQ(panel->GetFormatDescription(1024), "Unknown format");
    EXPECT_EQ(panel->GetFormatDescription(0), "Unknown format");
}

TEST_F(OptionsPanel, HoldsTheShownDocumentUntilReplaced) {
    // Counts references without ever deleting itself, as both objects live on the stack. The count
    // starts at 1 for the test, so 2 means the panel holds one.
    struct Doc : IUnknown {
        ULONG refs = 1;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
    } a, b;
    panel->SetDocument(&a);
    EXPECT_EQ(a.refs, 2u);
    // Replacing the document must release the old one as well as take the new one, or the first
    // would stay held.
    panel->SetDocument(&b);
    EXPECT_EQ(a.refs, 1u);
    EXPECT_EQ(b.refs, 2u);
    panel->Shutdown();
    EXPECT_EQ(b.refs, 1u);
}

TEST_F(OptionsPanel, SkinReachesTheNestedFrames) {
    TspSkinData skin(nullptr);
    // One call on the outer panel has to reach controls inside the nested frames and also a popup
    // menu.
    settings::ApplySkinData(panel, &skin);
    EXPECT_EQ(panel->PanelSettings->SkinData(), &skin);
    EXPECT_EQ(panel->FrameWatermark->ButtonBold->SkinData(), &skin);
    EXPECT_EQ(panel->FrameWatermark->EditText->SkinData(), &skin);
    EXPECT_EQ(panel->FrameWatermark->MenuAligned2->SkinData(), &skin);
    EXPECT_EQ(panel->FrameSecurity->chAllowCopy->SkinData(), &skin);
    EXPECT_EQ(panel->FrameJPEGAdditional->EditJpegQuality->SkinData(), &skin);
    // The skin is a local that is destroyed before TearDown deletes the panel, so the controls
    // must let go of it here.
    settings::ApplySkinData(panel, nullptr);
    EXPECT_EQ(panel->cmbTIFFCompression->SkinData(), nullptr);
}

TEST_F(OptionsPanel, PaintsTheVisiblePanelsOnly) {
    // The security panel's check box is painted for PDF and gone for TXT.
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 480);
    panel->SetParent(&form);
    panel->SetTarget(513);
    form.Show();
    // Pending events are handled first, so that the showing state is settled before it is read.
    Application->ProcessMessages();
    EXPECT_TRUE(panel->FrameSecurity->chSecurityEnabled->Showing());
    EXPECT_FALSE(panel->cmbTextEncoding->Showing());
    QImage shown = panel->PanelSettings->RenderImage();
    panel->SetTarget(69);
    Application->ProcessMessages();
    EXPECT_TRUE(panel->cmbTextEncoding->Showing());
    EXPECT_FALSE(panel->FrameSecurity->chSecurityEnabled->Showing());
    QImage text = panel->PanelSettings->RenderImage();
    // PDF stacks two panels and TXT shows one, so the second picture is lower.
    EXPECT_LT(text.height(), shown.height());
    // The form is local and the panel is deleted in TearDown, so they are parted before the form
    // goes.
    panel->SetParent(nullptr);
}

} // namespace

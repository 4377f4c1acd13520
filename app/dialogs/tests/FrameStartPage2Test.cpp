/*
 * Passes the start page's controls to GraphicPanel_Click, changes its language and checks the
 * callbacks, captions and rectangles that result. Each test builds its own page, but the active
 * language belongs to the global TsiLangDispatcher, so a test that changes it has to set language
 * 1 again before it ends. The English captions expected here depend on that.
 */
#include <gtest/gtest.h>

#include "app/dialogs/FrameStartPage2.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "components/graphicpanel/KivGraphicPanel.h"
#include "components/graphicpanel/KivRichEdit.h"
#include "platform/vcl/ExtCtrls.h"

namespace {

TEST(FrameStartPage2, ClicksDoWhatTheirButtonsSay) {
    TFrameStartPage2 page(Application);
    page.UpdateSkin();
    std::vector<std::string> pages;
    int added = 0;
    TObject* closedBy = nullptr;
    page.OnOpenWebPage = [&](const std::string& a) { pages.push_back(a); };
    page.OnAddFiles = [&] { ++added; };
    page.OnCloseFrame = [&](TObject* s) { closedBy = s; };
    EXPECT_TRUE(page.IsShowAtStartup());
    // The controls are clicked once each in index order, so the user guides address has to arrive
    // before the online help one. Control 5 is the start-up box: its one click turns
    // IsShowAtStartup from true to false.
    for (int i = 0; i <= 6; ++i)
        page.GraphicPanel_Click(page.GraphicPanel, page.Control(i));
    // A click that hits no control must do nothing; the counts below are read after it.
    page.GraphicPanel_Click(page.GraphicPanel, nullptr);
    EXPECT_EQ(closedBy, &page);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(pages, (std::vector<std::string>{TFrameStartPage2::kUserGuidesAddress,
                                               TFrameStartPage2::kOnlineHelpAddress}));
    EXPECT_FALSE(page.IsShowAtStartup()); // ticked
    page.GraphicPanel_Click(page.GraphicPanel, page.Control(5));
    EXPECT_TRUE(page.IsShowAtStartup());
    EXPECT_EQ(page.Control(5)->IconImages(), page.ilCheckBox);
    EXPECT_TRUE(page.Control(2)->TextAntiAlias());
}

TEST(FrameStartPage2, CaptionsFollowTheLanguage) {
    TFrameStartPage2 page(Application);
    EXPECT_EQ(page.Control(1)->Caption(), "Welcome to Ruv Paperwick");
    EXPECT_EQ(page.Control(2)->Caption(), "Add Files");
    EXPECT_EQ(page.Control(3)->Caption(), "User Guides");
    EXPECT_EQ(page.Control(5)->Caption(), "Don't show on start up");
    EXPECT_TRUE(page.PanelRichEdit->Visible());
    EXPECT_FALSE(page.Control(6)->Visible());
    EXPECT_FALSE(page.RichEdit->Text().empty());

    // Language 7 shows the caption of control 6 in place of the rich edit, and going back to
    // language 1 reverses the swap.
    TsiLangDispatcher::Global()->SetActiveLanguage(7);
    EXPECT_TRUE(page.Control(6)->Visible());
    EXPECT_FALSE(page.PanelRichEdit->Visible());
    EXPECT_FALSE(page.Control(6)->Caption().empty());
    EXPECT_NE(page.Control(2)->Caption(), "Add Files");
    TsiLangDispatcher::Global()->SetActiveLanguage(1);
    EXPECT_TRUE(page.PanelRichEdit->Visible());
    EXPECT_FALSE(page.Control(6)->Visible());
}

TEST(FrameStartPage2, TwoLineCaptionGrowsItsArea) {
    TFrameStartPage2 page(Application);
    auto* c = page.Control(3);
    const int height = c->StartRect()->Height();
    const int textTop = c->TextStartRect()->Top();
    const int textHeight = c->TextStartRect()->Height();
    // A two-line text of the form's own table (no language file behind it).
    page.siLang->SetLangDispatcher(nullptr);
    page.siLang->AddString("btnUserGuides", "User\nGuides");
    page.siLang->ChangeLanguage();
    EXPECT_EQ(c->Caption(), "User\nGuides");
    // The second line makes the area 24 higher. The text starts 4 higher up and gains 28, so its
    // bottom edge moves down by the same 24.
    EXPECT_EQ(c->StartRect()->Height(), height + 24);
    EXPECT_EQ(c->TextStartRect()->Top(), textTop - 4);
    EXPECT_EQ(c->TextStartRect()->Height(), textHeight + 28);
    // The growth is added to the current height, not to the first one, so two changes give 2 * 24
    // = 48.
    page.siLang->ChangeLanguage(); // and again on every change
    EXPECT_EQ(c->StartRect()->Height(), height + 48);
    EXPECT_EQ(page.Control(2)->StartRect()->Height(), height); // one-line captions stay
}

} // namespace

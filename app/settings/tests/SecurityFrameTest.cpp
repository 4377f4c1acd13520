/*
 * Checks the password and rights part of the PDF options: how the check box enables the fields,
 * the exact XML written, and what Validate asks before a run. The fixture switches security on
 * first, because a frame that is off passes validation with nothing to check. Message boxes go to
 * a hook that stores text and kind and returns the current answer. The last test loads the
 * language file into its own dispatcher and checks the translated captions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/settings/FrameSecurity.h"
#include "app/settings/SettingsHooks.h"
#include "platform/text/Text.h"

namespace {

struct Asked {
    std::string text;
    TMsgDlgType kind;
};

class SecurityFrame : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new TFrameSecurity(nullptr);
        frame->chSecurityEnabled->SetChecked(true);
        // The hook reads answer when it is called, so a test can change the reply between two
        // calls of Validate. It is global and captures this fixture, so TearDown clears it.
        settings::MessageDlgHook() = [this](const std::string& t, TMsgDlgType k, TMsgDlgButtons) {
            asked.push_back({t, k});
            return answer;
        };
    }
    void TearDown() override {
        settings::MessageDlgHook() = nullptr;
        delete frame;
    }
    std::string Xml() const { return text::Utf16ToUtf8(frame->GetSecurityXml()); }
    TFrameSecurity* frame = nullptr;
    std::vector<Asked> asked;
    int answer = mrOk;
};

TEST_F(SecurityFrame, StartsDisabledUntilChecked) {
    // A new frame is needed here, as the fixture's own has already been switched on.
    TFrameSecurity fresh(nullptr);
    EXPECT_FALSE(fresh.txtOwnerPass->Enabled());
    EXPECT_FALSE(fresh.txtUserPassConfirm->Enabled());
    EXPECT_FALSE(fresh.chAllowCopy->Enabled());
    fresh.chSecurityEnabled->SetChecked(true);
    EXPECT_TRUE(fresh.txtOwnerPass->Enabled());
    EXPECT_TRUE(fresh.lblRestrict->Enabled());
    EXPECT_EQ(fresh.txtOwnerPass->PasswordChar(), '*');
    // Off: nothing to check.
    EXPECT_TRUE(TFrameSecurity(nullptr).Validate());
}

TEST_F(SecurityFrame, ElementIsWrittenExactly) {
    frame->txtOwnerPass->SetText("own\"er");
    frame->txtUserPass->SetText("u&s");
    // Checking a box takes the right away: print becomes 0 while modify and copy stay 1.
    frame->chAllowPrint->SetChecked(true);
    // The comparison is exact, including the padding and the blank before the print digit, which
    // modify and copy do not have.
    const std::string expected = "<PDFOptions><Encryption>" + std::string(36, ' ') +
                                 "<OwnerPassword value=\"own&quot;er\"/>" + std::string(36, ' ') +
                                 "<UserPassword value=\"u&amp;s\"" + std::string(41, ' ') +
                                 "print=\" 0\" modify=\"1\" copy=\"1\"/>" + std::string(32, ' ') +
                                 "</Encryption>" + std::string(28, ' ') + "</PDFOptions>";
    EXPECT_EQ(Xml(), expected);
}

TEST_F(SecurityFrame, RightsFollowTheUserPassword) {
    frame->txtOwnerPass->SetText("o");
    frame->chAllowEdit->SetChecked(true);
    frame->chAllowCopy->SetChecked(true);
    // Without a user password every right is written as 0.
    EXPECT_NE(Xml().find("print=\" 0\" modify=\"0\" copy=\"0\""), std::string::npos);
    // With a user password the boxes count again: print was left unchecked and gives 1, the two
    // checked ones give 0.
    frame->txtUserPass->SetText("u");
    EXPECT_NE(Xml().find("print=\" 1\" modify=\"0\" copy=\"0\""), std::string::npos);
}

TEST_F(SecurityFrame, ValidationCases) {
    // Empty owner password: a warning, and the run does not start.
    EXPECT_FALSE(frame->Validate());
    // An ASSERT, because the next lines index into the list and must not run when it is empty.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The owner password cannot be empty!");
    EXPECT_EQ(asked[0].kind, mtWarning);

    asked.clear();
    // 32 is the greatest length that passes without a question, and it is tried on both passwords.
    frame->txtOwnerPass->SetText(std::string(32, 'o'));
    frame->txtUserPass->SetText(std::string(32, 'u'));
    EXPECT_TRUE(frame->Validate());
    EXPECT_TRUE(asked.empty());

    // 33 characters: one question, Cancel stops the run.
    frame->txtUserPass->SetText(std::string(33, 'u'));
    answer = mrCancel;
    EXPECT_FALSE(frame->Validate());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "The password cannot be longer than 32 characters! Continue?");
    EXPECT_EQ(asked[0].kind, mtConfirmation);

    // Both too long still asks once; OK lets the run go with the passwords as typed.
    asked.clear();
    frame->txtOwnerPass->SetText(std::string(40, 'o'));
    answer = mrOk;
    EXPECT_TRUE(frame->Validate());
    EXPECT_EQ(asked.size(), 1u);
    // Going on does not shorten the password: all 40 characters are written.
    EXPECT_NE(Xml().find(std::string(40, 'o')), std::string::npos);

    // Characters count, not bytes.
    asked.clear();
    // As UTF-8 this is 60 bytes, 28 two-byte letters and 4 hyphens, so a limit on bytes would
    // raise the question.
    frame->txtOwnerPass->SetText("пароль-пароль-пароль-пароль-паро"); // 32 letters
    // Clears the 33-character user password left from the steps above, which would still cause a
    // question.
    frame->txtUserPass->SetText("");
    EXPECT_TRUE(frame->Validate());
    EXPECT_TRUE(asked.empty());
}

} // namespace

namespace {

// The language file translates the panels.
TEST(SettingsLanguage, AdditionsTranslateCaptionsAndPlaceholders) {
    // A separate dispatcher, so switching it to German leaves the global one used by the other
    // tests alone.
    TsiLangDispatcher d(nullptr);
    d.LoadAllFromFile(FOLIOPORT_LANG_FILE);
    ASSERT_EQ(d.NumOfLanguages(), 7);
    TFrameSecurity frame(nullptr);
    frame.siLang->SetLangDispatcher(&d);
    d.SetActiveLanguage(3); // German
    EXPECT_EQ(frame.chAllowPrint->Caption(), "Drucken");
    EXPECT_EQ(frame.txtUserPass->DefaultText(), "<Kennwort eingeben>");
    EXPECT_EQ(frame.txtOwnerPassConfirm->DefaultText(), "<Kennwort bestätigen>");
    // Every section holds the same keys in every language.
    for (const std::string section :
         {"TFrameAdditional", "TFrameSecurity", "TFrameWatermark", "TFrameJPEGAdditional"}) {
        // Language 1 is the yardstick for 2 to 7. A key that a section lacks also passes, as long
        // as it is missing in both languages compared.
        for (int lang = 2; lang <= 7; ++lang)
            for (const char* key : {"PanelSettings.Caption", "chAllowCopy.Caption",
                                    "LabelAlphaIn.Caption", "LabelQuality.Caption"})
                EXPECT_EQ(d.FindText(section, 1, key) != nullptr,
                          d.FindText(section, lang, key) != nullptr)
                    << section << " " << lang << " " << key;
    }
    // Unhooks the frame while the local dispatcher still exists.
    frame.siLang->SetLangDispatcher(nullptr);
}

} // namespace

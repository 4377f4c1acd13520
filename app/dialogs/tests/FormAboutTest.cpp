/*
 * Checks the about box: which document files it accepts, what its buttons show, and how it closes.
 * The fixture writes two small RTF files into a temporary folder. Tests that show the box do their
 * checks in ShowHook, which runs while ShowModal is blocking, so the hook also has to close the
 * box for the test to go on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QTest>
#include <QWindow>

#include "app/dialogs/FormAbout.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "components/kivcontrols/KivDocumentView.h"
#include "platform/skin/SkinControls.h"

namespace {

namespace fs = std::filesystem;
using Hook = std::function<void(TFormAbout*)>;

class FormAboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("appdlg-about-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        credits = (dir / "About.rtf").string();
        license = (dir / "EULA.rtf").string();
        // The temporary stream closes at the end of the statement, so the files are complete
        // before a test reads them.
        for (const auto& p : {credits, license})
            std::ofstream(p) << "{\\rtf1\\ansi Line one\\par Line two\\par Line three}";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string credits, license;
};

TEST_F(FormAboutTest, TakesOnlyExistingFiles) {
    TFormAbout about(Application);
    about.SetDocuments((dir / "missing.rtf").string(), dir.string());
    EXPECT_EQ(about.CreditsPath(), "");
    EXPECT_EQ(about.LicensePath(), ""); // a folder does not count
    about.SetDocuments(credits, license);
    EXPECT_EQ(about.CreditsPath(), credits);
    EXPECT_EQ(about.LicensePath(), license);
    EXPECT_EQ(about.ClientWidth(), 448);
    EXPECT_EQ(about.ClientHeight(), 255);
    // A search from the end limited to position 0 can match only at the start, so this tests the
    // beginning of the text.
    EXPECT_EQ(about.MailNoteText().rfind("Please do not change the subject", 0), 0u);
}

TEST_F(FormAboutTest, ShowsTheCreditsAndRestartsThemOnCredits) {
    TFormAbout about(Application);
    about.SetDocuments(credits, license);
    // Proves that the hook ran; otherwise its expectations would be skipped and the test would
    // still pass.
    bool checked = false;
    ScopedHook<Hook> hook(TFormAbout::ShowHook, [&](TFormAbout* a) {
        EXPECT_TRUE(a->btnCredits->Enabled());
        EXPECT_TRUE(a->btnLicense->Enabled());
        EXPECT_TRUE(a->KivDocumentView->Enabled());
        EXPECT_EQ(a->KivDocumentView->FileName, credits);
        EXPECT_TRUE(a->KivDocumentView->Running());
        EXPECT_FALSE(a->labCopyright->Caption().empty());
        a->KivDocumentView->SetPosition(40);
        a->btnLicenseClick(a->btnLicense);
        EXPECT_EQ(a->KivDocumentView->FileName, license);
        EXPECT_TRUE(a->KivDocumentView->Running());
        a->btnCreditsClick(a->btnCredits);
        EXPECT_EQ(a->KivDocumentView->FileName, credits);
        EXPECT_TRUE(a->KivDocumentView->Running());
        checked = true;
        // Ends the modal loop, so it comes after the checks.
        a->btnClose->Click();
    });
    about.ShowModal();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(about.KivDocumentView->Running()); // closing pauses the view
}

TEST_F(FormAboutTest, WithoutDocumentsEverythingIsDisabled) {
    TFormAbout about(Application);
    ScopedHook<Hook> hook(TFormAbout::ShowHook, [&](TFormAbout* a) {
        EXPECT_FALSE(a->btnCredits->Enabled());
        EXPECT_FALSE(a->btnLicense->Enabled());
        EXPECT_FALSE(a->KivDocumentView->Enabled());
        // The version shown when the program file cannot be read, forced by the path set below.
        EXPECT_NE(a->labCopyright->Caption().find("0.0.0.0"), std::string::npos);
        a->btnClose->Click();
    });
    // Set before ShowModal, since the hook checks the caption during that call.
    TFormAbout::VersionFile = "/no/such/program";
    about.ShowModal();
    // The member is static, so a value left here would reach the tests that follow.
    TFormAbout::VersionFile.clear();
}

// Return and Escape close the box from wherever the focus is, as its Close button would.
TEST_F(FormAboutTest, ReturnAndEscapeClose) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // A new box for each key, so the result of the first cannot pass for the second.
        TFormAbout about(Application);
        about.SetDocuments(credits, license);
        bool closed = false;
        ScopedHook<Hook> hook(TFormAbout::ShowHook, [&](TFormAbout* a) {
            QWidget* view = a->KivDocumentView->Peer();
            // The document view takes the focus, so the key has to close the box from a control
            // that is not a button.
            view->setFocus();
            QTest::keyClick(view->window()->windowHandle(), key);
            // Read before the fallback click, which ends the loop so that an ignored key fails the
            // test instead of hanging it.
            closed = a->ModalResult() != mrNone;
            if (!closed)
                a->btnClose->Click();
        });
        about.ShowModal();
        EXPECT_TRUE(closed);
    }
}

} // namespace

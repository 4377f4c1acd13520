/*
 * Checks what the help actions hand to the outside: page links, a support mail, help pages and the
 * about box. SetUp swaps the shell opener, the desktop opener and the connection test for lambdas,
 * so a request ends as an entry in opened_ or help_, and online_ decides whether there is a
 * connection. A typical test runs an action and compares those lists with the expected addresses.
 * The about box tests do their checks inside TFormAbout::ShowHook, which is static and has to be
 * put back afterwards. The last test needs the documents and the guide to be built beside the
 * program.
 */
#include "app/extraction/HelpActions.h"
#include "app/extraction/tests/ExtractTestEnv.h"

#include <QUrl>

#include <filesystem>
#include <vector>

#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/FormAbout.h"
#include "app/shell/AppKeys.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/KivHelp.h"
#include "components/KivRegistry.h"
#include "components/RtfParser.h"
#include "components/kivcontrols/KivDocumentView.h"
#include "platform/lang/SiLang.h"
#include "platform/skin/SkinButtons.h"
#include "platform/vcl/Forms.h"

namespace {

// The desktop opener and the connection test replaced: nothing leaves the test.
class HelpActionsTest : public extest::ScratchTest {
protected:
    // Each setter returns the function it replaces, and that value is kept for TearDown.
    void SetUp() override {
        ScratchTest::SetUp();
        oldShell_ = appdlg::SetShellOpen([this](const std::string& target) {
            opened_.push_back(target);
            return true;
        });
        oldDesktop_ = appshell::SetDesktopOpener([this](const std::string& url) {
            help_.push_back(url);
            return true;
        });
        oldTest_ = appshell::SetConnectionTest([this](const std::string&) { return online_; });
    }
    // The lambdas capture this, and the fixture object is destroyed after its test. One left
    // installed would let a later call write into a dead opened_ or help_. The base class goes
    // last, the reverse of SetUp.
    void TearDown() override {
        appdlg::SetShellOpen(oldShell_);
        appshell::SetDesktopOpener(oldDesktop_);
        appshell::SetConnectionTest(oldTest_);
        ScratchTest::TearDown();
    }

    // Targets of the shell opener (web pages, mail) and of the desktop opener (help pages) are
    // kept apart, so a test can also assert that the other route stayed unused.
    std::vector<std::string> opened_, help_;
    bool online_ = false;
    appdlg::ShellOpenFunc oldShell_;
    appshell::DesktopOpener oldDesktop_;
    appshell::ConnectionTest oldTest_;
};

TEST_F(HelpActionsTest, PagesOpenLocalisedToTheActiveLanguage) {
    const std::string support = "https://www.dravemont.example/support/paperwick/";
    const std::string home = "https://www.dravemont.example";
    const struct {
        int language;
        std::string supportUrl;
    } cases[] = {
        {1, support},
        {2, "https://www.dravemont.example/ru/support/paperwick/"},
        {3, "https://www.dravemont.example/de/support/paperwick/"},
        {4, "https://www.dravemont.example/fr/support/paperwick/"},
        {5, "https://www.dravemont.example/es/support/paperwick/"},
        {6, "https://www.dravemont.example/it/support/paperwick/"},
        {7, support}, // the site has no Hungarian pages: the default ones
    };
    // Neither link action needs the viewer, so null will do.
    appext::TAppHelpActions actions(nullptr, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        extest::Dispatcher()->SetActiveLanguage(c.language);
        opened_.clear();
        EXPECT_TRUE(actions.actSupportExecute());
        EXPECT_TRUE(actions.actHomePageExecute());
        // Comparing the whole vector checks count and order. The home address stays the same in
        // every row, which agrees with the next test's rule that an address without a slash after
        // its domain is left alone.
        EXPECT_EQ(opened_, (std::vector<std::string>{c.supportUrl, home}));
    }
}

// The code and a slash go in right after the slash that ends the domain: with "de", /a/b/ becomes
// /de/a/b/. A missing slash, an empty code or another domain leaves the address unchanged, and a
// second mention of the domain in the path is not touched.
TEST_F(HelpActionsTest, LocalizingInsertsAfterTheDomainsFirstSlash) {
    const struct {
        std::string address, code, expected;
    } cases[] = {
        {"https://dravemont.example/a/b/", "de", "https://dravemont.example/de/a/b/"},
        {"https://dravemont.example/", "de", "https://dravemont.example/de/"},
        {"https://dravemont.example", "de", "https://dravemont.example"},
        {"https://dravemont.example/a/", "", "https://dravemont.example/a/"},
        {"https://other.example/a/", "de", "https://other.example/a/"},
        {"https://dravemont.example/x/dravemont.example/", "fr",
         "https://dravemont.example/fr/x/dravemont.example/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appext::LocalizeUrl(c.address, "dravemont.example", c.code), c.expected)
            << c.address;
    // These are the site's own folder names, so Japanese gives jp and not the ISO 639 code ja. An
    // empty result makes LocalizeUrl return the default address.
    EXPECT_EQ(appext::SiteLanguageCode("Japanese"), "jp");
    EXPECT_EQ(appext::SiteLanguageCode("Hungarian"), "");
    EXPECT_EQ(appext::SiteLanguageCode("English"), "");
}

// Letters, digits and - _ . ~ stay as they are; the rest becomes %XX for each UTF-8 byte, so a
// two-byte letter gives two groups. Line ends are normalised to CR LF: a lone LF gains a CR, while
// an existing CR LF is not doubled.
TEST_F(HelpActionsTest, PercentEncoding) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a b", "a%20b"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"x&y=z?#+/%", "x%26y%3Dz%3F%23%2B%2F%25"},
        {"one\ntwo\r\nthree", "one%0D%0Atwo%0D%0Athree"},
        {"\xC3\xA4", "%C3%A4"},
        {"<>\"'", "%3C%3E%22%27"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appext::PercentEncode(c.in), c.out) << c.in;
}

TEST_F(HelpActionsTest, QuestionMailIsAProperMailtoUrl) {
    appext::TAppHelpActions actions(nullptr, nullptr);
    EXPECT_TRUE(actions.actEmailExecute());
    // ASSERT ends the test here if nothing was opened, since opened_[0] below would read past an
    // empty vector.
    ASSERT_EQ(opened_.size(), 1u);
    const std::string expected =
        "mailto:support@dravemont.example"
        "?Subject=question%20Dravemont%20%28Dravemont%20Paperwick%207.2.0.41%29%20"
        "&body=Please%20do%20not%20change%20the%20subject%20of%20your%20e-mail%2C%20as%20it%20"
        "was%20generated%20automatically%20to%20help%20our%20support%20staff%20categorize%20"
        "your%20letter%20according%20to%20the%20subject.";
    EXPECT_EQ(opened_[0], expected);
    // StrictMode refuses characters that the default tolerant parsing would repair, such as a
    // blank left unencoded, which the parse below would let through.
    EXPECT_TRUE(QUrl(QString::fromStdString(opened_[0]), QUrl::StrictMode).isValid());
    const QUrl url(QString::fromStdString(opened_[0]));
    EXPECT_EQ(url.scheme(), "mailto");

    // Another language's note, its letters encoded as UTF-8.
    extest::Dispatcher()->SetActiveLanguage(3);
    // The object was made before the language changed, so the note's text has to be looked up at
    // each call.
    const std::string german = actions.QuestionMailUrl();
    EXPECT_NE(german.find("&body=Bitte%20%C3%A4ndern%20Sie%20den%20Betreff"), std::string::npos)
        << german;
    EXPECT_EQ(german.find(' '), std::string::npos);
}

TEST_F(HelpActionsTest, HelpFollowsHelpTypeAndNeedsAHelpFile) {
    const std::string folder = MakeDir("help");
    MakeFile("help/Convert.htm");
    const std::string page = QUrl::fromLocalFile(QString::fromStdString(folder + "/Convert.htm"))
                                 .toString(QUrl::FullyEncoded)
                                 .toStdString();
    // The folder holds only Convert.htm, and the expected start address is the folder itself; the
    // guide in the last test starts at index.htm instead.
    const std::string start = QUrl::fromLocalFile(QString::fromStdString(folder))
                                  .toString(QUrl::FullyEncoded)
                                  .toStdString();
    CHelpViewer viewer;
    appext::TAppHelpActions actions(&viewer, nullptr);

    // A help file that does not exist gives false with nothing opened, and so does having no
    // viewer at all.
    viewer.SetHelpFile(Path("missing.chm"));
    EXPECT_FALSE(actions.ShowHelp("::/Convert.htm"));
    EXPECT_TRUE(help_.empty());
    appext::TAppHelpActions noViewer(nullptr, nullptr);
    EXPECT_FALSE(noViewer.ShowDefaultHelp());

    viewer.SetHelpFile(folder);
    const struct {
        int helpType;
        bool online;
        std::string url;
    } cases[] = {{0, true, start}, {1, false, page}, {2, false, start}, {2, true, page}};
    // Type 0 opens the start even online, type 1 the asked page even offline, and type 2 follows
    // the connection: offline the start, online the page. The value changes between calls on one
    // actions object, so it has to be read afresh each time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helpType);
        KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).WriteInteger("HelpType", c.helpType);
        online_ = c.online;
        help_.clear();
        EXPECT_TRUE(actions.ShowHelp("::/Convert.htm"));
        EXPECT_EQ(help_, std::vector<std::string>{c.url});
    }
    help_.clear();
    // HelpType is still 2 and online_ still true from the last row, which opened the asked page.
    // The start comes up here because no topic is passed.
    EXPECT_TRUE(actions.ShowDefaultHelp());
    EXPECT_EQ(help_, std::vector<std::string>{start});
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HelpActionsTest, AboutBoxShowsTheProgramsDocuments) {
    const std::string folder = MakeDir("program");
    const std::string credits = MakeFile("program/About.rtf", "{\\rtf1 Credits}");
    const std::string license = MakeFile("program/EULA.rtf", "{\\rtf1 Licence}");
    appext::TAppHelpActions actions(nullptr, Application);
    actions.ProgramFolder = folder;
    int shown = 0;
    auto old = TFormAbout::ShowHook;
    // The checks sit in the hook because the box exists only while it is shown, and the click on
    // btnClose ends it. The counter proves that the hook ran; otherwise its checks could be
    // skipped unnoticed.
    TFormAbout::ShowHook = [&](TFormAbout* about) {
        ++shown;
        EXPECT_EQ(appext::TAppHelpActions::AboutBox(), about);
        EXPECT_EQ(about->CreditsPath(), credits);
        EXPECT_EQ(about->LicensePath(), license);
        EXPECT_TRUE(about->btnCredits->Enabled());
        // The path is set although this folder has no such file.
        EXPECT_EQ(KivHelp::GetPath(), folder + "/Paperwick.chm");
        about->btnClose->Click();
    };
    actions.actAbout_Execute();
    // The lambda refers to locals of this test, so the static hook must not keep it beyond them.
    TFormAbout::ShowHook = old;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(appext::TAppHelpActions::AboutBox(), nullptr);

    // Without the documents the box still opens, with nothing to show.
    std::filesystem::remove(credits);
    std::filesystem::remove(license);
    TFormAbout::ShowHook = [&](TFormAbout* about) {
        ++shown;
        EXPECT_TRUE(about->CreditsPath().empty());
        EXPECT_FALSE(about->btnCredits->Enabled());
        about->btnClose->Click();
    };
    actions.actAbout_Execute();
    TFormAbout::ShowHook = old;
    EXPECT_EQ(shown, 2);
    // Opening the box left a path in KivHelp's static state, which later tests must not inherit.
    KivHelp::Deinitialize();
}

// Collects the text our RTF reader lays out, on a fixed 400-pixel line.
class TextOfRtf : public RtfTextTarget {
public:
    int LineWidth() override { return 400; }
    int TextWidth(const std::string& t) override { return static_cast<int>(t.size()) * 6; }
    int TextHeight(const std::string&) override { return 12; }
    void TextOut(int, int, const std::string& word) override {
        // Words come with their blank; one blank between words reads back as written.
        const size_t end = word.find_last_not_of(' ');
        // A word of blanks alone gives npos, and npos + 1 wraps to 0. Without this test such a
        // word would add a second space, and a search for a phrase such as "No warranty" could
        // miss.
        if (end != std::string::npos)
            text += word.substr(0, end + 1) + ' ';
    }
    int FontCharset() override { return 0; }
    std::string text;
};

// The documents and the guide that the build puts beside the program.
TEST_F(HelpActionsTest, TheShippedDocumentsAndGuideAreFoundBesideTheProgram) {
    const std::string folder = FOLIOPORT_PROGRAM_FOLDER;
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/About.rtf")) << folder;
    ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/EULA.rtf"));
    ASSERT_FALSE(std::filesystem::exists(folder + "/Paperwick.chm"))
        << "the compiled help is not built; the guide stands in for it";

    // Our reader reads both to the end, with the words that matter.
    const struct {
        const char* file;
        std::vector<std::string> words;
    } docs[] = {
        {"/About.rtf",
         {"Dravemont Paperwick", "Version " FOLIOPORT_PROJECT_VERSION,
          "Copyright \u00a9 2026 Dravemont", "Qt 6", "GNU Lesser General Public License 3.0",
          "Poppler", "qpdf", "Apache License 2.0", "libxml2", "libzip", "LibreOffice",
          "Mozilla Public License 2.0"}},
        {"/EULA.rtf", {"End-User Licence Agreement", "No warranty", "Dravemont"}},
    };
    for (const auto& d : docs) {
        SCOPED_TRACE(d.file);
        // A fresh reader and target for each document keep the words of one from satisfying the
        // search in the other.
        RFTParser reader;
        TextOfRtf out;
        char charset = 0;
        EXPECT_GT(reader.ParseFile((folder + d.file).c_str(), &out, &charset), 200);
        for (const std::string& w : d.words)
            EXPECT_NE(out.text.find(w), std::string::npos) << w;
    }

    // The about box offers both and lays each out as a long scroll of text.
    appext::TAppHelpActions actions(nullptr, Application);
    actions.ProgramFolder = folder;
    int shown = 0;
    auto old = TFormAbout::ShowHook;
    TFormAbout::ShowHook = [&](TFormAbout* about) {
        ++shown;
        EXPECT_TRUE(about->btnCredits->Enabled());
        EXPECT_TRUE(about->btnLicense->Enabled());
        // Measured anew on each call because the view's bitmap changes with the document. No
        // bitmap counts as 0, which fails the height checks instead of crashing.
        const auto textHeight = [&] {
            TBitmap* text = about->KivDocumentView->TextBitmap();
            return text ? text->Height() : 0;
        };
        EXPECT_EQ(about->KivDocumentView->FileName, folder + "/About.rtf");
        const int credits = textHeight();
        EXPECT_GT(credits, about->KivDocumentView->Height());
        about->btnLicenseClick(about->btnLicense);
        EXPECT_EQ(about->KivDocumentView->FileName, folder + "/EULA.rtf");
        EXPECT_GT(textHeight(), about->KivDocumentView->Height());
        // Different heights show that the text itself was laid out again, not just the file name
        // changed.
        EXPECT_NE(textHeight(), credits);
        about->btnClose->Click();
    };
    actions.actAbout_Execute();
    TFormAbout::ShowHook = old;
    EXPECT_EQ(shown, 1);

    // Without the compiled help, Help opens the guide's pages through the desktop opener.
    const auto url = [&](const std::string& page) {
        return QUrl::fromLocalFile(QString::fromStdString(folder + "/PaperwickHelp/" + page))
            .toString(QUrl::FullyEncoded)
            .toStdString();
    };
    CHelpViewer viewer;
    viewer.SetHelpFile(appshell::ReadHelpPath(folder));
    appext::TAppHelpActions help(&viewer, nullptr);
    // With type 1 the pages open although online_ is still false.
    KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).WriteInteger("HelpType", 1);
    EXPECT_TRUE(help.ShowDefaultHelp());
    EXPECT_TRUE(help.ShowHelp("::/Print.htm"));
    EXPECT_EQ(help_, (std::vector<std::string>{url("index.htm"), url("Print.htm")}));
    // The about box's help opens the guide too; offline, at its "no connection" page.
    help_.clear();
    // The path names the compiled file asserted missing above, yet the guide's pages are expected.
    // Topics for KivHelp start with a slash and lack the :: that ShowHelp is given.
    KivHelp::Initialize(folder + "/Paperwick.chm", KivHelp::khtOnline);
    online_ = false;
    EXPECT_TRUE(KivHelp::Show("/Convert.htm"));
    online_ = true;
    EXPECT_TRUE(KivHelp::Show("/Convert.htm"));
    EXPECT_EQ(help_, (std::vector<std::string>{url("NoConnection.htm"), url("Convert.htm")}));
    KivHelp::Deinitialize();
    EXPECT_TRUE(opened_.empty());
}

} // namespace

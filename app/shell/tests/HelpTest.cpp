/*
 * Checks where the help is looked for, which address a topic leads to, and what is finally handed
 * to the desktop. The fixture replaces the desktop opener and the connection test with recorders,
 * so nothing is really opened and no network is needed. Paths and help types come from registry
 * keys or from direct calls, pass through ShowHelp, CHelpViewer or KivHelp, and end up as URLs in
 * opened_. The last test reads the shipped guide itself and follows its links.
 */
#include "app/shell/AppKeys.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/KivHelp.h"
#include "app/shell/tests/ShellTestEnv.h"

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "components/KivRegistry.h"

namespace {

// Records what would have been opened and answers the connection test as told.
class HelpTest : public ShellTest {
protected:
    // The base class is set up first. Each setter returns the function it replaces, which is kept
    // for TearDown. The opener reports success every time, so a false from Show means that nothing
    // was found to open.
    void SetUp() override {
        ShellTest::SetUp();
        oldOpener_ = appshell::SetDesktopOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        oldTest_ = appshell::SetConnectionTest([this](const std::string& address) {
            tested_.push_back(address);
            return online_;
        });
    }
    // The lambdas hold a pointer to this fixture, so they must be taken out before it is
    // destroyed.
    void TearDown() override {
        appshell::SetDesktopOpener(oldOpener_);
        appshell::SetConnectionTest(oldTest_);
        ShellTest::TearDown();
    }
    // Builds the expected address with the same encoding rules as a real URL. The fragment is set
    // separately, because a "#" inside the path would be percent-encoded.
    static std::string FileUrl(const std::string& path, const std::string& fragment = {}) {
        QUrl u = QUrl::fromLocalFile(QString::fromStdString(path));
        if (!fragment.empty())
            u.setFragment(QString::fromStdString(fragment));
        return u.toString(QUrl::FullyEncoded).toStdString();
    }

    std::vector<std::string> opened_;
    std::vector<std::string> tested_;
    bool online_ = false;
    appshell::DesktopOpener oldOpener_;
    appshell::ConnectionTest oldTest_;
};

TEST_F(HelpTest, TargetsOfFilesFoldersAndAddresses) {
    const std::string file = MakeFile("help/Paperwick.chm");
    const std::string folder = MakeDir("web");
    const std::string page = MakeFile("web/NoConnection.htm");
    // In a folder or under a web address the topic names a page, with its leading "::/" removed; a
    // page missing from the folder leaves the folder itself. A single help file takes over only a
    // "#" fragment. The last row also shows the scheme coming out in lower case.
    const struct {
        std::string path, topic, url;
    } cases[] = {
        {"", "", ""},
        {Path("missing.chm"), "", ""},
        {file, "", FileUrl(file)},
        {file, "::/Topic.htm", FileUrl(file)}, // a help file opens as a whole
        {file, "#intro", FileUrl(file, "intro")},
        {folder, "", FileUrl(folder)},
        {folder, "::/NoConnection.htm", FileUrl(page)},
        {folder, "::/Missing.htm", FileUrl(folder)},
        {"https://help.example/p/", "", "https://help.example/p/"},
        {"https://help.example/p/", "::/NoConnection.htm",
         "https://help.example/p/NoConnection.htm"},
        {"https://help.example/p/", "::/a.htm#b", "https://help.example/p/a.htm#b"},
        // A topic cannot lead the help to another site.
        {"https://help.example/p/", "::https://elsewhere.example/", "https://help.example/p/"},
        {"HTTP://help.example/", "x.htm", "http://help.example/x.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appshell::HelpTargetUrl(c.path, c.topic), c.url) << c.path << " " << c.topic;
}

TEST_F(HelpTest, ViewerOpensTheExistingFileOnlyAndNeverAMissingOne) {
    CHelpViewer viewer;
    EXPECT_FALSE(viewer.Show(""));
    viewer.SetHelpFile(Path("missing.chm"));
    EXPECT_FALSE(viewer.Show(""));
    EXPECT_TRUE(opened_.empty());

    const std::string file = MakeFile("Paperwick.chm");
    viewer.SetHelpFile(file);
    // A second call opens the help again; the viewer does not remember that it was shown.
    EXPECT_TRUE(viewer.Show(""));
    EXPECT_TRUE(viewer.Show(""));
    EXPECT_EQ(opened_, (std::vector<std::string>{FileUrl(file), FileUrl(file)}));
}

TEST_F(HelpTest, HelpPathAndTypeComeFromTheApplicationKeyElseTheBrandKey) {
    // With neither key written, the path is the help file in the given folder and the type is 0.
    // The steps then add the weaker key before the stronger one, so each read shows which of them
    // wins.
    EXPECT_EQ(appshell::ReadHelpPath(Path("bin")), Path("bin/Paperwick.chm"));
    EXPECT_EQ(appshell::ReadHelpType(), 0);

    KivRegistry brand(HKEY_LOCAL_MACHINE, appshell::kBrandKey);
    brand.WriteString("HelpPath", "/opt/brand/help.chm");
    brand.WriteInteger("HelpType", 2);
    EXPECT_EQ(appshell::ReadHelpPath(Path("bin")), "/opt/brand/help.chm");
    EXPECT_EQ(appshell::ReadHelpType(), 2);

    KivRegistry app(HKEY_LOCAL_MACHINE, appshell::kAppKey);
    app.WriteString("HelpPath", "/opt/app/help.chm");
    app.WriteInteger("HelpType", 1);
    EXPECT_EQ(appshell::ReadHelpPath(Path("bin")), "/opt/app/help.chm");
    EXPECT_EQ(appshell::ReadHelpType(), 1);

    // Settings of the user do not count.
    KivRegistry(HKEY_CURRENT_USER, appshell::kAppKey).WriteString("HelpPath", "/home/x.chm");
    EXPECT_EQ(appshell::ReadHelpPath(Path("bin")), "/opt/app/help.chm");
}

TEST_F(HelpTest, HelpTypeDecidesWhetherTheTopicIsShown) {
    const std::string folder = MakeDir("help");
    const std::string page = MakeFile("help/Convert.htm");
    CHelpViewer viewer;
    viewer.SetHelpFile(folder);
    // Type 0 drops the topic, type 2 shows it only if the one connection test succeeds, and types
    // 1 and 5 show it without any test.
    const struct {
        int helpType;
        bool online;
        std::string url;
        size_t tests;
    } cases[] = {
        {0, true, FileUrl(folder), 0},  {1, false, FileUrl(page), 0},
        {2, false, FileUrl(folder), 1}, // no network: the help without the topic
        {2, true, FileUrl(page), 1},    {5, false, FileUrl(page), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helpType);
        KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).WriteInteger("HelpType", c.helpType);
        online_ = c.online;
        // Both records are emptied for each row, since the checks compare their whole content.
        opened_.clear();
        tested_.clear();
        EXPECT_TRUE(appshell::ShowHelp(viewer, "::/Convert.htm"));
        EXPECT_EQ(opened_, std::vector<std::string>{c.url});
        EXPECT_EQ(tested_.size(), c.tests);
    }
    viewer.SetHelpFile(Path("missing"));
    opened_.clear();
    EXPECT_FALSE(appshell::ShowHelp(viewer, ""));
    EXPECT_TRUE(opened_.empty());
}

TEST_F(HelpTest, KivHelpUsesTheTopicByHelpType) {
    const std::string folder = MakeDir("help");
    const std::string topic = MakeFile("help/About.htm");
    const std::string offline = MakeFile("help/NoConnection.htm");
    // Without a connection khtOnline goes to NoConnection.htm and not to the bare folder, unlike
    // ShowHelp with type 2.
    const struct {
        int helpType;
        bool online;
        std::string url;
    } cases[] = {
        {KivHelp::khtFile, true, FileUrl(folder)},
        {KivHelp::khtTopic, true, FileUrl(topic)},
        {KivHelp::khtOnline, true, FileUrl(topic)},
        {KivHelp::khtOnline, false, FileUrl(offline)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helpType);
        KivHelp::Initialize(folder, c.helpType);
        EXPECT_EQ(KivHelp::GetPath(), folder);
        online_ = c.online;
        opened_.clear();
        EXPECT_TRUE(KivHelp::Show("/About.htm"));
        EXPECT_EQ(opened_, std::vector<std::string>{c.url});
    }
    KivHelp::Initialize(Path("gone.chm"), KivHelp::khtTopic);
    opened_.clear();
    EXPECT_FALSE(KivHelp::Show("/About.htm"));
    EXPECT_TRUE(opened_.empty());
    // Path and type are set through static calls and not held by an object of this test, so they
    // are released explicitly.
    KivHelp::Deinitialize();
}

TEST_F(HelpTest, WithoutTheHelpFileTheGuideBesideItStandsIn) {
    const std::string chm = Path("bin/Paperwick.chm");
    MakeDir("bin");
    // Nothing to show: neither the file nor a guide with its start page.
    EXPECT_EQ(appshell::AvailableHelp(chm), "");
    EXPECT_EQ(appshell::AvailableHelp(""), "");
    // The empty folder is not enough: the guide counts only once index.htm is in it.
    const std::string guide = MakeDir("bin/PaperwickHelp");
    EXPECT_EQ(appshell::AvailableHelp(chm), "");
    const std::string start = MakeFile("bin/PaperwickHelp/index.htm");
    const std::string page = MakeFile("bin/PaperwickHelp/Print.htm");
    EXPECT_EQ(appshell::AvailableHelp(chm), guide);
    // The compiled help and web addresses win over the guide.
    EXPECT_EQ(appshell::AvailableHelp("https://help.example/x/"), "https://help.example/x/");
    MakeFile("bin/Paperwick.chm");
    EXPECT_EQ(appshell::AvailableHelp(chm), chm);
    // The compiled file is removed again so that the calls below have to fall back to the guide.
    std::filesystem::remove(chm);

    // With type 1 the topic is used, so Print.htm can be told apart from the start page.
    KivRegistry(HKEY_LOCAL_MACHINE, appshell::kAppKey).WriteInteger("HelpType", 1);
    CHelpViewer viewer;
    viewer.SetHelpFile(chm);
    EXPECT_TRUE(appshell::ShowHelp(viewer, ""));
    EXPECT_TRUE(appshell::ShowHelp(viewer, "::/Print.htm"));
    EXPECT_TRUE(appshell::ShowHelp(viewer, "::/NoSuchPage.htm")); // the start page instead
    EXPECT_EQ(opened_, (std::vector<std::string>{FileUrl(start), FileUrl(page), FileUrl(start)}));
}

// Every page of the shipped guide links only to pages that are there.
TEST_F(HelpTest, TheShippedGuidesLinksAllLeadToItsPages) {
    const std::filesystem::path guide =
        std::filesystem::path(FOLIOPORT_SOURCE_DIR) / "resources/program/help";
    // Stops here if the guide is not there, because directory_iterator would throw on a missing
    // folder.
    ASSERT_TRUE(std::filesystem::is_regular_file(guide / appshell::kHelpGuideStart));
    // Group 2 is the target. It may hold neither "#" nor ":", and the closing quote must follow at
    // once, so web addresses and links with a fragment do not match and are not checked.
    const std::regex link(R"re((href|src)="([^"#:]+)")re");
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(guide)) {
        if (entry.path().extension() != ".htm")
            continue;
        ++pages;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string html = text.str();
        EXPECT_NE(html.find("<h1>"), std::string::npos) << entry.path();
        for (std::sregex_iterator m(html.begin(), html.end(), link), end; m != end; ++m)
            EXPECT_TRUE(std::filesystem::is_regular_file(guide / (*m)[2].str()))
                << entry.path().filename() << " -> " << (*m)[2];
    }
    // Without this, a folder with no pages would pass, as the loop would have checked nothing.
    EXPECT_GT(pages, 0);
    // The tasks the guide covers, and the page the offline help shows.
    for (const char* page : {"Open.htm", "Formats.htm", "Options.htm", "Convert.htm", "Print.htm",
                             "Extract.htm", "Appearance.htm", "NoConnection.htm"})
        EXPECT_TRUE(std::filesystem::is_regular_file(guide / page)) << page;
}

} // namespace

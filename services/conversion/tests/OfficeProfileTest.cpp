/*
 * Checks how an office profile is seeded with a version, how that version is read from an
 * installation, how numbered profile slots are claimed, and what a seeded profile changes in a
 * real conversion. The first three tests work on files they write themselves into a Scratch
 * folder, while the last two start the installed engine and are skipped without it. The last test
 * also sets the cache folder in the environment, which the whole process shares, before its first
 * conversion and clears it at the end.
 */
#include "services/conversion/OfficeProfile.h"
#include "services/conversion/EngineProcess.h"
#include "services/conversion/OfficeRunner.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The process id in the folder's name keeps test processes that run at once apart, and clearing
// first removes what an earlier process with the same id left. The constructor may throw, but the
// destructor takes an error code, because an exception leaving a destructor would end the program.
struct Scratch {
    fs::path path;
    explicit Scratch(const std::string& name) {
        path = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened reads as an empty string, so missing settings show up as failed
// counts in the caller and not as an exception.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search moves on by one character after a match, so overlapping matches count as well: "aa"
// is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Ends at the closing value tag, which ties name, operation and value together and leaves open
// what follows. A record that still says 7.3 does not match.
const char kItem74[] = "<prop oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4</value>";

// The version lands once in whatever settings the profile had, which are kept.
TEST(OfficeProfile, SeedRecordsTheVersionOnceAndKeepsTheOtherSettings) {
    Scratch dir("office-profile-seed");
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "
                             "xmlns:oor=\"http://openoffice.org/2001/registry\">\n";
    const std::string other =
        "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" "
        "oor:op=\"fuse\"><value>true</value></prop></item>";
    const std::string older =
        "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
        "oor:op=\"fuse\"><value>7.3</value></prop></item>";
    // The two cases with keepsOther false are those where the other item was never in the file, so
    // the last check must not find it there.
    struct Case {
        const char* name;
        std::string before; // empty: no settings file
        bool keepsOther;
    } cases[] = {
        {"no settings yet", "", false},
        {"other settings", head + other + "\n</oor:items>\n", true},
        {"an older version", head + older + "\n" + other + "\n</oor:items>\n", true},
        {"unreadable settings", "\x01garbage", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty `before` not even the profile folder exists, so the seeding has to create
        // the folders on the way to the settings file too.
        const fs::path profile = dir.path / c.name;
        const fs::path file = profile / "user" / "registrymodifications.xcu";
        if (!c.before.empty()) {
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << c.before;
        }
        ASSERT_TRUE(conversion::SeedOfficeProfile(profile.string(), "7.4"));
        // The second call finds the record of the first. Were it simply appended again, the counts
        // below would be 2.
        ASSERT_TRUE(conversion::SeedOfficeProfile(profile.string(), "7.4"));
        const std::string after = Read(file);
        // Counts the bare property name, which an older record shares: had the 7.3 entry stayed
        // beside the new one, this would give 2 while the count of the full 7.4 item would still
        // be 1.
        EXPECT_EQ(Count(after, "ooSetupLastVersion"), 1u) << after;
        EXPECT_EQ(Count(after, kItem74), 1u) << after;
        // A single root element shows that the record went into the existing document and was not
        // added as a second document behind it.
        EXPECT_EQ(Count(after, "<oor:items"), 1u) << after;
        EXPECT_TRUE(after.find("</oor:items>") > after.find(kItem74)) << after;
        EXPECT_EQ(after.find(other) != std::string::npos, c.keepsOther) << after;
    }
}

// The version is read from the installation the launcher belongs to, past the schema's
// empty entry; an unknown installation gives none.
TEST(OfficeProfile, VersionComesFromTheLaunchersInstallation) {
    Scratch dir("office-profile-version");
    fs::create_directories(dir.path / "inst" / "program");
    fs::create_directories(dir.path / "inst" / "share" / "registry");
    fs::create_directories(dir.path / "bin");
    std::ofstream(dir.path / "inst" / "program" / "soffice") << "#!/bin/sh\n";
    // The launcher is a link in another folder, so the version has to be looked up from the link's
    // target: bin has no share/registry beside it, inst has.
    fs::create_symlink(dir.path / "inst" / "program" / "soffice", dir.path / "bin" / "soffice");
    const std::string launcher = (dir.path / "bin" / "soffice").string();
    // The registry file is not written yet, so the installation is found but its version is not.
    EXPECT_EQ(conversion::OfficeVersion(launcher), "");
    // Two entries come before the right one: the same property with an empty value, and one whose
    // longer name begins alike and holds 7.4.7.2. Taking the first match, or matching on the start
    // of the name, would give a wrong version. The temporary stream closes at the end of the
    // statement, so the file is complete when it is read.
    std::ofstream(dir.path / "inst" / "share" / "registry" / "main.xcd")
        << "<oor:data><prop oor:name=\"ooSetupVersion\" oor:type=\"xs:string\">\n<value/>\n"
           "</prop><prop oor:name=\"ooSetupVersionAboutBox\"><value>7.4.7.2</value></prop>"
           "<prop oor:name=\"ooSetupVersion\">\n  <value>7.4</value>\n</prop></oor:data>";
    EXPECT_EQ(conversion::OfficeVersion(launcher), "7.4");
    EXPECT_EQ(conversion::OfficeVersion((dir.path / "bin" / "missing").string()), "");
}

// Each claim takes a slot no other holder has; a closed lock frees its slot again.
TEST(OfficeProfile, SlotsAreHeldOneHolderAtATime) {
    Scratch dir("office-profile-slots");
    const std::string root = (dir.path / "profiles").string();
    int a = -1, b = -1, c = -1;
    // All claims come from this one process, so a held slot must be refused to a second descriptor
    // here as well as to another process.
    EXPECT_EQ(conversion::ClaimProfileSlot(root, 2, a), root + "/slot0");
    EXPECT_EQ(conversion::ClaimProfileSlot(root, 2, b), root + "/slot1");
    EXPECT_EQ(conversion::ClaimProfileSlot(root, 2, c), "") << "every slot held";
    // A refused claim leaves the caller's descriptor as it was, so there is nothing to close.
    EXPECT_EQ(c, -1);
    ::close(a);
    // Slot 1 is still held by b, so the freed slot 0 is the one that can be given out.
    EXPECT_EQ(conversion::ClaimProfileSlot(root, 2, c), root + "/slot0");
    // Compares all permission bits, so any access for group or others fails the check.
    EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
    // The locks are not handed to engines this process starts.
    EXPECT_NE(::fcntl(b, F_GETFD) & FD_CLOEXEC, 0);
    ::close(b);
    ::close(c);
}

// With its version recorded, a profile's engine starts without its graphics self-test (which
// leaves its log in the profile and costs about a second a start).
TEST(OfficeProfile, SeededProfileStartsWithoutTheSelfTest) {
    const std::string program = conversion::FindOfficeProgram();
    if (program.empty())
        GTEST_SKIP() << "soffice is not installed";
    const std::string version = conversion::OfficeVersion(program);
    ASSERT_FALSE(version.empty()) << "the installed engine's version is known";
    Scratch dir("office-profile-start");
    std::ofstream(dir.path / "a.txt") << "Small words\n";
    // The unseeded run is the control: it must leave the self-test's log, otherwise the log's
    // absence in the seeded run would prove nothing. Each run has a fresh profile, since the first
    // would leave its traces for the second.
    for (bool seeded : {false, true}) {
        SCOPED_TRACE(seeded ? "seeded" : "not seeded");
        const fs::path profile = dir.path / (seeded ? "seeded" : "plain");
        if (seeded) {
            ASSERT_TRUE(conversion::SeedOfficeProfile(profile.string(), version));
        }
        conversion::EngineCall call;
        call.program = program;
        // The engine takes its profile folder as a file URL, so the path is fully encoded and
        // characters such as spaces survive.
        call.args = {"--headless",
                     "--norestore",
                     "-env:UserInstallation=" +
                         QUrl::fromLocalFile(QString::fromStdString(profile.string()))
                             .toString(QUrl::FullyEncoded)
                             .toStdString(),
                     "--convert-to",
                     "pdf",
                     "--outdir",
                     (profile / "out").string(),
                     (dir.path / "a.txt").string()};
        call.env = {{"HOME", profile.string()}};
        call.timeLimit = std::chrono::minutes(2);
        ASSERT_EQ(conversion::RunEngine(call).status, conversion::EngineStatus::Ok);
        EXPECT_TRUE(fs::exists(profile / "out" / "a.pdf"));
        EXPECT_EQ(fs::exists(profile / "user" / "GraphicsRenderTests.log"), !seeded);
    }
}

// The engine's profile is kept in the user's cache folder with its version recorded, and
// the process names it through its own folder (so a process's instances can be told apart).
// Needs this test's own process: the profiles are bound on their first use.
TEST(OfficeProfile, ConversionKeepsItsProfileInTheCacheFolder) {
    if (conversion::FindOfficeProgram().empty())
        GTEST_SKIP() << "soffice is not installed";
    Scratch dir("office-profile-kept");
    ::setenv("XDG_CACHE_HOME", (dir.path / "cache").c_str(), 1);
    std::ofstream(dir.path / "a.txt") << "Small words\n";
    std::string output;
    ASSERT_EQ(conversion::RunOffice((dir.path / "a.txt").string(), "pdf:writer_pdf_Export", "",
                                    (dir.path / "out").string(), std::chrono::minutes(2), nullptr,
                                    output),
              conversion::EngineStatus::Ok);
    EXPECT_TRUE(fs::exists(output));
    const fs::path kept = dir.path / "cache" / "Folioport" / "office-profiles";
    int links = 0;
    // The process's own folder can hold other entries besides the links to kept profiles, so
    // anything that is not a link is passed over.
    for (const auto& e : fs::directory_iterator(conversion::OfficeProfileRoot())) {
        if (!e.is_symlink())
            continue;
        ++links;
        EXPECT_EQ(fs::read_symlink(e.path()).parent_path(), kept);
    }
    EXPECT_EQ(links, 1) << "one slot used";
    const std::string settings = Read(kept / "slot0" / "user" / "registrymodifications.xcu");
    EXPECT_NE(settings.find("<value>" + conversion::OfficeVersion(conversion::FindOfficeProgram()) +
                            "</value>"),
              std::string::npos);
    // With a count of 1 only slot 0 can be tried, and the conversion above still holds it, so an
    // empty answer shows that the lock outlasts the call.
    int lock = -1;
    EXPECT_EQ(conversion::ClaimProfileSlot(kept.string(), 1, lock), "") << "held while we live";
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace

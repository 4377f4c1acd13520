// The shell change notifier on real folders: registrations, reports on the main thread.
#include "components/effects/KivShellChangeNotify.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// The tests run the notifier against a temporary folder that is made for each test and removed
// afterwards. They register files with AddFile, alter them on disk and pump messages until the
// handlers have filled dirs_ and files_. PumpUntil with a real condition waits for an expected
// report; with a condition that is never true it lets a fixed time pass, so that a surplus report
// would show up.
class ShellChangeNotify : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivnotify-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        notify_ = std::make_unique<TKivShellChangeNotify>(nullptr);
        notify_->OnDirChange = [this](TObject*, const std::string& dir) { dirs_.push_back(dir); };
        notify_->OnFileChange = [this](TObject*, const std::string& dir, const std::string& file,
                                       long refs) {
            files_.push_back(file);
            // Only the count of the latest report is kept.
            lastRefs_ = refs;
            EXPECT_EQ(dir, ExtractFilePath(file));
        };
    }
    void TearDown() override {
        // The notifier goes first, so removing the folder cannot call handlers that use this
        // fixture.
        notify_.reset();
        fs::remove_all(root_);
    }

    std::string Folder(const std::string& name) {
        // An existing folder is no error here, so a test may ask for the same name twice.
        fs::create_directories(root_ / name);
        return (root_ / name).string();
    }
    static std::string Write(const std::string& path, const std::string& text = "x") {
        // The temporary stream is closed at the end of this statement, so the text is written
        // before the path is returned.
        std::ofstream(path) << text;
        return path;
    }
    // Sets the file's time a second later than before, so every file system sees a change.
    static void Bump(const std::string& path) {
        struct stat st {};
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The access time stays as it was; only the modification time moves.
        utimbuf t{st.st_atime, st.st_mtime + 1};
        ASSERT_EQ(::utime(path.c_str(), &t), 0);
    }

    fs::path root_;
    std::unique_ptr<TKivShellChangeNotify> notify_;
    std::vector<std::string> dirs_, files_;
    long lastRefs_ = 0;
};

TEST_F(ShellChangeNotify, CountsRegistrationsPerFileAndFolder) {
    const std::string dir = Folder("a");
    const std::string file = Write(dir + "/one.txt");

    ASSERT_TRUE(notify_->AddFile(file));
    ASSERT_TRUE(notify_->AddFile(file));
    // Two registrations of one file share a single folder element and a single file element; only
    // the counts grow.
    ASSERT_EQ(notify_->GetDirElementsCount(), 1);
    TKivDirElement* element = notify_->GetDirElement(0);
    EXPECT_EQ(element->DirName, dir + "/");
    EXPECT_EQ(element->RefCount, 2);
    ASSERT_EQ(element->GetFileElementsCount(), 1);
    EXPECT_EQ(element->GetFileElement(0)->RefCount, 2);
    EXPECT_NE(element->GetFileElement(0)->FileTime, 0);

    // The first release takes the counts from 2 to 1 and keeps the folder; the second reaches 0
    // and removes its element.
    EXPECT_TRUE(notify_->ReleaseFile(file));
    EXPECT_EQ(notify_->GetDirElementsCount(), 1);
    EXPECT_TRUE(notify_->ReleaseFile(file));
    EXPECT_EQ(notify_->GetDirElementsCount(), 0);

    // Never added, unwatched folder, missing folder.
    EXPECT_FALSE(notify_->ReleaseFile(file));
    ASSERT_TRUE(notify_->AddFile(file));
    EXPECT_FALSE(notify_->ReleaseFile(dir + "/other.txt"));
    EXPECT_FALSE(notify_->ReleaseFile(Folder("b") + "/one.txt"));
    EXPECT_FALSE(notify_->AddFile((root_ / "missing" / "x.txt").string()));
    // None of the three failed calls added or removed an element, so the one from the last
    // successful AddFile is still there.
    EXPECT_EQ(notify_->GetDirElementsCount(), 1);
}

TEST_F(ShellChangeNotify, LetterCaseNamesAnotherFile) {
    const std::string dir = Folder("c");
    ASSERT_TRUE(notify_->AddFile(Write(dir + "/Name.txt")));
    ASSERT_TRUE(notify_->AddFile(Write(dir + "/name.txt")));
    EXPECT_EQ(notify_->GetDirElement(0)->GetFileElementsCount(), 2);
    // A third spelling matches neither of the two registered names.
    EXPECT_FALSE(notify_->ReleaseFile(dir + "/NAME.txt"));
}

TEST_F(ShellChangeNotify, ReportsAChangedFileOnceAndATouchOnlyAsAFolderChange) {
    const std::string dir = Folder("d");
    const std::string changed = Write(dir + "/changed.txt");
    const std::string still = Write(dir + "/still.txt");
    ASSERT_TRUE(notify_->AddFile(changed));
    ASSERT_TRUE(notify_->AddFile(still));
    // The second registration gives this file a count of 2, so the count of 1 checked below can
    // only belong to the changed file.
    ASSERT_TRUE(notify_->AddFile(still));

    Bump(changed);
    ASSERT_TRUE(PumpUntil([&] { return !files_.empty(); }));
    // The first wait ends at the first report; these 200 ms give a repeated one time to arrive.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(files_, std::vector<std::string>{changed});
    EXPECT_EQ(lastRefs_, 1);
    EXPECT_FALSE(dirs_.empty());
    // Only the first folder report is checked, since one change may signal the folder more than
    // once.
    EXPECT_EQ(dirs_.front(), dir + "/");

    // Same time written again: the folder signals, no file is reported.
    files_.clear();
    dirs_.clear();
    struct stat st {};
    ASSERT_EQ(::stat(still.c_str(), &st), 0);
    // The times are written back with their nanoseconds. A call that takes whole seconds would cut
    // them and so change the file's time.
    const timespec same[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, still.c_str(), same, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return !dirs_.empty(); }));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(files_.empty());
}

TEST_F(ShellChangeNotify, RemovingTheFirstOfThreeFoldersKeepsTheOthersUnderTheirNames) {
    std::vector<std::string> paths;
    for (const char* name : {"e0", "e1", "e2"}) {
        paths.push_back(Write(Folder(name) + "/f.txt"));
        ASSERT_TRUE(notify_->AddFile(paths.back()));
    }
    // Removing the first folder moves e1 and e2 down to indexes 0 and 1, so a report tied to the
    // old position would name the wrong folder.
    ASSERT_TRUE(notify_->ReleaseFile(paths[0]));
    ASSERT_EQ(notify_->GetDirElementsCount(), 2);

    Bump(paths[2]);
    // Waiting between the two changes fixes the order of the reports that is compared below.
    ASSERT_TRUE(PumpUntil([&] { return !files_.empty(); }));
    Bump(paths[1]);
    ASSERT_TRUE(PumpUntil([&] { return files_.size() >= 2; }));
    EXPECT_EQ(files_, (std::vector<std::string>{paths[2], paths[1]}));
}

TEST_F(ShellChangeNotify, TwoSpellingsOfOneFolderAreBothReported) {
    const std::string dir = Folder("x");
    const std::string plain = Write(dir + "/f.txt");
    // The path leads to the same folder on disk but is a different string, and folders are told
    // apart by their string.
    const std::string other = Write(dir + "/../x/g.txt");
    ASSERT_TRUE(notify_->AddFile(plain));
    ASSERT_TRUE(notify_->AddFile(other));
    ASSERT_EQ(notify_->GetDirElementsCount(), 2); // one watch serves both

    Bump(other);
    ASSERT_TRUE(PumpUntil([&] { return !files_.empty(); }));
    PumpUntil([] { return false; }, 200);
    // The file is reported only under the spelling it was registered with, while the folder change
    // below appears under both.
    EXPECT_EQ(files_, std::vector<std::string>{other});
    EXPECT_NE(std::find(dirs_.begin(), dirs_.end(), dir + "/"), dirs_.end());
    EXPECT_NE(std::find(dirs_.begin(), dirs_.end(), dir + "/../x/"), dirs_.end());
}

TEST_F(ShellChangeNotify, AFolderThatGoesAwayStaysRegisteredAndQuiet) {
    const std::string gone = Folder("gone");
    const std::string kept = Folder("kept");
    const std::string goneFile = Write(gone + "/g.txt");
    const std::string keptFile = Write(kept + "/k.txt");
    ASSERT_TRUE(notify_->AddFile(goneFile));
    ASSERT_TRUE(notify_->AddFile(keptFile));

    fs::remove_all(gone);
    PumpUntil([] { return false; }, 300);
    // Whatever the removal itself reported is dropped; the test leaves open whether it reports
    // anything.
    files_.clear();
    Bump(keptFile);
    ASSERT_TRUE(PumpUntil([&] { return !files_.empty(); }));
    EXPECT_EQ(files_, std::vector<std::string>{keptFile});
    // A registration can be released although its file and folder no longer exist.
    EXPECT_TRUE(notify_->ReleaseFile(goneFile));
    EXPECT_EQ(notify_->GetDirElementsCount(), 1);
}

TEST_F(ShellChangeNotify, AHandlerMayReleaseFilesAndTheComponentMayGoWhileChangesArrive) {
    const std::string dir = Folder("h");
    const std::string a = Write(dir + "/a.txt");
    const std::string b = Write(dir + "/b.txt");
    ASSERT_TRUE(notify_->AddFile(a));
    ASSERT_TRUE(notify_->AddFile(b));
    // The handler replaces the fixture's and drops both registrations while a report is being
    // delivered. It refers to local strings, so the notifier is destroyed at the end of the test,
    // before they go.
    notify_->OnFileChange = [&](TObject*, const std::string&, const std::string& file, long) {
        files_.push_back(file);
        notify_->ReleaseFile(a);
        notify_->ReleaseFile(b);
    };
    Bump(a);
    Bump(b);
    ASSERT_TRUE(PumpUntil([&] { return !files_.empty(); }));
    // One report is enough to get here, because the handler releases both files at once.
    EXPECT_EQ(notify_->GetDirElementsCount(), 0);

    // Changes keep coming while the component is destroyed: no hang, no report after.
    ASSERT_TRUE(notify_->AddFile(a));
    // Nothing is pumped between these writes and the reset, so changes may still be waiting when
    // the component goes.
    for (int i = 0; i < 20; ++i)
        Write(a, std::to_string(i));
    notify_.reset();
}

} // namespace

/*
 * Runs a UcpFileController against a real temporary folder and checks what its two callbacks
 * deliver. The fixture gathers listed entries in added_ and reported changes in changes_, and both
 * depend on the test pumping the message loop, so waits go through PumpUntil or PumpFor. Tests
 * that expect change reports call Watch() first and touch the folder afterwards, because entries
 * present before the listing belong in added_ instead. The later tests cover shutdown: stopping
 * the watcher, or destroying the controller, while a change is still on its way.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "components/KivShellFolder.h"
#include "itemview/UcpFileController.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace fs = std::filesystem;

namespace {

struct Change {
    DWORD action;
    std::string path;
    bool operator==(const Change& o) const { return action == o.action && path == o.path; }
};

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Change; otherwise a failed comparison prints raw bytes.
void PrintTo(const Change& c, std::ostream* os) {
    *os << c.action << ":" << c.path;
}

void WriteFile(const fs::path& p, const std::string& data) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Empty data creates the file without writing a byte.
    std::ofstream(p, std::ios::binary) << data;
}

class UcpDirWatcher : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ucpwatchXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = fs::path(tmpl);
        ctl_ = std::make_unique<UcpFileController>();
        // The handler owns the pidl it receives: it takes the path first, then frees it.
        ctl_->OnAddFile = [this](UcpFileController*, ITEMIDLIST* pidl) {
            added_.insert(KIVUTILS::PIDLToPath(pidl));
            KIVUTILS::DisposePIDL(pidl);
        };
        ctl_->OnFileChange = [this](TObject*, DWORD action, const std::string& path) {
            // Changes must be handed over on the main thread, which is also why changes_ needs no
            // lock.
            EXPECT_EQ(GetCurrentThreadId(), MainThreadID());
            changes_.push_back({action, path});
        };
    }
    void TearDown() override {
        // The controller goes before the folder, so the clean-up is not reported as changes. Some
        // tests have already reset it, and a second reset does nothing.
        ctl_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Watch() {
        ITEMIDLIST* pidl = ctl_->GetPidlByName(dir_.string());
        ASSERT_NE(pidl, nullptr);
        ctl_->CheckDirectory(pidl);
        KIVUTILS::DisposePIDL(pidl);
        ASSERT_TRUE(Listed());
        PumpFor(50); // the thread sets up its watch
    }
    // The entries come in while the loop runs; the watch starts after the last.
    bool Listed() {
        return PumpUntil([&] { return !ctl_->Listing(); }, 10000);
    }
    // Returns once at least n changes are in, so more may follow. Tests that need an exact list
    // pump a little longer and compare the whole vector.
    bool WaitChanges(size_t n) {
        return PumpUntil([&] { return changes_.size() >= n; }, 5000);
    }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
    std::unique_ptr<UcpFileController> ctl_;
    std::set<std::string> added_;
    std::vector<Change> changes_;
};

} // namespace

TEST_F(UcpDirWatcher, ListsTheFolderAndWatchesIt) {
    WriteFile(dir_ / "a.txt", "a");
    fs::create_directory(dir_ / "sub");
    Watch();
    EXPECT_EQ(added_, (std::set<std::string>{P("a.txt"), P("sub")}));
    EXPECT_EQ(ctl_->Watcher()->DirectoryPath(), dir_.string());
    EXPECT_NE(ctl_->CurrentFolder(), nullptr);
}

TEST_F(UcpDirWatcher, ReportsCreateRenameDeleteInOrderOnTheUiThread) {
    Watch();
    WriteFile(dir_ / "new.txt", "");
    ASSERT_TRUE(WaitChanges(1));
    EXPECT_EQ(changes_[0], (Change{FILE_ACTION_ADDED, P("new.txt")}));

    // Clearing between steps lets each step index its own reports from 0. A rename counts as two,
    // the old name first.
    changes_.clear();
    fs::rename(dir_ / "new.txt", dir_ / "renamed.txt");
    ASSERT_TRUE(WaitChanges(2));
    EXPECT_EQ(changes_[0], (Change{FILE_ACTION_RENAMED_OLD_NAME, P("new.txt")}));
    EXPECT_EQ(changes_[1], (Change{FILE_ACTION_RENAMED_NEW_NAME, P("renamed.txt")}));

    changes_.clear();
    fs::remove(dir_ / "renamed.txt");
    ASSERT_TRUE(WaitChanges(1));
    EXPECT_EQ(changes_[0], (Change{FILE_ACTION_REMOVED, P("renamed.txt")}));
}

TEST_F(UcpDirWatcher, IgnoresAttributeChangesAndSubfolders) {
    // Both entries exist before Watch(), so creating them is part of the listing and not a change.
    WriteFile(dir_ / "f.txt", "x");
    fs::create_directory(dir_ / "sub");
    Watch();
    chmod((dir_ / "f.txt").c_str(), 0600);
    fs::last_write_time(dir_ / "f.txt", fs::file_time_type::clock::now());
    WriteFile(dir_ / "sub" / "inner.txt", "x");
    // A marker change: everything before it has been read by then.
    WriteFile(dir_ / "marker", "");
    ASSERT_TRUE(WaitChanges(1));
    PumpFor(50);
    EXPECT_EQ(changes_, (std::vector<Change>{{FILE_ACTION_ADDED, P("marker")}}));

    // A new size is reported.
    changes_.clear();
    // The file grows from 1 byte to 7, unlike the mode and time changes above, which leave its
    // size alone.
    std::ofstream(dir_ / "f.txt", std::ios::app) << "longer";
    ASSERT_TRUE(WaitChanges(1));
    PumpFor(50);
    EXPECT_EQ(changes_, (std::vector<Change>{{FILE_ACTION_MODIFIED, P("f.txt")}}));
}

TEST_F(UcpDirWatcher, WaitsForTheUiThreadBetweenChanges) {
    Watch();
    WriteFile(dir_ / "one", "");
    WriteFile(dir_ / "two", "");
    // Without pumping, nothing arrives and the second change waits behind the first.
    Sleep(100);
    EXPECT_TRUE(changes_.empty());
    ASSERT_TRUE(WaitChanges(2));
    EXPECT_EQ(changes_[0].path, P("one"));
    EXPECT_EQ(changes_[1].path, P("two"));
}

TEST_F(UcpDirWatcher, DesktopIsListedWithTheDesktopFolder) {
    ITEMIDLIST* desktop = ctl_->SpecialFolder(2);
    ASSERT_NE(desktop, nullptr);
    ctl_->CheckDirectory(desktop);
    ASSERT_TRUE(Listed());
    // Compares pointers: the current folder has to be the desktop folder object itself, not an
    // equal one.
    EXPECT_EQ(ctl_->CurrentFolder(), ctl_->DesktopFolder());
    EXPECT_EQ(ctl_->Watcher()->DirectoryPath(), "/");
    EXPECT_FALSE(added_.empty());
}

TEST_F(UcpDirWatcher, StoppingEndsTheThreadEvenWhileAChangeWaits) {
    Watch();
    // This raw pointer is used only up to ctl_.reset() below.
    UcpThreadFilesUpdating* w = ctl_->Watcher();
    EXPECT_FALSE(w->Suspended());
    WriteFile(dir_ / "pending", "");
    Sleep(100); // the watcher now waits for a UI thread that does not pump
    w->Stop();
    ASSERT_TRUE(PumpUntil([&] { return w->Finished(); }, 3000));
    EXPECT_EQ(w->DirectoryPath(), "");
    ctl_.reset(); // the change left in the queue is dropped with the window
    // Pumping after the reset gives a leftover message the chance to arrive, so a late delivery
    // would show here.
    PumpFor(30);
}

TEST_F(UcpDirWatcher, UnopenableFolderIsNotWatched) {
    ctl_->Watcher()->SetPidl(nullptr);
    EXPECT_EQ(ctl_->Watcher()->DirectoryPath(), "");
    ITEMIDLIST* missing = KIVUTILS::PathToPIDL((dir_ / "gone").string());
    ctl_->CheckDirectory(missing);
    KIVUTILS::DisposePIDL(missing);
    EXPECT_TRUE(added_.empty());
    EXPECT_TRUE(PumpUntil([&] { return ctl_->Watcher()->DirectoryPath().empty(); }, 2000));
}

TEST_F(UcpDirWatcher, HandlerMayDestroyTheController) {
    Watch();
    bool called = false;
    ctl_->OnFileChange = [this, &called](TObject*, DWORD, const std::string&) {
        // Set before the reset, because destroying the controller may also destroy this closure
        // and its captures.
        called = true;
        ctl_.reset();
    };
    WriteFile(dir_ / "x", "");
    // A second change gives the watcher more to report while the first handler is tearing the
    // controller down.
    WriteFile(dir_ / "y", "");
    ASSERT_TRUE(PumpUntil([&] { return called; }));
    EXPECT_EQ(ctl_, nullptr);
    PumpFor(30);
}

/*
 * Checks the file, folder, drive, dialog, shutdown and item list helpers against a real file
 * system and against replaceable hooks. For the folder tests a fixture builds a small tree in a
 * fresh temporary folder and removes it afterwards, so exact sizes and counts can be asserted and
 * no test sees another's files. The remaining tests use folders found on the machine, such as /
 * and /tmp, or work on values alone. Where a helper would open a dialog or shut the machine down,
 * the test first installs its own function and clears it at the end, because those hooks outlive a
 * single test.
 */
#include "components/KivShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace KIVUTILS;

namespace {

// Each test gets its own root under /tmp. P turns a path relative to that root into a full one,
// and Dir and File go through P, so none of them can be used before SetUp has stored root_.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/kivshellXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // root/src/{a.txt(10), b.bin(20), sub/c.txt(30), .hidden/d.txt(40), .dotfile(5)}
        // root/outside/secret.txt(100), and src/link -> ../outside (a folder link).
        Dir("src");
        // mkdir creates one level only, so a parent has to be made before its children.
        Dir("src/sub");
        Dir("src/.hidden");
        Dir("outside");
        File("src/a.txt", 10);
        File("src/b.bin", 20);
        File("src/sub/c.txt", 30);
        File("src/.hidden/d.txt", 40);
        File("src/.dotfile", 5);
        File("outside/secret.txt", 100);
        // A relative link target is resolved from the folder holding the link. From src,
        // ../outside therefore leads to root/outside, whatever name the root was given.
        ASSERT_EQ(symlink("../outside", (root_ + "/src/link").c_str()), 0);
    }
    void TearDown() override {
        // The quotes keep the path one shell word. rm removes a link itself and does not descend
        // through it.
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // A failed ASSERT returns from this helper only. The test is marked as failed, but the caller
    // goes on with its next line.
    void Dir(const std::string& rel) { ASSERT_EQ(mkdir(P(rel).c_str(), 0755), 0); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // full size is on disk when the caller goes on. An existing file of that name is replaced.
    void File(const std::string& rel, size_t size) {
        std::ofstream(P(rel)) << std::string(size, 'x');
    }
    std::string P(const std::string& rel) const { return root_ + "/" + rel; }
    std::string root_;
};

// Total and done of each progress call, in call order. It is a global that keeps its contents
// between tests, so a test has to clear it before the copy it wants to watch.
std::vector<std::pair<LONGLONG, LONGLONG>> g_progress;
DWORD RecordProgress(LONGLONG total, LONGLONG done, LONGLONG, LONGLONG, DWORD, DWORD, HANDLE,
                     HANDLE, LPVOID) {
    g_progress.emplace_back(total, done);
    return PROGRESS_CONTINUE;
}

} // namespace

// The result is 0 for nothing found, 1 for a file and 2 for a folder. Slashes at the end make no
// difference, even doubled. The last part may be a pattern: *.txt finds a.txt and gives 1, while
// *.none finds nothing and gives 0.
TEST_F(FolderFixture, FileExistsKinds) {
    struct Case {
        std::string path;
        int expected;
    } cases[] = {
        {P("src/a.txt"), 1}, {P("src"), 2},        {P("src/"), 2}, {P("missing"), 0},
        {P("src/*.txt"), 1}, {P("src/*.none"), 0}, {"", 0},        {P("src/sub//"), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(c.path), c.expected) << c.path;
    EXPECT_TRUE(DirectoryExists(P("src")));
    EXPECT_FALSE(DirectoryExists(P("src/a.txt")));
    EXPECT_EQ(FileSize(P("src/b.bin")), 20);
    // A missing file has size 0, so the size alone cannot tell a missing file from an empty one.
    EXPECT_EQ(FileSize(P("missing")), 0);
}

TEST_F(FolderFixture, SizesAndCountsSkipDotFoldersAndLinks) {
    // a + b + .dotfile + sub/c; .hidden skipped, the folder link never followed.
    EXPECT_EQ(DirectorySize(P("src")), 10 + 20 + 5 + 30);
    // The link counts as one entry here although it leads to a folder, while the real folders sub
    // and .hidden are not counted.
    EXPECT_EQ(FileCount(P("src"), false), 4); // a, b, .dotfile, link
    // Recursion adds only sub/c.txt, 4 + 1 = 5. Neither .hidden/d.txt nor the file behind the link
    // is reached.
    EXPECT_EQ(FileCount(P("src"), true), 5);
}

// A folder that does not exist counts as empty. A single dot file is enough to make a folder not
// empty, so a caller cannot take "empty" to mean "nothing visible".
TEST_F(FolderFixture, EmptyDirectoryCheck) {
    Dir("empty");
    Dir("dotonly");
    File("dotonly/.x", 1);
    EXPECT_TRUE(IsDirectoryEmpty(P("empty")));
    EXPECT_TRUE(IsDirectoryEmpty(P("empty/")));
    EXPECT_TRUE(IsDirectoryEmpty(P("missing")));
    EXPECT_FALSE(IsDirectoryEmpty(P("dotonly")));
    EXPECT_FALSE(IsDirectoryEmpty(P("src")));
}

TEST_F(FolderFixture, CopyTreeKeepsLinksAndReportsWholeTree) {
    g_progress.clear();
    // Neither dst nor dst/deep exists yet, so the copy has to create the missing parent as well.
    ASSERT_TRUE(CopyDirectory(P("src"), P("dst/deep"), RecordProgress, nullptr, 0, 0));
    EXPECT_EQ(FileSize(P("dst/deep/a.txt")), 10);
    EXPECT_EQ(FileSize(P("dst/deep/sub/c.txt")), 30);
    EXPECT_EQ(FileExists(P("dst/deep/.hidden")), 0);
    // The link is copied as a link, not followed out of the tree.
    struct stat st;
    // lstat looks at the link itself. stat would follow it, and from dst/deep the target
    // ../outside means dst/outside, which does not exist.
    ASSERT_EQ(lstat(P("dst/deep/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // readlink adds no terminating zero. The zeroed array and the one byte held back from the size
    // make the result a valid string.
    char target[64] = {};
    ASSERT_GT(readlink(P("dst/deep/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../outside");
    ASSERT_FALSE(g_progress.empty());
    LONGLONG last = 0;
    // The total is 65 (10 + 20 + 5 + 30) from the first call on, so the tree has to be measured
    // before copying starts. The done value runs on from file to file and must not fall back to 0
    // when the next file begins.
    for (auto [total, done] : g_progress) {
        EXPECT_EQ(total, 65);
        EXPECT_GE(done, last);
        last = done;
    }
    EXPECT_EQ(last, 65);
}

TEST_F(FolderFixture, CopyEdgeCases) {
    // A folder without files must still appear at the target, although there is nothing to copy
    // into it.
    Dir("emptysrc");
    EXPECT_TRUE(CopyDirectory(P("emptysrc"), P("emptydst"), nullptr, nullptr, 0, 0));
    EXPECT_EQ(FileExists(P("emptydst")), 2);
    // Into itself: refused instead of growing without end.
    EXPECT_FALSE(CopyDirectory(P("src"), P("src/sub/again"), nullptr, nullptr, 0, 0));
    EXPECT_EQ(FileExists(P("src/sub/again")), 0);
    // A cancel flag that is set stops the copy, leaving no half file.
    int cancel = 1;
    // The flag is passed by address, and here it is already set before the copy begins.
    EXPECT_FALSE(CopyFileA(P("src/a.txt"), P("cancelled.txt"), nullptr, &cancel, 0));
    EXPECT_EQ(FileExists(P("cancelled.txt")), 0);
    // With COPY_FILE_FAIL_IF_EXISTS the existing b.bin keeps its 20 bytes. Without the flag the
    // same copy replaces it, and the size of 10 shows that no tail of the longer old file is left.
    EXPECT_FALSE(
        CopyFileA(P("src/a.txt"), P("src/b.bin"), nullptr, nullptr, COPY_FILE_FAIL_IF_EXISTS));
    EXPECT_EQ(FileSize(P("src/b.bin")), 20);
    EXPECT_TRUE(CopyFileA(P("src/a.txt"), P("src/b.bin"), nullptr, nullptr, 0));
    EXPECT_EQ(FileSize(P("src/b.bin")), 10);
}

TEST_F(FolderFixture, CopyOntoItselfIsRefusedAndKeepsTheFile) {
    // A hard link is a second name for the same file. Comparing the path texts as given would
    // catch only the first of the three targets below, and opening one of the others for writing
    // with truncation would empty the source before it was read.
    ASSERT_EQ(link(P("src/a.txt").c_str(), P("hard.txt").c_str()), 0);
    for (const std::string& to : {P("src/a.txt"), P("src/../src/a.txt"), P("hard.txt")}) {
        SCOPED_TRACE(to);
        EXPECT_FALSE(CopyFileA(P("src/a.txt"), to, nullptr, nullptr, 0));
        EXPECT_EQ(FileSize(P("src/a.txt")), 10);
        EXPECT_EQ(FileExists(to), 1);
    }
}

TEST_F(FolderFixture, LongPathsWork) {
    std::string rel = "long";
    Dir(rel);
    // Each round adds a slash and 40 equal letters, from a to l. The relative path grows to 4 + 12
    // * 41 = 496 characters, and with the root it passes 500, far beyond the 260 of the Windows
    // MAX_PATH.
    for (int i = 0; i < 12; ++i) {
        rel += "/" + std::string(40, 'a' + i);
        Dir(rel);
    }
    File(rel + "/f.txt", 7);
    ASSERT_GT(P(rel).size(), 500u);
    EXPECT_EQ(FileExists(P(rel + "/f.txt")), 1);
    EXPECT_EQ(DirectorySize(P("long")), 7);
    EXPECT_TRUE(CopyDirectory(P("long"), P("long2"), nullptr, nullptr, 0, 0));
    EXPECT_EQ(DirectorySize(P("long2")), 7);
    EXPECT_TRUE(DeleteDirectory(P("long2"), false));
    EXPECT_EQ(FileExists(P("long2")), 0);
}

TEST_F(FolderFixture, DeleteTree) {
    // Deleting a folder that is not there counts as success. The second argument tells whether the
    // folder itself is kept: false removes it, true only empties it.
    EXPECT_TRUE(DeleteDirectory(P("missing"), false));
    // The link goes, what it points at stays; the dot folder stays, so the folder does too.
    EXPECT_FALSE(DeleteDirectory(P("src"), false));
    EXPECT_EQ(FileSize(P("outside/secret.txt")), 100);
    EXPECT_EQ(FileExists(P("src/link")), 0);
    EXPECT_EQ(FileExists(P("src/.hidden/d.txt")), 1);
    EXPECT_EQ(FileExists(P("src/a.txt")), 0);
    // A link given as the tree: the link goes, its target stays whole.
    ASSERT_EQ(symlink(P("outside").c_str(), P("tree-link").c_str()), 0);
    // Emptying a folder while keeping it is refused for a link, since the files to delete would be
    // those of the target.
    EXPECT_FALSE(DeleteDirectory(P("tree-link"), true));
    // With a slash at the end the system would resolve the link to its target. The delete must
    // still take away the link and leave the target alone.
    EXPECT_TRUE(DeleteDirectory(P("tree-link/"), false));
    EXPECT_EQ(FileExists(P("tree-link")), 0);
    EXPECT_EQ(FileSize(P("outside/secret.txt")), 100);
    EXPECT_TRUE(DeleteDirectory(P("outside"), true));
    EXPECT_EQ(FileExists(P("outside")), 2);
    EXPECT_TRUE(IsDirectoryEmpty(P("outside")));
}

TEST_F(FolderFixture, GenerateFileNames) {
    EXPECT_EQ(GenerateFileName(root_, "page", ".png"), P("page_001.png"));
    File("page_001.png", 1);
    // The root ends in a slash this time, and the result must not contain a doubled one. As
    // page_001.png exists by now, the next number is taken.
    EXPECT_EQ(GenerateFileName(root_ + "/", "page", ".png"), P("page_002.png"));
    // Together with page_001.png this takes all numbers from 1 to 99.
    for (int n = 2; n <= 99; ++n) {
        char name[32];
        snprintf(name, sizeof name, "page_%03d.png", n);
        File(name, 1);
    }
    // With 99 names taken the search gives up and returns an empty text instead of trying 100, so
    // a caller has to check for it.
    EXPECT_EQ(GenerateFileName(root_, "page", ".png"), "");
    // The dot belongs to the base name and is not taken for the start of an extension. The count
    // is kept per base name, so it starts at 001 again.
    EXPECT_EQ(GenerateFileName(root_, "my.page", ".png"), P("my.page_001.png"));
}

TEST_F(FolderFixture, TempPaths) {
    // The variable belongs to the whole process, so it is removed at the end. Otherwise later
    // tests would be sent to a folder that TearDown has deleted.
    setenv("TMPDIR", root_.c_str(), 1);
    std::string path;
    ASSERT_TRUE(GetTempPathA(path));
    EXPECT_EQ(path, root_ + "/");
    std::string file;
    ASSERT_TRUE(GetTempFileNameA(file));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(file.rfind(root_ + "/Kiv", 0), 0u);
    // The call creates the file as well as choosing its name, so the caller has to delete it.
    EXPECT_EQ(FileExists(file), 1);
    setenv("TMPDIR", P("missing").c_str(), 1);
    std::string untouched = "keep";
    EXPECT_FALSE(GetTempPathA(untouched));
    // On failure the output argument keeps its old value.
    EXPECT_EQ(untouched, "keep");
    unsetenv("TMPDIR");
}

TEST(KivShell, DiskFree) {
    // An empty path gives 0 and a missing folder gives -1, so a caller has to treat any result
    // below 1 as no usable space.
    EXPECT_EQ(DiskFree(""), 0);
    EXPECT_EQ(DiskFree("/no/such/folder"), -1);
    EXPECT_GT(DiskFree("/tmp"), 0);
    int64_t free = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("/tmp", free));
    EXPECT_GT(free, 0);
}

TEST(KivShell, NamesAndSizes) {
    for (const char* bad : {"a\\b", "a/b", "c:", "*", "?", "\"q\"", "<", ">", "a|b"})
        EXPECT_FALSE(CheckFileName(bad)) << bad;
    // Only forbidden characters are looked for, so an empty name passes and has to be caught
    // elsewhere.
    EXPECT_TRUE(CheckFileName(""));
    EXPECT_TRUE(CheckFileName("report 2024.docx"));
    // Kilobytes are cut to whole numbers: 1048575 / 1024 is 1023.99 and gives 1023 kb. Megabytes
    // and gigabytes carry two decimals, as in 1101005 / 1048576 = 1.05. A negative size stays in
    // bytes.
    struct Case {
        int64_t size;
        const char* text;
    } sizes[] = {{1023, "1023 bytes"},      {1024, "1 kb"},
                 {1048575, "1023 kb"},      {1101005, "1.05 Mb"},
                 {2147483648LL, "2.00 Gb"}, {-5, "-5 bytes"}};
    for (const Case& c : sizes)
        EXPECT_EQ(MinimizeFileSize(c.size), c.text);
    // One nonzero half is enough for a valid time; only the value with both halves zero is
    // refused.
    EXPECT_TRUE(ValidFileTime(FILETIME{0, 1}));
    EXPECT_FALSE(ValidFileTime(FILETIME{0, 0}));
    // Bit 0 stands for A, so bit 3 gives D. With no bit set among the first 26 the result is the
    // character after Z, which callers have to test for.
    EXPECT_EQ(FirstDriveFromMask(0b1000), 'D');
    EXPECT_EQ(FirstDriveFromMask(0), 'Z' + 1);
    EXPECT_EQ(FirstDriveFromMask(1ul << 26), 'Z' + 1);
    // The leading slash takes the place of a drive, and a relative path has none.
    EXPECT_EQ(ExtractDrive("/home/u"), "/");
    EXPECT_EQ(ExtractDrive("relative/x"), "");
    EXPECT_EQ(ExcludeDrive("/home/u"), "home/u");
}

TEST(KivShell, DriveTypesAndFolderRefusal) {
    // The file system name is looked at before the removable flag: udf stays a CD-ROM although its
    // flag is set, while vfat with the flag is removable.
    struct Mount {
        const char* fs;
        bool removable;
        UINT type;
    } mounts[] = {{"ext4", false, DRIVE_FIXED},    {"vfat", true, DRIVE_REMOVABLE},
                  {"nfs4", false, DRIVE_REMOTE},   {"cifs", false, DRIVE_REMOTE},
                  {"iso9660", false, DRIVE_CDROM}, {"udf", true, DRIVE_CDROM},
                  {"tmpfs", false, DRIVE_RAMDISK}, {"fuse.sshfs", false, DRIVE_REMOTE}};
    for (const Mount& m : mounts)
        EXPECT_EQ(DriveTypeOfMount(m.fs, m.removable), m.type) << m.fs;

    const KivSelDirSet program = {sdpNoCDROM, sdpNoRAMDisk, sdpNoRemote, sdpNoLink, sdpNoReadOnly};
    // An option refuses its own kind only, so a CD-ROM passes with sdpNoRemovable. In the last row
    // the first fact is false, and the folder is refused although no option is set.
    struct Case {
        FolderFacts facts;
        KivSelDirSet options;
        bool allowed;
    } cases[] = {
        {{true, DRIVE_CDROM, false, false, false}, {sdpNoCDROM}, false},
        {{true, DRIVE_CDROM, false, false, false}, {sdpNoRemovable}, true},
        {{true, DRIVE_FIXED, true, false, false}, {sdpNoDriveRoot}, false},
        {{true, DRIVE_FIXED, false, false, false}, {sdpNoDriveRoot}, true},
        {{true, DRIVE_NO_ROOT_DIR, false, false, false}, {sdpNoRemote}, false},
        {{true, DRIVE_RAMDISK, false, false, false}, program, false},
        {{true, DRIVE_FIXED, false, true, false}, program, false},
        {{true, DRIVE_FIXED, false, false, true}, program, false},
        {{true, DRIVE_REMOVABLE, false, false, false}, program, true},
        {{false, DRIVE_FIXED, false, false, false}, {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderAllowed(c.facts, c.options), c.allowed);
    EXPECT_TRUE(ProbeFolder("/").driveRoot);
    EXPECT_EQ(DriveType("/no/such/path"), DRIVE_NO_ROOT_DIR);
}

TEST(KivShell, SelectDirectoryThroughReplaceableDialog) {
    std::string path = "/start";
    // The dialog receives the current path in p and answers through the same variable. The
    // caller's path changes only if the dialog returns true and the chosen folder is allowed.
    SetFolderDialog([](const std::string&, std::string& p, KivSelDirSet, void*) {
        EXPECT_EQ(p, "/start");
        p = "/tmp";
        return true;
    });
    EXPECT_TRUE(SelectDirectory("Pick", &path, {}, nullptr));
    EXPECT_EQ(path, "/tmp");
    // The root is refused with sdpNoDriveRoot even when the dialog confirms it.
    SetFolderDialog([](const std::string&, std::string& p, KivSelDirSet, void*) {
        p = "/";
        return true;
    });
    EXPECT_FALSE(SelectDirectory("Pick", &path, {sdpNoDriveRoot}, nullptr));
    EXPECT_EQ(path, "/tmp");
    SetFolderDialog([](const std::string&, std::string&, KivSelDirSet, void*) { return false; });
    EXPECT_FALSE(SelectDirectory("Pick", &path, {}, nullptr));
    EXPECT_EQ(path, "/tmp");
    // The hook stays installed beyond this test, so it has to be cleared here.
    SetFolderDialog(nullptr);
}

TEST(KivShell, ShutdownGoesThroughTheSystemCall) {
    std::vector<unsigned> calls;
    // Recording the flags keeps the machine running. The one combination answered with false,
    // reboot with force, shows that the result of the system call is handed back to the caller.
    SetShutdownCall([&](unsigned flags) {
        calls.push_back(flags);
        return flags != (EWX_REBOOT | EWX_FORCE);
    });
    EXPECT_TRUE(ShutdownWindows(false, false));
    EXPECT_TRUE(ShutdownWindows(true, false));
    EXPECT_FALSE(ShutdownWindows(true, true));
    EXPECT_EQ(calls, (std::vector<unsigned>{EWX_POWEROFF, EWX_REBOOT, EWX_REBOOT | EWX_FORCE}));
    // The installed function refers to the local calls vector, so it has to go before this
    // function returns.
    SetShutdownCall(nullptr);
}

TEST(KivShell, ItemIdLists) {
    ITEMIDLIST* empty = CreatePIDL(2);
    ASSERT_NE(empty, nullptr);
    // Two bytes are just the zero length that ends a list, so an empty list has size 2 while a
    // null list has size 0.
    EXPECT_EQ(PIDLSize(empty), 2u);
    EXPECT_EQ(PIDLSize(nullptr), 0u);
    EXPECT_EQ(StripLastID(empty), empty);
    EXPECT_EQ(StripLastID(nullptr), nullptr);

    ITEMIDLIST* path = PathToPIDL("/home/user/Документы");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(PIDLToPath(path), "/home/user/Документы");
    // Each item is a two-byte length followed by its text, and the end mark adds two more. The
    // nine Cyrillic letters take two bytes each in UTF-8, so the sum is 2 + 6 + 6 + 20 = 34.
    EXPECT_EQ(PIDLSize(path), 2u + (2 + 4) + (2 + 4) + (2 + 18));

    // A null first list gives a copy of the second.
    ITEMIDLIST* joined = ConcatPIDLs(nullptr, path);
    ASSERT_EQ(PIDLSize(joined), PIDLSize(path));
    EXPECT_EQ(memcmp(joined, path, PIDLSize(path)), 0);
    ITEMIDLIST* twice = ConcatPIDLs(path, path);
    EXPECT_EQ(PIDLToPath(twice), "/home/user/Документы/home/user/Документы");
    ITEMIDLIST* onlyFirst = ConcatPIDLs(path, nullptr);
    EXPECT_EQ(PIDLToPath(onlyFirst), PIDLToPath(path));

    // Cutting at the last item gives the parent list.
    ITEMIDLIST* copy = CopyPIDL(path);
    // The result points at the last item inside copy and is not a list of its own. Nothing is cut
    // yet, so the item can still be read and copied.
    ITEMIDLIST* last = StripLastID(copy);
    EXPECT_EQ(ItemName(last), "Документы");
    ITEMIDLIST* one = CopyITEMID(last);
    EXPECT_EQ(PIDLToPath(one), "/Документы");
    // A zero length is the end mark, so writing it here makes the list end after "user". The item
    // has to be copied before this step.
    last->mkid.cb = 0;
    EXPECT_EQ(PIDLToPath(copy), "/home/user");
    EXPECT_EQ(ItemName(NextPIDL(path)), "user");

    // The pointer last is left out because it lies inside copy and goes with it.
    for (ITEMIDLIST* p : {empty, path, joined, twice, onlyFirst, copy, one})
        DisposePIDL(p);
    DisposePIDL(nullptr);
}

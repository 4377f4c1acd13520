/*
 * Checks shell folders and item lists against a small directory tree that the fixture builds anew
 * for each test. Names are parsed into item lists, which are then bound, compared, displayed or
 * turned back into paths. A list is relative to the folder that parsed it and has to be used with
 * that folder; lists parsed by the desktop are absolute. The tests free item lists themselves,
 * while folders and enumerators are held in ComPtr.
 */
#include "components/KivShellFolder.h"

#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace KIVUTILS;
using com::ComPtr;

namespace {

class ShellFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kivfolderXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The tree covers the cases the tests tell apart: docs has a subfolder and a file, empty
        // has nothing, and .cache is hidden by its leading dot. Parents come first because mkdir
        // makes one level only.
        mkdir((root_ + "/docs").c_str(), 0755);
        mkdir((root_ + "/docs/inner").c_str(), 0755);
        mkdir((root_ + "/empty").c_str(), 0755);
        mkdir((root_ + "/.cache").c_str(), 0755);
        std::ofstream(root_ + "/docs/book.fb2") << "x";
        std::ofstream(root_ + "/a.txt") << "x";
        ASSERT_EQ(SHGetDesktopFolder(&desktop_), S_OK);
    }
    void TearDown() override {
        desktop_.Reset();
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Widens the name byte by byte, which is right for ASCII names only. A failed parse is
    // recorded but does not stop the test, and the caller must dispose of the list.
    ITEMIDLIST* Parse(IShellFolder* folder, const std::string& name) {
        ITEMIDLIST* pidl = nullptr;
        const std::u16string wide(name.begin(), name.end());
        EXPECT_EQ(folder->ParseDisplayName(nullptr, nullptr, wide.c_str(), nullptr, &pidl, nullptr),
                  S_OK)
            << name;
        return pidl;
    }
    std::string root_;
    ComPtr<IShellFolder> desktop_;
};

} // namespace

TEST_F(ShellFolderTest, AbsoluteListsNamePaths) {
    ITEMIDLIST* book = Parse(desktop_, root_ + "/docs/book.fb2");
    ASSERT_NE(book, nullptr);
    std::string path;
    ASSERT_TRUE(SHGetPathFromIDList(book, path));
    EXPECT_EQ(path, root_ + "/docs/book.fb2");
    // With true the name is the full path, with false only its last part.
    EXPECT_EQ(DisplayName(desktop_, book, true), root_ + "/docs/book.fb2");
    EXPECT_EQ(DisplayName(desktop_, book, false), "book.fb2");
    EXPECT_EQ(DisplayNameABS(desktop_, book, false), "book.fb2");
    EXPECT_EQ(DisplayNameABS(desktop_, book, true), root_ + "/docs/book.fb2");
    EXPECT_FALSE(IsFolder(desktop_, book));
    DisposePIDL(book);

    ITEMIDLIST* missing = nullptr;
    EXPECT_NE(
        desktop_->ParseDisplayName(nullptr, nullptr, u"/no/such/thing", nullptr, &missing, nullptr),
        S_OK);
    EXPECT_EQ(missing, nullptr);
    // PathToPIDL makes a list even for a path that does not exist; the absence shows when the name
    // is asked for, which then is "0".
    ITEMIDLIST* gone = PathToPIDL(root_ + "/gone");
    EXPECT_EQ(DisplayName(desktop_, gone, false), "0");
    DisposePIDL(gone);
}

TEST_F(ShellFolderTest, FoldersBindEnumerateAndAnswerAttributes) {
    ComPtr<IShellFolder> folder;
    ASSERT_EQ(SHGetFolderAt(root_, &folder), S_OK);
    ComPtr<IEnumIDList> items;
    ASSERT_EQ(folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &items), S_OK);
    std::vector<std::string> names;
    ITEMIDLIST* item = nullptr;
    ULONG fetched = 0;
    // Each Next hands over one list, which must be freed before the pointer is reused.
    while (items->Next(1, &item, &fetched) == S_OK) {
        names.push_back(DisplayName(folder, item, false));
        DisposePIDL(item);
    }
    // The order counts in this comparison. Only direct children appear, so inner and book.fb2 are
    // absent, and .cache is left out because hidden items were not asked for.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs", "empty"}));
    ComPtr<IEnumIDList> hidden;
    folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, &hidden);
    names.clear();
    while (hidden->Next(1, &item, &fetched) == S_OK) {
        names.push_back(DisplayName(folder, item, false));
        DisposePIDL(item);
    }
    // Without SHCONTF_NONFOLDERS a.txt drops out, and SHCONTF_INCLUDEHIDDEN brings in .cache.
    EXPECT_EQ(names, (std::vector<std::string>{".cache", "docs", "empty"}));

    ITEMIDLIST* docs = Parse(folder, "docs");
    ITEMIDLIST* empty = Parse(folder, "empty");
    EXPECT_TRUE(IsFolder(folder, docs));
    EXPECT_TRUE(HasChildrenFolders(folder, docs));
    EXPECT_TRUE(IsFolder(folder, empty));
    EXPECT_FALSE(HasChildrenFolders(folder, empty));
    ComPtr<IShellFolder> sub;
    ASSERT_EQ(folder->BindToObject(docs, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sub)),
              S_OK);
    // The list holds just the file name relative to sub, yet its full display name includes the
    // path of the folder.
    ITEMIDLIST* book = Parse(sub, "book.fb2");
    EXPECT_EQ(DisplayName(sub, book, true), root_ + "/docs/book.fb2");
    // The order sits in the low 16 bits of the result, and the cast to SHORT brings its sign back:
    // 0xFFFF becomes -1. Here docs sorts before empty.
    EXPECT_LT(static_cast<SHORT>(folder->CompareIDs(0, docs, empty) & 0xFFFF), 0);
    EXPECT_EQ(folder->CompareIDs(0, docs, docs) & 0xFFFF, 0);
    for (ITEMIDLIST* p : {docs, empty, book})
        DisposePIDL(p);
}

TEST_F(ShellFolderTest, ItemsCannotLeaveTheirFolder) {
    ComPtr<IShellFolder> folder;
    ASSERT_EQ(SHGetFolderAt(root_ + "/docs", &folder), S_OK);
    // PathToPIDL accepts "..", so the folder itself has to refuse the list, both when binding and
    // when naming it.
    ITEMIDLIST* up = PathToPIDL("..");
    ComPtr<IShellFolder> escaped;
    EXPECT_EQ(
        folder->BindToObject(up, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&escaped)),
        E_INVALIDARG);
    EXPECT_EQ(DisplayName(folder, up, true), "0");
    DisposePIDL(up);
    ITEMIDLIST* outside = nullptr;
    // The desktop parses absolute paths, but a folder below it must refuse them, or the item would
    // lie outside that folder.
    EXPECT_EQ(folder->ParseDisplayName(nullptr, nullptr, u"/etc", nullptr, &outside, nullptr),
              E_INVALIDARG);
}

TEST_F(ShellFolderTest, SpecialFoldersFollowTheUserFolders) {
    const std::string config = root_ + "/config";
    mkdir(config.c_str(), 0755);
    // $HOME is written out literally and resolved on reading, from the HOME set below. The music
    // entry names the home folder itself, which counts as no folder and gives an empty path.
    std::ofstream(config + "/user-dirs.dirs")
        << "# user folders\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/\"\n";
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), root_ + "/Docs");
    EXPECT_EQ(SpecialFolderPath(CSIDL_MYMUSIC), "");
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROFILE), root_);
    // The desktop is the root of the whole tree here, not a folder of the user.
    EXPECT_EQ(SpecialFolderPath(CSIDL_DESKTOP), "/");
    ITEMIDLIST* pidl = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PERSONAL, &pidl), S_OK);
    EXPECT_EQ(PIDLToPath(pidl), root_ + "/Docs");
    DisposePIDL(pidl);
    // The file has no entry for pictures, so there is no location to return.
    EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_MYPICTURES, &pidl), E_INVALIDARG);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ShellFolderTest, IconIndexesAndAllocator) {
    ITEMIDLIST* docs = PathToPIDL(root_ + "/docs");
    ITEMIDLIST* empty = PathToPIDL(root_ + "/empty");
    ITEMIDLIST* gone = PathToPIDL(root_ + "/gone");
    const int closed = ImageIndex(docs, false, false);
    // The third argument asks for the open icon of a folder, which has an index of its own.
    const int open = ImageIndex(docs, false, true);
    EXPECT_GE(closed, 0);
    EXPECT_NE(closed, open);
    EXPECT_EQ(ImageIndex(empty, true, false), closed);
    EXPECT_EQ(SystemIconName(closed), "folder");
    // A path that does not exist has no icon, and -1 in turn gives an empty icon name.
    EXPECT_EQ(ImageIndex(gone, false, false), -1);
    EXPECT_EQ(SystemIconName(-1), "");

    ComPtr<IMalloc> malloc;
    ASSERT_EQ(SHGetMalloc(&malloc), S_OK);
    // The copy holds the last item alone, so its path is "/docs" without the root. It is made with
    // this allocator and freed through it, apart from docs, which is disposed of below.
    ITEMIDLIST* last = CopyITEMID(malloc, StripLastID(docs));
    EXPECT_EQ(PIDLToPath(last), "/docs");
    malloc->Free(last);
    for (ITEMIDLIST* p : {docs, empty, gone})
        DisposePIDL(p);
}

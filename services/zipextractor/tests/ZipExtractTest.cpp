/*
 * Exercises the extraction against archives built on the spot with libzip. Each fixture test gets
 * its own temporary folder holding the archives and an "out" target, so a file that escapes the
 * target would land where the test can look for it. The checks cover the returned code as well as
 * what is, or is not, on disk afterwards.
 */
#include "services/zipextractor/ZipExtract.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using zipextractor::ExtractArchive;
using zipextractor::IsSafeEntryName;

namespace {

struct Entry {
    std::string name;
    std::string data;
    bool symlink = false;
};

// The entry data is not copied by libzip and is read only at zip_close, so the entries must
// outlive this call; the caller's list does.
void MakeZip(const fs::path& path, const std::vector<Entry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const Entry& e : entries) {
        zip_int64_t idx;
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        ASSERT_GE(idx, 0) << e.name;
        // The Unix mode goes into the upper 16 bits, which is where the extractor looks for the
        // link type.
        if (e.symlink)
            zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    ASSERT_EQ(zip_close(za), 0);
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ZipExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs apart; leftovers of an earlier run
        // under the same name are removed first.
        root = fs::temp_directory_path() /
               ("zipx_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "out");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

} // namespace

TEST_F(ZipExtractTest, KeepsTheArchiveFolderStructure) {
    // The 100000-byte entry is larger than the extractor's 65536-byte buffer, so it takes more
    // than one read. "word/_rels" has no folder entry of its own and must be created from the
    // file's path.
    MakeZip(root / "a.zip", {{"[Content_Types].xml", "<Types/>"},
                             {"word/", ""},
                             {"word/media/", ""},
                             {"word/_rels/document.xml.rels", "<R/>"},
                             {"docProps/app.xml", std::string(100000, 'x')}});
    EXPECT_EQ(ExtractArchive((root / "a.zip").string(), (root / "out").string()), S_OK);
    EXPECT_EQ(Read(root / "out/[Content_Types].xml"), "<Types/>");
    EXPECT_EQ(Read(root / "out/word/_rels/document.xml.rels"), "<R/>");
    EXPECT_EQ(Read(root / "out/docProps/app.xml").size(), 100000u);
    EXPECT_TRUE(fs::is_directory(root / "out/word/media"));
}

TEST_F(ZipExtractTest, RefusesEntriesLeavingTheFolderAndWritesNothing) {
    const char* hostile[] = {
        "../evil.txt", "/tmp/evil.txt", "a/../../evil.txt", "a\\..\\evil.txt", "c:evil.txt",
        "./x",         "a/./b"};
    for (const char* name : hostile) {
        // The harmless entry comes first: were names checked only while writing, first.txt would
        // already exist when the bad name is met. Names such as "a/./b" would stay inside the
        // folder but are refused all the same.
        MakeZip(root / "h.zip", {{"first.txt", "1"}, {name, "bad"}});
        EXPECT_EQ(ExtractArchive((root / "h.zip").string(), (root / "out").string()),
                  E_ACCESSDENIED)
            << name;
        EXPECT_FALSE(fs::exists(root / "out/first.txt")) << name;
        EXPECT_FALSE(fs::exists(root / "evil.txt")) << name;
    }
}

TEST_F(ZipExtractTest, RefusesSymbolicLinkEntries) {
    MakeZip(root / "l.zip", {{"link", "/etc/passwd", true}});
    EXPECT_EQ(ExtractArchive((root / "l.zip").string(), (root / "out").string()), E_ACCESSDENIED);
    // symlink_status looks at the link itself, so even a link with a missing target would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "out/link")));
}

TEST_F(ZipExtractTest, NeverWritesThroughALinkAlreadyInTheFolder) {
    fs::create_directories(root / "outside");
    fs::create_directory_symlink(root / "outside", root / "out/word");
    // This link's target does not exist, so an open that followed it would create target.txt
    // outside. The folder link above tests the folder walk, this one the final file open.
    fs::create_symlink(root / "outside/target.txt", root / "out/file.txt");
    MakeZip(root / "s.zip", {{"word/document.xml", "<d/>"}, {"file.txt", "x"}});
    EXPECT_EQ(ExtractArchive((root / "s.zip").string(), (root / "out").string()), E_FAIL);
    EXPECT_TRUE(fs::is_empty(root / "outside"));
}

TEST_F(ZipExtractTest, ReportsBadArguments) {
    EXPECT_EQ(ExtractArchive("", (root / "out").string()), E_INVALIDARG);
    // The archive is missing too, which shows that the empty folder is checked before the archive
    // is opened.
    EXPECT_EQ(ExtractArchive((root / "none.zip").string(), ""), E_INVALIDARG);
    EXPECT_EQ(ExtractArchive((root / "none.zip").string(), (root / "out").string()),
              STG_E_FILENOTFOUND);
    std::ofstream(root / "junk.zip") << "not a zip";
    EXPECT_EQ(ExtractArchive((root / "junk.zip").string(), (root / "out").string()),
              STG_E_FILENOTFOUND);
}

TEST(ZipEntryNameTest, Names) {
    EXPECT_TRUE(IsSafeEntryName("a.txt"));
    EXPECT_TRUE(IsSafeEntryName("word/media/"));
    EXPECT_TRUE(IsSafeEntryName("..a/b.."));
    EXPECT_FALSE(IsSafeEntryName(""));
    EXPECT_FALSE(IsSafeEntryName("/"));
    // The explicit length keeps the NUL inside the view; a plain literal would end at "a" and be
    // accepted.
    EXPECT_FALSE(IsSafeEntryName(std::string_view("a\0b", 3)));
}

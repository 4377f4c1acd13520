#include "components/KivShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KIVUTILS;

namespace {

// This test program carries its own record: version 5.0.1.22, "Version Probe", Russian.
std::string Self() {
    char buf[4096];
    // readlink reports a length and adds no terminating zero, so the string is built from that
    // length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The file stays on disk, and the caller has to unlink it.
std::string WriteTemp(const std::vector<char>& bytes) {
    char name[] = "/tmp/kivversionXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return name;
}

} // namespace

TEST(KivVersion, ReadsTheEmbeddedRecord) {
    const std::string self = Self();
    // Keys are case-sensitive, so "fileversion" gives the default. Comments gives an empty text
    // and not the default, so a caller can tell the two cases apart.
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"FileVersion", "5.0.1.22"},
        {"ProductName", "Version Probe"},
        {"CompanyName", "Dravemont Paperwick"},
        {"InternalName", "components_tests"},
        {"ProductVersion", "5.0.1.22"},
        {"Comments", ""},
        {"Language", "Russian"}, // at most seven characters of the language name
        {"fileversion", "0.0.0.0"},
        {"SpecialBuild", "0.0.0.0"},
        {"LegalTrademarks", "0.0.0.0"}, // known key, no value
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetVersionInfo(self, c.key), c.expected) << c.key;
    EXPECT_EQ(FileVersion(self), "5.0.1.22");
    // The second argument is the number of leading parts to keep.
    EXPECT_EQ(FileVersion(self, 1), "5");
    EXPECT_EQ(FileVersion(self, 2), "5.0");
    EXPECT_EQ(FileVersion(self, 3), "5.0.1");
    EXPECT_EQ(FileVersion(self, 4), "5.0.1.22");
}

TEST(KivVersion, FilesWithoutRecordGiveTheDefault) {
    const std::string text = WriteTemp({'h', 'i'});
    EXPECT_EQ(GetVersionInfo(text, "FileVersion"), "0.0.0.0");
    // The default is shortened in the same way as a real version.
    EXPECT_EQ(FileVersion(text, 2), "0.0");
    EXPECT_EQ(GetVersionInfo("/no/such/file", "FileVersion"), "0.0.0.0");
    unlink(text.c_str());
}

TEST(KivVersion, DamagedFilesAreBoundsChecked) {
    const std::vector<char> self = ReadAll(Self());
    ASSERT_GT(self.size(), 4096u);
    // Cut short, and with the section table pointing far past the end.
    std::vector<std::vector<char>> damaged;
    // 64 bytes is exactly the length of a 64-bit ELF header, so this file has a complete header
    // that points at tables which are not there.
    damaged.emplace_back(self.begin(), self.begin() + 64);
    damaged.emplace_back(self.begin(), self.begin() + self.size() / 2);
    std::vector<char> badOffset = self;
    // In a 64-bit ELF header the eight bytes from 0x28 hold the offset of the section table.
    for (int i = 0; i < 8; ++i)
        badOffset.at(0x28 + i) = static_cast<char>(0x7f);
    damaged.push_back(badOffset);
    std::vector<char> badIndex = self;
    // The two bytes at 0x3e are the index of the section that holds the section names, and 0xffff
    // lies beyond the table.
    badIndex[0x3e] = static_cast<char>(0xff);
    badIndex[0x3f] = static_cast<char>(0xff);
    damaged.push_back(badIndex);
    for (const auto& bytes : damaged) {
        const std::string path = WriteTemp(bytes);
        EXPECT_EQ(GetVersionInfo(path, "FileVersion"), "0.0.0.0");
        unlink(path.c_str());
    }
    // A record whose lengths run past its end.
    std::vector<char> record = self;
    // The record itself, not this test's own copy of the magic text: language 0x0419 follows.
    const std::string magic = std::string("FPVERSN") + "1\x19\x04";
    auto it = std::search(record.begin(), record.end(), magic.begin(), magic.end());
    // Without a match the iterator is the end of the vector, and the writes below would fall
    // outside it. They set the two length bytes to 0xff and 0x7f, which is 32767 with the low byte
    // first, as in the language number.
    ASSERT_NE(it, record.end());
    *(it + 14) = static_cast<char>(0xff); // first key length
    *(it + 15) = static_cast<char>(0x7f);
    const std::string path = WriteTemp(record);
    EXPECT_EQ(GetVersionInfo(path, "FileVersion"), "0.0.0.0");
    unlink(path.c_str());
}

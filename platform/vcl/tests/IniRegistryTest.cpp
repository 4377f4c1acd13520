/*
 * Exercises settings storage through real files: INI files held in memory or written through at
 * once, and a registry kept under a folder named by an environment variable. Each test works in
 * its own temporary folder, removed when the test ends. Results are mostly confirmed through a
 * second object, which shows that they reached the storage and not just the first object's memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/vcl/IniFiles.h"
#include "platform/vcl/Registry.h"

namespace {

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/vclini_XXXXXX";
        // mkdtemp writes the generated name over the X's, so the template must be a writable
        // array, not a pointer to a literal.
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(IniFiles, MemIniReadsWritesAndKeepsFileUntilUpdate) {
    TempDir dir;
    std::string file = dir.path + "/skin.ini";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the INI object reads it. The byte order mark and the comment must not hide the first
    // section.
    std::ofstream(file)
        << "\xEF\xBB\xBF; comment\n[Main]\nCount = 3\nName=\"  padded \"\nFlag=0\n[Other]\nx=1\n";
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("MAIN", "count", 0), 3);
    // The quotes are dropped but the spaces inside them stay.
    EXPECT_EQ(ini.ReadString("main", "Name", ""), "  padded ");
    // The default is the opposite of the stored 0, so false proves that the file was read.
    EXPECT_FALSE(ini.ReadBool("Main", "Flag", true));
    EXPECT_TRUE(ini.ReadBool("Main", "Missing", true));
    EXPECT_EQ(ini.ReadInteger("Main", "Name", 7), 7); // not a number: the default
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(sections.CommaText(), "Main,Other");
    EXPECT_TRUE(ini.ValueExists("other", "X"));
    ini.WriteInteger("New", "v", 5);
    ini.DeleteKey("Other", "x");
    // Nothing reaches the disk before UpdateFile.
    TMemIniFile before(file);
    EXPECT_FALSE(before.SectionExists("New"));
    ini.UpdateFile();
    TMemIniFile after(file);
    EXPECT_EQ(after.ReadInteger("new", "V", 0), 5);
    EXPECT_FALSE(after.ValueExists("Other", "x"));
    EXPECT_EQ(after.ReadInteger("Main", "Count", 0), 3);
}

TEST(IniFiles, IniFileWritesThroughAndMissingFileIsEmpty) {
    TempDir dir;
    std::string file = dir.path + "/a.ini";
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    ini.WriteString("S", "k", "v");
    TMemIniFile check(file);
    EXPECT_EQ(check.ReadString("s", "K", ""), "v");
    // Naming a file in a folder that does not exist is accepted here; the failure comes at the
    // first write.
    TIniFile bad(dir.path + "/no/such/folder/a.ini");
    EXPECT_THROW(bad.WriteString("S", "k", "v"), EIniFileException);
}

class RegistryTest : public ::testing::Test {
protected:
    // The folder is a member of the fixture, so it exists before SetUp runs, and the variable is
    // set before a test body creates its TRegistry.
    void SetUp() override { setenv("FOLIOPORT_REGISTRY", dir.path.c_str(), 1); }
    TempDir dir;
};

TEST_F(RegistryTest, WriteReadAndTypeChecks) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    // With false a missing key is not created, as the next check confirms; true creates the whole
    // path.
    EXPECT_FALSE(reg.OpenKey("Software\\Folioport\\Test", false));
    EXPECT_FALSE(reg.KeyExists("Software\\Folioport\\Test"));
    ASSERT_TRUE(reg.OpenKey("Software\\Folioport\\Test", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Folioport\\Test");
    reg.WriteInteger("Count", 4);
    reg.WriteString("Name", "Книга");
    reg.WriteBool("On", true);
    reg.WriteFloat("Ratio", 1.25);
    EXPECT_EQ(reg.ReadInteger("Count"), 4);
    EXPECT_EQ(reg.ReadString("Name"), "Книга");
    EXPECT_TRUE(reg.ReadBool("On"));
    EXPECT_DOUBLE_EQ(reg.ReadFloat("Ratio"), 1.25);
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // A missing string reads as empty, but a missing integer throws, and so does reading a value
    // as the wrong type.
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Name"), ERegistryException);
    TStringList names;
    reg.GetValueNames(&names);
    EXPECT_EQ(names.Count(), 4);
    EXPECT_TRUE(reg.DeleteValue("Count"));
    EXPECT_FALSE(reg.ValueExists("Count"));
    reg.CloseKey();

    TRegistry other;
    // The leading backslash is accepted, and this parent key exists because the longer path was
    // created. No root is set on this object, so its default leads to the same keys.
    ASSERT_TRUE(other.OpenKeyReadOnly("\\Software\\Folioport"));
    TStringList keys;
    other.GetKeyNames(&keys);
    EXPECT_EQ(keys.CommaText(), "Test");
    EXPECT_TRUE(other.HasSubKeys());
    other.CloseKey();
    // Deleting a key takes its subkeys along: Test is gone as well.
    EXPECT_TRUE(other.DeleteKey("Software\\Folioport"));
    EXPECT_FALSE(other.KeyExists("Software\\Folioport\\Test"));
}

} // namespace

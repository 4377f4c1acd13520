/*
 * Checks a registry wrapper whose value reads fall back to a default and whose writes create the
 * key path. For each test the fixture makes a new temporary directory and names it in
 * FOLIOPORT_REGISTRY, so tests do not see each other's values. Several tests open a second wrapper
 * on the same or a parent path to see what was really stored.
 */
#include "components/KivRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class KivRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array. setenv
        // copies the string, so the array may go out of scope afterwards.
        char dir[] = "/tmp/kivregistryXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        setenv("FOLIOPORT_REGISTRY", dir, 1);
    }
    void TearDown() override {
        unsetenv("FOLIOPORT_REGISTRY");
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string dir_;
};

const char* kPath = "Software\\Dravemont\\Folioport\\Test";

} // namespace

TEST_F(KivRegistryTest, ReadsOfMissingKeysGiveDefaultsAndCreateNothing) {
    KivRegistry reg(HKEY_CURRENT_USER, kPath);
    EXPECT_EQ(reg.ReadInteger("Count", 7), 7);
    EXPECT_EQ(reg.ReadString("Name", "def"), "def");
    EXPECT_TRUE(reg.ReadBool("Flag", true));
    EXPECT_DOUBLE_EQ(reg.ReadFloat("Ratio", 1.5), 1.5);
    EXPECT_FALSE(reg.ValueExists("Count"));
    EXPECT_FALSE(reg.KeyExists("Sub"));
    TStringList names;
    // The old entry shows that ReadNames empties the list even when the key is missing.
    names.Add("stale");
    reg.ReadNames(&names);
    EXPECT_EQ(names.Count(), 0);
    KivRegistry parent(HKEY_CURRENT_USER, "Software\\Dravemont\\Folioport");
    // Looks from the parents down, since a read that created its key would have left these names
    // behind.
    EXPECT_FALSE(parent.KeyExists("Test"));
    EXPECT_FALSE(KivRegistry(HKEY_CURRENT_USER, "Software").KeyExists("Dravemont"));
}

TEST_F(KivRegistryTest, WritesCreateThePathAndReadBack) {
    KivRegistry reg(HKEY_CURRENT_USER, kPath);
    reg.WriteInteger("Count", 42);
    reg.WriteString("Name", "Привет");
    reg.WriteBool("Flag", false);
    reg.WriteFloat("Ratio", 0.25);
    KivRegistry other(HKEY_CURRENT_USER, kPath);
    EXPECT_EQ(other.ReadInteger("Count", 0), 42);
    EXPECT_EQ(other.ReadString("Name", ""), "Привет");
    EXPECT_FALSE(other.ReadBool("Flag", true));
    EXPECT_DOUBLE_EQ(other.ReadFloat("Ratio", 0), 0.25);
    EXPECT_TRUE(other.ValueExists("Count"));
    TStringList names;
    other.ReadNames(&names);
    // One name for each of the four writes above.
    EXPECT_EQ(names.Count(), 4);
    EXPECT_TRUE(other.DeleteValue("Count"));
    // The value is already gone, so the second call reports false instead of raising.
    EXPECT_FALSE(other.DeleteValue("Count"));
    EXPECT_EQ(other.ReadInteger("Count", -1), -1);
}

TEST_F(KivRegistryTest, WrongTypeRaisesAndTheMaskIsRestored) {
    KivRegistry reg(HKEY_CURRENT_USER, kPath);
    reg.WriteInteger("Count", 3);
    // The default stands in for a missing value only; a value of another type raises.
    EXPECT_THROW(reg.ReadString("Count", "def"), ERegistryException);
    // After the exception the wrapper must be back in its resting state, with full access and no
    // key open, so that the write below can succeed.
    EXPECT_EQ(reg.Registry()->Access(), KEY_ALL_ACCESS);
    EXPECT_EQ(reg.Registry()->CurrentKey(), nullptr);
    reg.WriteString("Name", "after");
    EXPECT_EQ(reg.ReadString("Name", ""), "after");
    EXPECT_EQ(reg.Registry()->Access(), KEY_ALL_ACCESS);
}

TEST_F(KivRegistryTest, SubKeys) {
    KivRegistry reg(HKEY_CURRENT_USER, kPath);
    TStringList keys;
    reg.ReadSubKeys(&keys); // creates the missing key
    EXPECT_EQ(keys.Count(), 0);
    KivRegistry parent(HKEY_CURRENT_USER, "Software\\Dravemont\\Folioport");
    EXPECT_TRUE(parent.KeyExists("Test"));
    // Writing a value through a temporary wrapper is enough to create the Child key.
    KivRegistry(HKEY_CURRENT_USER, std::string(kPath) + "\\Child").WriteInteger("x", 1);
    reg.ReadSubKeys(&keys);
    ASSERT_EQ(keys.Count(), 1);
    EXPECT_EQ(keys[0], "Child");
    EXPECT_TRUE(reg.KeyExists("Child"));
    EXPECT_TRUE(reg.DeleteKey("Child"));
    EXPECT_FALSE(reg.KeyExists("Child"));
    // A missing parent key gives false, not an exception.
    EXPECT_FALSE(KivRegistry(HKEY_CURRENT_USER, "Software\\Nowhere").DeleteKey("x"));
}

/*
 * Checks two helpers against fixed expectations: a version comparison whose result also tells
 * where the texts differ, and a shell-folder lookup that reads from a registry redirected to a
 * temporary directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/dialogs/Useful.h"
#include "components/KivRegistry.h"

namespace {

struct VersionCase {
    const char* first;
    const char* second;
    int expected;
};

TEST(CompareVersionStrings, Table) {
    const VersionCase cases[] = {
        {"2.1.0", "2.0.9", 2},     {"2.0.9", "2.1.0", -2},
        {"1.0", "1.0.0", 0},       {"1,5", "1.6", -2},
        {" 2.0.1 ", "2.0.1", 0},   {"2.0.1.5", "2.0.1.4", 4},
        {"2.0.1.4", "2.0.1.4", 0}, {"2.0", "2.0.1.4", -3},
        {"3,0", "2.9.9.9", 1},     {"", "", 0},
        {"", "0.0.0.0", 0},        {"", "1", -1},
        {"abc", "0", 0},         // not a number counts as 0
        {"1.x.3", "1.0.3", 0},   // so does a non-numeric component
        {"10.0", "9.9", 1},      // numbers, not texts
        {"1. 2 .3", "1.2.3", 0}, // blanks around components
        {"1.2,5", "1.2.5", 0},   // a comma separates when no point is left
        {"1,2.5", "1.2.5", -1},  // but not before a point
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersionStrings(c.first, c.second), c.expected)
            << '"' << c.first << "\" vs \"" << c.second << '"';
}

TEST(AxGetShellFolder, ReadsTheValueWithATrailingDelimiter) {
    // The process id in the name keeps test processes running side by side out of each other's
    // values.
    const auto dir =
        std::filesystem::temp_directory_path() / ("appdlg-reg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("FOLIOPORT_REGISTRY", dir.c_str(), 1);
    // Nothing is written yet, so this covers the absent key; "Missing" below covers an absent
    // value in an existing key.
    EXPECT_EQ(CN_Useful::AxGetShellFolder("Personal"), "");
    {
        KivRegistry reg(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        reg.WriteString("Personal", "/home/user/Documents");
        reg.WriteString("Desktop", "/home/user/Desktop/");
        reg.WriteString("Empty", "");
    }
    // A delimiter is added only where needed: Desktop already ends in one and gets no second, and
    // an empty value stays empty instead of turning into "/".
    EXPECT_EQ(CN_Useful::AxGetShellFolder("Personal"), "/home/user/Documents/");
    EXPECT_EQ(CN_Useful::AxGetShellFolder("Desktop"), "/home/user/Desktop/");
    EXPECT_EQ(CN_Useful::AxGetShellFolder("Empty"), "");
    EXPECT_EQ(CN_Useful::AxGetShellFolder("Missing"), "");
    std::filesystem::remove_all(dir);
}

} // namespace

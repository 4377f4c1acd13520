// A private folder and registry store for each test of the shell.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/vcl/tests/VclTestEnv.h"

// Gives each test a new folder under /tmp with a registry folder in it, and points
// FOLIOPORT_REGISTRY there until TearDown. MakeFile, MakeDir and Path all build on dir_, so they
// work only after SetUp has run; a derived fixture with its own SetUp has to call this one first.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/appshellXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        std::filesystem::create_directory(dir_ / "registry");
        setenv("FOLIOPORT_REGISTRY", (dir_ / "registry").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("FOLIOPORT_REGISTRY");
        std::error_code ec;
        // If a test took rights off the folder, the owner's are added back so that remove_all can
        // empty it. Both calls report through ec, so a failed cleanup throws nothing.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    // Makes a file under the test folder and answers its path.
    std::string MakeFile(const std::string& name, const std::string& content = "x") {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string MakeDir(const std::string& name) {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p);
        return p.string();
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

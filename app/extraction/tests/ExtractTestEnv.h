// The application, the language texts (the program's file with this folder's additions) and a
// private home, registry store and scratch folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class TsiLangDispatcher;

namespace extest {

// The dispatcher every frame of the tests attaches to.
TsiLangDispatcher* Dispatcher();
// The home folder the tests run with; its documents and pictures folders exist.
const std::filesystem::path& Home();
std::filesystem::path DocumentsFolder();
std::filesystem::path PicturesFolder();

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string MakeDir(const std::string& name);
    std::string MakeFile(const std::string& name, const std::string& content = "x");
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

} // namespace extest

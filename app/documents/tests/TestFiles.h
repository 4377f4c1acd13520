// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "appdocs-XXXXXX").string();
        if (char* p = ::mkdtemp(tmpl.data()))
            path_ = p;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    // Writes a file of `size` bytes and answers its full path.
    std::string File(const std::string& name, size_t size = 0) const {
        std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << std::string(size, 'x');
        return p;
    }
    std::string Folder(const std::string& name) const {
        std::string p = path_ + "/" + name;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::string path_;
};

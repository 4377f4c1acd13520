// Points the registry store at a fresh temporary folder for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempStore {
public:
    TempStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "comtest-XXXXXX").string();
        if (::mkdtemp(tmpl.data()))
            path_ = tmpl;
        ::setenv("FOLIOPORT_REGISTRY", path_.c_str(), 1);
    }
    ~TempStore() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

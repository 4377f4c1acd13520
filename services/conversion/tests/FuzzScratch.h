// A private scratch folder for one fuzzing process, removed when it ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::filesystem::path& FuzzScratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "pageimport-fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzScratch(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

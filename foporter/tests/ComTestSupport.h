// Shared set-up of the COM-side tests: a private registry store with the media core and
// foporter modules registered, and small file helpers.
#pragma once

#include "platform/com/Activation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace foporter_test {

namespace fs = std::filesystem;

inline void RegisterModules() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    static fs::path store =
        fs::temp_directory_path() / ("foporter_reg_" + std::to_string(::getpid()));
    fs::create_directories(store);
    ::setenv("FOLIOPORT_REGISTRY", store.c_str(), 1);
    for (const char* module : {MEDIACORE_MODULE, FOPORTER_MODULE}) {
        void* h = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << module << ": " << ::dlerror();
        auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(h, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK) << module;
    }
    std::atexit([] { fs::remove_all(store); });
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// A scratch folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("foporter_t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A minimal package: a document with the given body XML.
inline void MakePackage(const fs::path& dir, const std::string& body) {
    WriteFile(
        dir / "word/document.xml",
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
            kW + "><w:body>" + body + "</w:body></w:document>");
}

} // namespace foporter_test

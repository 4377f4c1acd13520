// The real service modules registered in a private registry store, once for a test program,
// with the UI thread made an apartment.
#pragma once

#include "platform/com/Activation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

class ServicesEnvironment : public ::testing::Environment {
public:
    // `name` starts the store folder's name under the temporary folder; `modules` are the
    // paths of the modules to register there.
    ServicesEnvironment(std::string name, std::vector<std::string> modules)
        : name_(std::move(name)), modules_(std::move(modules)) {}

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / (name_ + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        ::setenv("FOLIOPORT_REGISTRY", (root / "registry").c_str(), 1);
        for (const std::string& module : modules_) {
            void* h = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(h, nullptr) << ::dlerror();
            auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(h, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << module;
        }
        // The program's UI thread is an apartment: the services' events are delivered there.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    void TearDown() override {
        OleUninitialize();
        std::filesystem::remove_all(root);
    }

    // The store's folder; tests keep their files under it.
    static inline std::filesystem::path root;

private:
    std::string name_;
    std::vector<std::string> modules_;
};

} // namespace apptest

// One application object for the whole program, and the outside services the animated views
// use registered into a private registry.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/com/Module.h"
#include "platform/vcl/Forms.h"

namespace {
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Application->Initialize();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char dir[] = "/tmp/viewsregXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The variable is set before the modules are loaded, so it is already in place when their
        // registration functions run.
        setenv("FOLIOPORT_REGISTRY", dir, 1);
        std::stringstream modules(VIEWS_TEST_MODULES);
        for (std::string path; std::getline(modules, path, ',');) {
            if (path.empty())
                continue;
            // The handle is never closed, so the module stays mapped until the process ends.
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(module, nullptr) << dlerror();
            auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << path;
        }
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is ignored and does not throw during
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};
// This runs during static initialisation, before the tests start; GoogleTest takes ownership of
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

// What the tests of the office-file service through its registration share.
#pragma once

#include "platform/win/WinTypes.h"

#include <QColor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace officefiletest {

// The process's application object, made on first use.
inline QGuiApplication* App(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

// Colours within a rendering's tolerance.
inline bool Near(QColor c, QColor want) {
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
}

// Loads each module and has it register itself in the current registry.
inline void RegisterModules(const std::vector<const char*>& modules) {
    using DllRegisterServerFn = HRESULT (*)();
    for (const char* path : modules) {
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
}

} // namespace officefiletest

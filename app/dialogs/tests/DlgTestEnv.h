// The Qt application, the program's language texts and helpers that answer modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "app/tests/AppTestSupport.h"

inline ::testing::Environment* const kDlgTestEnv =
    ::testing::AddGlobalTestEnvironment(new apptest::LangEnvironment);

// Sets a static show hook for one scope.
template <typename Hook> class ScopedHook {
public:
    ScopedHook(Hook& slot, Hook value) : slot_(slot), old_(slot) { slot_ = std::move(value); }
    ~ScopedHook() { slot_ = old_; }

private:
    Hook& slot_;
    Hook old_;
};

inline QImage GrabForm(TWinControl* c) {
    return Render(c);
}

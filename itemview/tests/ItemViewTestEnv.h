// One Qt application per test program, and a pump for the UI thread.
#pragma once

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Threads.h"

class ItemViewTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

inline ::testing::Environment* const kItemViewTestEnv =
    ::testing::AddGlobalTestEnvironment(new ItemViewTestEnvironment);

// Pumps the UI thread until `done` or the time runs out; answers `done()`.
template <typename F> bool PumpUntil(F done, int ms = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > static_cast<DWORD>(ms))
            return false;
        Application->ProcessMessages();
        Sleep(1);
    }
    return true;
}

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

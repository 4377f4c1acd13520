// One Qt application for a test program, made before the first test on the main thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

class VclTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

inline ::testing::Environment* const kVclTestEnv =
    ::testing::AddGlobalTestEnvironment(new VclTestEnvironment);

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

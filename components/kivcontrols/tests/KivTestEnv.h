// One Qt application for the test program, made before the first test on the main thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "platform/vcl/Forms.h"

class KivTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

inline ::testing::Environment* const kKivTestEnv =
    ::testing::AddGlobalTestEnvironment(new KivTestEnvironment);

// One application object for the whole program; the controls need the class library's.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"

namespace {
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};
[[maybe_unused]] ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

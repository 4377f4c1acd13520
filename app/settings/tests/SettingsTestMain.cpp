// The application object every frame test needs, and the language file the frames read.
#include <gtest/gtest.h>

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"

namespace {
class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Application->Initialize();
        dispatcher_ = new TsiLangDispatcher(nullptr);
        dispatcher_->LoadAllFromFile(FOLIOPORT_LANG_FILE);
        TsiLangDispatcher::SetGlobal(dispatcher_);
    }
    void TearDown() override {
        TsiLangDispatcher::SetGlobal(nullptr);
        delete dispatcher_;
    }

private:
    TsiLangDispatcher* dispatcher_ = nullptr;
};
::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);
} // namespace

// What the program's test suites share on top of the platform's test environment (the
// application made once, PumpUntil): waiting a while on the UI thread and the language texts.
#pragma once

#include "platform/lang/SiLang.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace apptest {

// Pumps the UI thread for `ms` whatever arrives.
inline void PumpFor(int ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(ms)) {
        Application->ProcessMessages();
        Sleep(1);
    }
}

// Loads the program's language texts from `path`, or from FOLIOPORT_LANG_FILE when none is
// given; without a readable file the texts stay empty.
class LangEnvironment : public ::testing::Environment {
public:
    explicit LangEnvironment(const char* path = nullptr) : path_(path) {}
    void SetUp() override {
        Application->Initialize();
        auto* d = new TsiLangDispatcher(Application);
        std::string text;
        if (const char* path = path_ ? path_ : std::getenv("FOLIOPORT_LANG_FILE")) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        d->LoadAllFromText(text);
        TsiLangDispatcher::SetGlobal(d);
    }

private:
    const char* path_;
};

} // namespace apptest

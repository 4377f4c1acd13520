// The Qt application, the program's language texts and helpers that answer modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/lang/SiLang.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

class DlgTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Application->Initialize();
        auto* d = new TsiLangDispatcher(Application);
        std::string text;
        if (const char* path = std::getenv("FOLIOPORT_LANG_FILE")) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        d->LoadAllFromText(text);
        TsiLangDispatcher::SetGlobal(d);
    }
};

inline ::testing::Environment* const kDlgTestEnv =
    ::testing::AddGlobalTestEnvironment(new DlgTestEnvironment);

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
    Application->ProcessMessages();
    return c->Peer()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

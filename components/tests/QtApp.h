// One application object per test process, for the tests that draw text or pictures.
#pragma once

#include <QGuiApplication>

inline void EnsureGuiApp() {
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "components_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// One Qt application for a test program, made before the first test on the main thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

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

// Pixel colours without alpha, comparable with a TColor through Rgb.
inline QRgb Rgb(TColor c) {
    return vcl::QColorOf(c).rgb() & 0xFFFFFF;
}
inline QRgb At(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}
// The widget as it paints once the queued work has run.
inline QImage Grab(QWidget* w) {
    Application->ProcessMessages();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
inline QImage Render(TWinControl* c) {
    return Grab(c->Peer());
}

// Shared set-up of the timeline control tests: the application, a shown form, real mouse
// events through the class library and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"

// Registers a Google Test environment that initialises the application before the first test, and
// offers helpers that send mouse events straight to a control's widget and compare colours.
class TimelineCtlEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application->Initialize(); }
};

// Inline, so several source files including this header share one registration; Google Test owns
// the object.
inline ::testing::Environment* const kTimelineCtlEnv =
    ::testing::AddGlobalTestEnvironment(new TimelineCtlEnvironment);

inline void SendMouse(TWinControl* c, QEvent::Type type, int x, int y,
                      Qt::MouseButton button = Qt::LeftButton) {
    QWidget* w = c->Peer();
    // On release the button no longer counts as held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || button == Qt::NoButton ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(x, y), QPointF(w->mapToGlobal(QPoint(x, y))), button, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

inline void DragMouse(TWinControl* c, int x0, int y0, int x1, int y1) {
    SendMouse(c, QEvent::MouseButtonPress, x0, y0);
    SendMouse(c, QEvent::MouseMove, x1, y1);
    SendMouse(c, QEvent::MouseButtonRelease, x1, y1);
}

inline QRgb RgbOf(TColor c) {
    const TColor rgb = ColorToRGB(c);
    // TColor keeps red in the low byte: 0xFF0000 is blue.
    return qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

inline bool NearRgb(QRgb a, QRgb b, int tolerance = 6) {
    // The limit is inclusive for each channel, and alpha is ignored.
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

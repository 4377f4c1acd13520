// Shared set-up of the trim bar and timeline tests: the timeline tests' application and pixel
// helpers, real mouse events through the class library, a form holding a trim bar.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "components/timeline/tests/TimelineTestKit.h"
#include "components/trimbar/KivControlCursors.h"
#include "components/trimbar/KivMultyTrim.h"
#include "platform/vcl/Forms.h"

// A real mouse event through the class library to a windowed control.
inline void SendMouse(TWinControl* c, QEvent::Type type, int x, int y,
                      Qt::MouseButton button = Qt::LeftButton) {
    QWidget* w = c->Peer();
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

// A shown form with one trim bar at (0, 0).
struct TrimOnForm {
    TrimOnForm(int w, int h) {
        form = new TForm(Application);
        form->SetBounds(0, 0, w + 20, h + 20);
        trim = new TKivMultyTrim(form);
        trim->SetParent(form);
        trim->SetBounds(0, 0, w, h);
        form->Show();
    }
    ~TrimOnForm() { delete form; }

    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        SendMouse(trim, type, x, y, button);
    }
    void Hover(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton); }
    void Drag(int x0, int y0, int x1, int y1) { DragMouse(trim, x0, y0, x1, y1); }
    void Click(int x, int y) {
        Send(QEvent::MouseButtonPress, x, y);
        Send(QEvent::MouseButtonRelease, x, y);
    }

    TForm* form = nullptr;
    TKivMultyTrim* trim = nullptr;
};

// The Qt side of a windowed control: a widget class template that hands its events to the
// control's message path. Internal to the class library.
#pragma once

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <type_traits>

#include "platform/vcl/Controls.h"

// Marks every peer widget, whatever its Qt class.
inline constexpr const char* kPeerProperty = "folioportPeer";

// Entry points the peers call; defined in Controls.cpp.
struct PeerBridge {
    // Answers true when the event was consumed by the message path.
    static bool Event(TWinControl* c, QWidget* w, QEvent* e, bool custom);
    static void Paint(TWinControl* c, QWidget* w, QPaintEvent* e);
    static void PaintChildren(TWinControl* c, QWidget* w);
    // Hands the exception in flight to Application->HandleException.
    static void HandleException();
    // The window system moved or resized a top-level window: WM_ENTERSIZEMOVE now,
    // WM_EXITSIZEMOVE once it has kept still for a moment (Forms.cpp).
    static void SizeMoved(TWinControl* c);
    // The toolkit pairs two presses into a double click by time and place alone; the window
    // system also wants both in the same window, with no modal or pop-up window shown between
    // them. Else the press after a dialog that the first click opened (and the user closed at
    // once) would be half a double click, and no click. Forms.cpp reports each press a
    // top-level window gets, and each modal or pop-up window shown (Controls.cpp).
    static void WindowPressed(const QObject* window, ulong timestamp);
    static void ForgetPress();

private:
    // Event's handlers, one per family of events (Controls.cpp).
    struct Events;
};

// `Custom` peers are painted entirely by the control; standard ones by Qt, with the graphic
// children painted over them.
template <typename W> class PeerWidget : public W {
public:
    template <typename... Args>
    explicit PeerWidget(TWinControl* control, bool custom, Args&&... args)
        : W(std::forward<Args>(args)...), control_(control), custom_(custom) {
        this->setMouseTracking(true);
        this->setProperty(kPeerProperty, true);
        if (custom)
            this->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    // Cut off the owner before it goes (our objects own peers, never the other way round).
    void Detach() { control_ = nullptr; }
    TWinControl* Control() const { return control_; }

protected:
    bool event(QEvent* e) override {
        try {
            if (control_ && PeerBridge::Event(control_, this, e, custom_))
                return true;
            // Qt's own handling runs the signal handlers (a button's OnClick) too.
            return W::event(e);
        } catch (...) {
            PeerBridge::HandleException();
            return true;
        }
    }
    void paintEvent(QPaintEvent* e) override {
        if (!control_)
            return W::paintEvent(e);
        if (custom_) {
            PeerBridge::Paint(control_, this, e);
            return;
        }
        W::paintEvent(e);
        PeerBridge::PaintChildren(control_, this);
    }

private:
    TWinControl* control_;
    bool custom_;
};

using VclWidget = PeerWidget<QWidget>;

namespace vcl {
// Connects a Qt signal to a handler that runs the class library's events: exceptions stop here
// (Application->HandleException) instead of unwinding through Qt. Extra signal arguments the
// handler does not take are dropped.
template <typename Sender, typename Base, typename... SigArgs, typename F>
QMetaObject::Connection Connect(Sender* sender, void (Base::*signal)(SigArgs...), F handler) {
    return QObject::connect(sender, signal, sender,
                            [handler = std::move(handler)](SigArgs... args) {
                                try {
                                    if constexpr (std::is_invocable_v<F&, SigArgs...>)
                                        handler(args...);
                                    else
                                        handler();
                                } catch (...) {
                                    PeerBridge::HandleException();
                                }
                            });
}
} // namespace vcl

/*
 * Puts application, screen, form and data module objects on top of Qt widgets and a Windows-style
 * message queue. Two streams of work meet on the UI thread: Qt events, and queued messages or
 * apartment calls, for which a Waker object posts a Qt event that pumps them. InstallHooks makes
 * that link and needs a Qt application object first, so Run, ProcessMessages, HandleMessage and
 * ShowModal go through it. Forms enter themselves in the list held by Application, which the modal
 * code, activation and deferred deletion rely on. Exceptions from handlers are caught at the edge
 * of each loop or callback and passed to one handler.
 */
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <utility>

#include "platform/vcl/ControlMap.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PeerWidget.h"

#include "platform/com/Apartment.h"

// Both objects are built during static initialisation, in this order, when there may be no Qt
// application object yet. That is why methods below test QCoreApplication::instance() before they
// touch Qt.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {

// Qt hands event types from QEvent::User upwards to customEvent, where the Waker picks this one
// out.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x5f0);

// Lives on the UI thread; one pending wake event at a time.
class Waker : public QObject {
public:
    // True from the moment a wake event is posted until customEvent starts on it. Atomic because
    // Wake may be called from threads other than the UI thread.
    std::atomic<bool> pending{false};
    void Wake() {
        // exchange returns the old value, so of ten calls made before the event is delivered only
        // the first posts one. postEvent may be called from any thread and Qt deletes the event
        // afterwards.
        if (!pending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }

    // A pop-up or modal window takes the mouse from whatever control held it, as the window
    // system does (WM_CANCELMODE): its button release never comes back to that control.
    // It also ends the pairing of presses into a double click across it.
    bool eventFilter(QObject* o, QEvent* e) override {
        // Limited to pop-ups and modal windows: showing a child widget or an ordinary window
        // leaves the mouse with the control that holds it.
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && (w->windowType() == Qt::Popup || w->isModal())) {
                PeerBridge::ForgetPress();
                if (TControl* held = GetCaptureControl())
                    held->Perform(WM_CANCELMODE);
            }
        } else if (e->type() == QEvent::MouseButtonPress && o->isWindowType()) {
            // Watches the press on the QWindow, which Qt notifies before the widgets inside it,
            // and passes on the event's own timestamp rather than the time of handling.
            PeerBridge::WindowPressed(o, static_cast<QMouseEvent*>(e)->timestamp());
        }
        // False lets every event go on to its receiver; the filter only observes.
        return false;
    }

protected:
    void customEvent(QEvent* e) override {
        if (e->type() != kWakeEvent)
            return;
        // Cleared before the pump, not after: work queued while the pump runs then posts a fresh
        // event. Cleared afterwards, a wake arriving late in the pump would be swallowed and its
        // work left waiting.
        pending = false;
        try {
            vcl::msgq::PumpThread();
        } catch (...) {
            // Qt does not support exceptions passing through its event delivery, so they end here.
            PeerBridge::HandleException();
        }
    }
};

Waker* g_waker = nullptr;

// The window the user is moving or sizing, and the quiet time that ends it.
HWND g_sizeMoveWnd = nullptr;
// One timer serves all windows, as only one can be moved or sized at a time. SizeMoved makes it on
// the first call.
QTimer* g_sizeMoveTimer = nullptr;
constexpr int kSizeMoveQuietMs = 200;

void EndSizeMove() {
    // The handle is cleared before the message goes out, so a handler that moves a window again
    // starts a new sequence. It is a handle and not a pointer because the control may be gone by
    // the time the timer fires; without a control nothing is sent.
    HWND h = std::exchange(g_sizeMoveWnd, nullptr);
    if (TWinControl* c = FindControl(h))
        c->Perform(WM_EXITSIZEMOVE);
}

// Every top-level form hears when the application gains or loses the user.
void BroadcastActivateApp(bool active) {
    // Loops over a copy: a handler that creates a form makes RegisterForm grow the real list,
    // which would invalidate the iterators. Child forms and forms without a peer are passed over.
    for (TForm* f : std::vector(Application->Forms()))
        if (!f->Parent() && f->Peer())
            f->Perform(WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    TNotifyEvent& event = active ? Application->OnActivate : Application->OnDeactivate;
    if (event)
        event(Application);
}
// The loops of the ShowModal calls now running, in the order they began. They live on the stacks
// of those calls, so each must leave the list before its call returns.
std::vector<QEventLoop*> g_modalLoops;

// QApplication keeps a reference to argc and uses argv for its whole life, so these have static
// storage rather than being locals of Initialize.
int g_argc = 1;
char g_arg0[] = "folioport";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

// Turns a stream of move and size reports into one enter and one exit message. Each report
// restarts the timer: with reports at 0, 50 and 120 ms, WM_ENTERSIZEMOVE goes out at 0 and
// WM_EXITSIZEMOVE at about 320 ms.
void PeerBridge::SizeMoved(TWinControl* c) {
    if (!g_sizeMoveTimer) {
        g_sizeMoveTimer = new QTimer;
        g_sizeMoveTimer->setSingleShot(true);
        g_sizeMoveTimer->setInterval(kSizeMoveQuietMs);
        QObject::connect(g_sizeMoveTimer, &QTimer::timeout, [] {
            try {
                EndSizeMove();
            } catch (...) {
                PeerBridge::HandleException();
            }
        });
    }
    HWND h = c->Handle();
    // A report from a second window closes the sequence of the first before opening its own, so
    // enter and exit messages stay paired.
    if (g_sizeMoveWnd != h) {
        if (g_sizeMoveWnd)
            EndSizeMove();
        g_sizeMoveWnd = h;
        c->Perform(WM_ENTERSIZEMOVE);
    }
    g_sizeMoveTimer->start();
}

// Call it only inside a catch block: the application's handler rethrows the current exception to
// learn its type, and a bare throw with none active ends the process.
void PeerBridge::HandleException() {
    if (Application)
        Application->HandleException(nullptr);
}

namespace vcl {
QCursor CursorFor(TCursor id) {
    // A cursor put in Screen's slot wins over the built-in shape of the same id. The caller gets a
    // QCursor of its own, so the slot can be changed later.
    if (Screen) {
        if (HCURSOR h = Screen->Cursors(id))
            return *static_cast<QCursor*>(h);
    }
    switch (id) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        // Qt names diagonals by the slash they resemble: SizeBDiagCursor runs from bottom left to
        // top right, SizeFDiagCursor the other way.
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
        return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
        return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    // crDefault and ids with neither a slot nor a shape above end up as the arrow.
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
} // namespace vcl

// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

// Made on first use: the object itself exists from the library's start, before the handle
// table may be ready.
HWND TApplication::Handle() const {
    // The window behind the handle has no behaviour of its own: each message goes to the default
    // procedure and its result is returned.
    if (!handle_)
        handle_ = AllocateHWnd(
            [](TMessage& m) { m.Result = DefWindowProc(nullptr, m.Msg, m.WParam, m.LParam); });
    return handle_;
}

TApplication::~TApplication() {
    if (handle_)
        DestroyWindow(handle_);
}

// Keeps the Qt application object if the host program made one. The hooks come second because
// InstallHooks does nothing without an instance.
void TApplication::Initialize() {
    if (!QCoreApplication::instance())
        new QApplication(g_argc, g_argv);
    InstallHooks();
}

// g_waker doubles as the "already done" mark, so repeated calls return at once. The first
// effective call must come from the UI thread: a QObject belongs to the thread that creates it,
// and the Waker's events are delivered there.
void TApplication::InstallHooks() {
    if (g_waker || !QCoreApplication::instance())
        return;
    vcl::msgq::MarkMainThread();
    g_waker = new Waker;
    QCoreApplication::instance()->installEventFilter(g_waker);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, g_waker,
                         [last = gui->applicationState()](Qt::ApplicationState s) mutable {
                             // Qt has more than two states, but only crossing into or out of
                             // ApplicationActive counts. Going from inactive to hidden, for
                             // example, gives false both times and sends nothing.
                             const bool was = last == Qt::ApplicationActive;
                             const bool now = s == Qt::ApplicationActive;
                             last = s;
                             if (was == now)
                                 return;
                             try {
                                 BroadcastActivateApp(now);
                             } catch (...) {
                                 PeerBridge::HandleException();
                             }
                         });
    vcl::msgq::SetMainWakeHandler([] { g_waker->Wake(); });
    vcl::msgq::SetMainMessageHook([this](MSG& msg) {
        bool handled = false;
        if (OnMessage)
            OnMessage(msg, handled);
        return handled;
    });
    vcl::msgq::SetApartmentPump([] { return com::PumpApartment() > 0; });
    // The id is taken here, on the UI thread, and compared when an apartment is created. An
    // apartment made on a worker thread therefore gets no handler that wakes the Qt loop.
    const DWORD mainId = MainThreadID();
    auto hook = [mainId](com::ApartmentId id) {
        if (GetCurrentThreadId() == mainId)
            com::SetApartmentWakeHandler(id, [] { g_waker->Wake(); });
    };
    com::SetApartmentCreatedHook(hook);
    // The created hook reports only later apartments, so one that this thread already has is given
    // its wake handler by hand.
    if (com::ApartmentId id = com::CurrentApartment())
        hook(id);
    // Anything queued before the hooks existed.
    g_waker->Wake();
}

void TApplication::Run() {
    Initialize();
    vcl::StartControlMap();
    if (mainForm_)
        mainForm_->Show();
    // The try block sits inside the loop, so an exception from one turn is reported and the next
    // turn goes on. The wait also ends for queued messages, because the Waker turns them into a Qt
    // event.
    while (!terminated_) {
        try {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            vcl::msgq::PumpThread();
            if (mainForm_ && !mainForm_->Visible() && forms_.empty())
                terminated_ = true;
        } catch (...) {
            HandleException(this);
        }
    }
}

// The flag is set before the loops are told to quit: each ShowModal tests it when its exec returns
// and would otherwise enter exec again. With nested dialogs all of them unwind, not just the
// innermost.
void TApplication::Terminate() {
    terminated_ = true;
    for (QEventLoop* l : g_modalLoops)
        l->quit();
    // Run may be blocked waiting for a Qt event; the wake gives it one so that it sees the flag.
    if (g_waker)
        g_waker->Wake();
    PostQuitMessage(0);
}

void TApplication::ResetTerminated() {
    terminated_ = false;
    MSG msg{};
    // Repeats until none is left, since each call of Terminate posts its own quit message.
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && msg.message == WM_QUIT) {
    }
}

void TApplication::ProcessMessages() {
    // Qt events and the hooks belong to the UI thread, so a worker stops after its own queue.
    if (!IsMainThread()) {
        vcl::msgq::PumpThread();
        return;
    }
    InstallHooks();
    // AllEvents handles what is pending and returns without waiting; HandleMessage is the variant
    // that blocks.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    vcl::msgq::PumpThread();
}

void TApplication::HandleMessage() {
    if (!IsMainThread()) {
        vcl::msgq::WaitForWork(-1);
        vcl::msgq::PumpThread();
        return;
    }
    InstallHooks();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    vcl::msgq::PumpThread();
    // Reached on the UI thread only, after each round of work, so OnIdle is never called from a
    // worker.
    bool done = true;
    if (OnIdle)
        OnIdle(this, done);
}

// Rethrows the exception being handled and sorts it by type, so it must be called from a catch
// block. EAbort is matched before Exception and dropped silently; the rest goes to OnException, or
// to ShowException when no handler is set.
void TApplication::HandleException(TObject* Sender) {
    try {
        throw;
    } catch (EAbort&) {
    } catch (Exception& e) {
        if (OnException)
            OnException(Sender, &e);
        else
            ShowException(&e);
    } catch (std::exception& e) {
        // Wrapped so that OnException always receives an Exception. The wrapper is a local: a
        // handler must copy what it wants to keep, as the pointer ends with the call.
        Exception wrapped(e.what());
        if (OnException)
            OnException(Sender, &wrapped);
        else
            ShowException(&wrapped);
    } catch (...) {
        Exception wrapped("Unknown exception");
        if (OnException)
            OnException(Sender, &wrapped);
        else
            ShowException(&wrapped);
    }
}

// Writes to stderr and opens no window, so reporting an error starts no nested message loop.
void TApplication::ShowException(Exception* E) {
    std::fprintf(stderr, "%s: %s\n", E->ClassName().c_str(), E->Message.c_str());
}

bool TApplication::IsShortCut(WORD shortCut, TForm* from) {
    if (modalLevel_ > 0 || !shortCut)
        return false;
    // The main form is passed over if it is the one that asked or is disabled, but the data
    // modules still get their turn. The first taker ends the search.
    if (mainForm_ && mainForm_ != from && mainForm_->Enabled() &&
        vcl::DispatchShortCut(mainForm_, shortCut))
        return true;
    for (int i = 0; i < Screen->DataModuleCount(); ++i)
        if (vcl::DispatchShortCut(Screen->DataModules(i), shortCut))
            return true;
    return false;
}

void TApplication::SetTitle(const std::string& t) {
    title_ = t;
    if (QCoreApplication::instance())
        QCoreApplication::setApplicationName(QString::fromStdString(t));
}

std::string TApplication::ExeName() const {
    char buf[4096];
    // readlink adds no terminating zero, so the string is built from the returned length. On
    // failure n is -1 and the result is empty.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void TApplication::SetHint(const std::string& h) {
    // OnHint reports changes only; setting the same text again is silent.
    if (h == hint_)
        return;
    hint_ = h;
    if (OnHint)
        OnHint(this);
}
void TApplication::CancelHint() {
    // Tool tips are widgets and need a full QApplication; a core or GUI-only application object is
    // not enough.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QToolTip::hideText();
}
void TApplication::ActivateHint(const TPoint& p) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (TControl* target = FindDragTarget(p, true)) {
        // A control that refuses its hint ends the matter: the application's own hint is shown
        // only where no control lies under the point.
        if (!vcl::HintAllowed(target))
            return;
        // A control without a window of its own has no peer, so the hint is attached to its
        // parent's.
        TWinControl* host = dynamic_cast<TWinControl*>(target);
        if (!host)
            host = target->Parent();
        vcl::ShowControlHint(target, target->ScreenToClient(p), p, host ? host->Peer() : nullptr);
        return;
    }
    if (!hint_.empty())
        QToolTip::showText(QPoint(p.x, p.y), QString::fromStdString(hint_));
}
bool TApplication::Active() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QApplication::activeWindow();
}
void TApplication::BringToFront() {
    if (mainForm_)
        mainForm_->BringToFront();
}
void TApplication::Minimize() {
    if (mainForm_)
        mainForm_->SetWindowState(wsMinimized);
}
void TApplication::Restore() {
    if (mainForm_)
        mainForm_->SetWindowState(wsNormal);
}
// A form can arrive twice, from its constructor and again from CreateForm, hence the search. The
// first form constructed becomes the main form, whether or not CreateForm made it.
void TApplication::RegisterForm(TForm* f) {
    if (std::find(forms_.begin(), forms_.end(), f) == forms_.end())
        forms_.push_back(f);
    if (!mainForm_)
        mainForm_ = f;
}
void TApplication::UnregisterForm(TForm* f) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    // With the main form gone the place is empty, and the next form to register takes it.
    if (mainForm_ == f)
        mainForm_ = nullptr;
}

// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TScreen::~TScreen() {
    for (auto& [id, h] : cursors_)
        DestroyCursorHandle(h);
}
HCURSOR TScreen::Cursors(int id) const {
    auto it = cursors_.find(id);
    return it == cursors_.end() ? nullptr : it->second;
}
void TScreen::SetCursors(int id, HCURSOR cursor) {
    auto it = cursors_.find(id);
    if (it != cursors_.end()) {
        // Storing the same handle again must stop here: going on would destroy the cursor and then
        // keep the dead handle.
        if (it->second == cursor)
            return;
        DestroyCursorHandle(it->second);
    }
    // A null cursor empties the slot, after which CursorFor falls back to the built-in shape.
    if (cursor)
        cursors_[id] = cursor;
    else if (it != cursors_.end())
        cursors_.erase(it);
}
void TScreen::SetCursor(TCursor c) {
    if (c == cursor_)
        return;
    // Qt keeps override cursors on a stack, and this class holds at most one entry there. Going
    // crDefault, crHourGlass, crHelp, crDefault does a set, a change and a restore; a second set
    // would need a second restore.
    bool had = cursor_ != crDefault;
    cursor_ = c;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (c == crDefault) {
        if (had)
            QGuiApplication::restoreOverrideCursor();
    } else if (had) {
        QGuiApplication::changeOverrideCursor(vcl::CursorFor(c));
    } else {
        QGuiApplication::setOverrideCursor(vcl::CursorFor(c));
    }
}
TRect TScreen::WorkAreaRect() const {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    if (!s)
        return TRect(0, 0, 1024, 768);
    QRect r = s->availableGeometry();
    // Right and bottom lie one past the last pixel, so they are computed from the size: for left 0
    // and width 1920 this gives 1920, where QRect::right() would give 1919.
    return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
int TScreen::Width() const {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    return s ? s->geometry().width() : 1024;
}
int TScreen::Height() const {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    return s ? s->geometry().height() : 768;
}
int TScreen::PixelsPerInch() const {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    // Adding 0.5 before the cast rounds to the nearest whole number, so 95.6 becomes 96 and not
    // 95.
    return s ? static_cast<int>(s->logicalDotsPerInch() + 0.5) : 96;
}
int TScreen::FormCount() const {
    return static_cast<int>(Application->Forms().size());
}
TForm* TScreen::Forms(int i) const {
    // at() throws std::out_of_range for an index outside the list.
    return Application->Forms().at(i);
}
TForm* TScreen::ActiveForm() const {
    for (TForm* f : Application->Forms())
        if (f->Active())
            return f;
    return nullptr;
}
TWinControl* TScreen::ActiveControl() const {
    TForm* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

HCURSOR CreateCursorHandle(const QCursor& cursor) {
    // The handle owns a heap copy of the cursor, which lives until DestroyCursorHandle is called.
    return new QCursor(cursor);
}
namespace vcl {
bool IsSharedCursor(HCURSOR cursor); // Cursors.cpp
}
void DestroyCursorHandle(HCURSOR h) {
    // Shared cursors have other users and must survive; only handles with an object of their own
    // are deleted.
    if (!vcl::IsSharedCursor(h))
        delete static_cast<QCursor*>(h);
}

// TForm

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
    // Forms start hidden. Virtual calls made from here run TForm's own versions, so a derived
    // class's SetBounds or Dispatch does not take part in this first sizing.
    InitVisible(false);
    SetBounds(0, 0, 320, 240);
    Application->RegisterForm(this);
    ApplyWindowFlags();
}

TForm::~TForm() {
    // Runs first, while the form is still registered and its members are intact. The exception is
    // caught because one leaving a destructor would end the process.
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            PeerBridge::HandleException();
        }
    }
    if (modalLoop_)
        modalLoop_->quit();
    // Also stops a pending Release, which looks for the form in this list before deleting it.
    Application->UnregisterForm(this);
}

void TForm::ApplyWindowFlags() {
    QWidget* w = Peer();
    if (!w || Parent())
        return;
    // Dialog and Tool already contain the Window bit and replace the value, while the frameless
    // and stay-on-top hints are added to it.
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle_) {
    case bsNone:
        f |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        f = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool;
        break;
    default:
        break;
    }
    if (formStyle_ == fsStayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides the widget, so a form that was on screen has to be shown again.
    bool vis = w->isVisible();
    w->setWindowFlags(f);
    if (vis)
        w->show();
}

void TForm::SetBorderStyle(TBorderStyle s) {
    if (s == borderStyle_)
        return;
    borderStyle_ = s;
    ApplyWindowFlags();
}
void TForm::SetFormStyle(TFormStyle s) {
    if (s == formStyle_)
        return;
    formStyle_ = s;
    ApplyWindowFlags();
}

void TForm::PlaceOnScreen() {
    // Only the first showing places the form; later ones keep where the user or program put it.
    if (placed_)
        return;
    placed_ = true;
    TRect wa = Screen->WorkAreaRect();
    TRect base = wa;
    if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        TForm* ref =
            position_ == poMainFormCenter ? Application->MainForm() : dynamic_cast<TForm*>(Owner());
        if (ref && ref != this && ref->Visible())
            base = ref->BoundsRect();
    }
    // The centring positions end here even if no usable reference form was found, and then centre
    // in the work area. In an area of 1920 by 1040 at 0,0 a 320 by 240 form lands at (1920-320)/2
    // = 800 and (1040-240)/2 = 400. With the other positions the bounds stay as set.
    if (position_ == poScreenCenter || position_ == poDesktopCenter || base != wa ||
        position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
        SetBounds(base.left + (base.Width() - Width()) / 2,
                  base.top + (base.Height() - Height()) / 2, Width(), Height());
    }
}

void TForm::ApplyMinMaxInfo(int& width, int& height) {
    QWidget* w = Peer();
    if (!w || Parent())
        return;
    TRect wa = Screen->WorkAreaRect();
    // The structure starts with no minimum and Qt's largest size as the maximum; a handler changes
    // in place what it cares about before Perform returns.
    MINMAXINFO info{};
    info.ptMaxSize = POINT{wa.Width(), wa.Height()};
    info.ptMaxPosition = POINT{wa.left, wa.top};
    info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    int minW = std::clamp<int>(info.ptMinTrackSize.x, 0, QWIDGETSIZE_MAX);
    int minH = std::clamp<int>(info.ptMinTrackSize.y, 0, QWIDGETSIZE_MAX);
    // The lower limit here is the minimum just found, so the maximum can't fall below it, as
    // std::clamp requires. If a handler asks for minimum 400 and maximum 300, both become 400 and
    // a width of 320 is raised to 400.
    int maxW = std::clamp<int>(info.ptMaxTrackSize.x, minW, QWIDGETSIZE_MAX);
    int maxH = std::clamp<int>(info.ptMaxTrackSize.y, minH, QWIDGETSIZE_MAX);
    w->setMinimumSize(minW, minH);
    w->setMaximumSize(maxW, maxH);
    width = std::clamp(width, minW, maxW);
    height = std::clamp(height, minH, maxH);
}

void TForm::SetBounds(int l, int t, int w, int h) {
    // Asked on every call, even with unchanged bounds, because the answer also limits how far the
    // user can resize the window.
    ApplyMinMaxInfo(w, h);
    if (!Parent() && (l != Left() || t != Top() || w != Width() || h != Height())) {
        // A top-level window hears of its new place first and may change it (snapping).
        WINDOWPOS pos{Handle(), nullptr, l, t, w, h, SWP_NOZORDER};
        // The flags tell the handler which half stays the same: a pure move carries SWP_NOSIZE, a
        // pure resize SWP_NOMOVE.
        if (l == Left() && t == Top())
            pos.flags |= SWP_NOMOVE;
        if (w == Width() && h == Height())
            pos.flags |= SWP_NOSIZE;
        Perform(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        l = pos.x, t = pos.y, w = pos.cx, h = pos.cy;
    }
    TCustomControl::SetBounds(l, t, w, h);
}

void TForm::SetVisible(bool v) {
    // For a top-level form the flag alone is not trusted: if the Qt window's state differs from
    // it, the call goes through and brings the two back together.
    if (v == Visible() && (!Peer() || Peer()->isVisible() == v || Parent()))
        return;
    if (Parent()) {
        TCustomControl::SetVisible(v);
        return;
    }
    // Goes directly to TControl, past TCustomControl, since the code below shows and hides the
    // window itself.
    TControl::SetVisible(v);
    if (v) {
        // A hook installed since the last bounds may answer WM_GETMINMAXINFO differently.
        SetBounds(Left(), Top(), Width(), Height());
        // Placing may change the bounds, so it comes before they are given to the window. The
        // window state follows, and OnShow runs last, with the window already shown.
        PlaceOnScreen();
        Peer()->setGeometry(Left(), Top(), Width(), Height());
        Peer()->setWindowTitle(QString::fromStdString(Caption()));
        if (windowState_ == wsMaximized)
            Peer()->showMaximized();
        else if (windowState_ == wsMinimized)
            Peer()->showMinimized();
        else
            Peer()->show();
        DoShow();
    } else {
        Peer()->hide();
        DoHide();
    }
}

void TForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TForm::DoShow() {
    if (OnShow)
        OnShow(this);
}
void TForm::DoHide() {
    if (OnHide)
        OnHide(this);
}

void TForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    // Setting mrNone leaves the dialog running. On a form that is not modal the value is merely
    // stored, and ShowModal resets it when it starts.
    if (r != mrNone && modalLoop_)
        modalLoop_->quit();
}

TModalResult TForm::ShowModal() {
    if (modal_ || Visible())
        throw EInvalidOperation("Cannot make a visible window modal");
    Application->InstallHooks();
    // The flag and the empty result are set before Show, so an OnShow handler can already call
    // Close or set a result.
    modal_ = true;
    modalResult_ = mrNone;
    Application->ModalStarted();
    QEventLoop loop;
    modalLoop_ = &loop;
    g_modalLoops.push_back(&loop);
    Peer()->setWindowModality(Qt::ApplicationModal);
    Show();
    // Our own queue may hold work from before the loop started.
    vcl::msgq::WakeThread(MainThreadID());
    // The result is tested before exec: if OnShow set one, the loop never starts. exec can also
    // return without a result, for example after an exception, and is then entered again.
    while (modalResult_ == mrNone && !Application->Terminated()) {
        try {
            loop.exec();
        } catch (...) {
            PeerBridge::HandleException();
        }
        // A form found hidden without a result counts as cancelled; otherwise the loop would go on
        // with no window to end it.
        if (modalResult_ == mrNone && !Application->Terminated() && !Visible())
            modalResult_ = mrCancel;
    }
    // Removed by value, before the local loop object goes out of scope.
    std::erase(g_modalLoops, &loop);
    modalLoop_ = nullptr;
    // Hidden first: a window made non-modal while shown stays on the toolkit's modal list and
    // blocks every other window for good.
    SetVisible(false);
    Peer()->setWindowModality(Qt::NonModal);
    modal_ = false;
    Application->ModalFinished();
    return modalResult_;
}

bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(this, can);
    return can;
}

void TForm::DoClose(TCloseAction& Action) {
    if (OnClose)
        OnClose(this, Action);
}

void TForm::Close() {
    if (!CloseQuery())
        return;
    // Hiding is the default; OnClose may change it, and caNone keeps the form open just as a
    // refused CloseQuery does.
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone)
        return;
    // A modal form is not hidden here: setting the result ends the loop and ShowModal does the
    // hiding. A result chosen earlier, such as mrOk, is kept.
    if (modal_) {
        if (modalResult_ == mrNone)
            SetModalResult(mrCancel);
        if (action == caFree)
            Release();
        return;
    }
    // Closing the main form ends the program whatever the action, caNone excepted, so caFree and
    // caMinimize have no effect on it.
    if (Application->MainForm() == this) {
        SetVisible(false);
        Application->Terminate();
        return;
    }
    switch (action) {
    case caHide:
        SetVisible(false);
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

// Close is often called from one of the form's own handlers; deleting at once would destroy an
// object whose methods are still on the call stack.
void TForm::Release() {
    TForm* self = this;
    // Runs after the messages queued now; a form deleted meanwhile is skipped.
    vcl::msgq::QueueOnThread(MainThreadID(), [self] {
        auto& forms = Application->Forms();
        if (std::find(forms.begin(), forms.end(), self) != forms.end())
            delete self;
    });
}

// The window manager's close button is the system menu's Close.
bool TForm::PeerCloseRequested() {
    // Sent as a message so that it passes through Dispatch like any other system command and
    // reaches Close there.
    Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
}

TWindowState TForm::WindowState() const {
    // While the window is shown Qt is asked, as the user can minimize or maximize it without
    // SetWindowState being called. Otherwise the stored wish is returned.
    if (Peer() && Peer()->isWindow() && Peer()->isVisible()) {
        if (Peer()->isMinimized())
            return wsMinimized;
        if (Peer()->isMaximized())
            return wsMaximized;
        return wsNormal;
    }
    return windowState_;
}
void TForm::SetWindowState(TWindowState s) {
    // Stored even when the form is hidden; SetVisible applies it at the next showing.
    windowState_ = s;
    if (!Peer() || !Peer()->isVisible() || Parent())
        return;
    if (s == wsMaximized)
        Peer()->showMaximized();
    else if (s == wsMinimized)
        Peer()->showMinimized();
    else
        Peer()->showNormal();
}
TWinControl* TForm::ActiveControl() const {
    QWidget* f = Peer() ? Peer()->focusWidget() : nullptr;
    // The focus may be on a Qt widget inside a control's peer, so the search climbs to the nearest
    // VclWidget. Without one, the control last set is the answer.
    for (QWidget* w = f; w; w = w->parentWidget())
        if (auto* pw = dynamic_cast<VclWidget*>(w))
            return pw->Control();
    return activeControl_;
}
void TForm::SetActiveControl(TWinControl* c) {
    // Only remembered while the form is hidden or the control can't take the focus. Null clears
    // the memory but leaves the focus where it is.
    activeControl_ = c;
    if (c && Visible() && c->CanFocus())
        c->SetFocus();
}
bool TForm::Active() const {
    return Peer() && Peer()->isActiveWindow();
}
void TForm::SetAlphaBlend(bool on, int value) {
    // Switching blending off means fully opaque whatever the value. A value of 128 gives an
    // opacity of 128/255, about 0.5.
    alpha_ = on ? std::clamp(value, 0, 255) : 255;
    if (Peer())
        Peer()->setWindowOpacity(alpha_ / 255.0);
}

void TForm::Dispatch(void* Message) {
    TMessage& m = *static_cast<TMessage*>(Message);
    if (m.Msg == WM_ACTIVATE) {
        if (m.WParam != WA_INACTIVE && OnActivate)
            OnActivate(this);
        else if (m.WParam == WA_INACTIVE && OnDeactivate)
            OnDeactivate(this);
        return;
    }
    if (m.Msg == WM_CLOSE) {
        Close();
        return;
    }
    if (m.Msg == WM_SYSCOMMAND) {
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing: 0xF063 counts as 0xF060, SC_CLOSE. Commands not listed go on to the
        // base class.
        switch (m.WParam & 0xFFF0) {
        case SC_CLOSE:
            Close();
            return;
        case SC_MINIMIZE:
            SetWindowState(wsMinimized);
            return;
        case SC_MAXIMIZE:
            SetWindowState(wsMaximized);
            return;
        case SC_RESTORE:
            SetWindowState(wsNormal);
            return;
        }
    }
    TCustomControl::Dispatch(Message);
}

void TForm::Paint() {
    if (OnPaint)
        OnPaint(this);
}

TFrame::TFrame(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 320, 240);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
    // The list gives IsShortCut its search order, which is the order of construction.
    if (Screen)
        Screen->dataModules_.push_back(this);
}
TDataModule::~TDataModule() {
    // Left before OnDestroy runs, so a shortcut handled during that event no longer reaches this
    // module.
    if (Screen)
        std::erase(Screen->dataModules_, this);
    if (OnDestroy)
        OnDestroy(this);
}
void TDataModule::AfterConstruction() {
    // The constructor can't fire this event: the handler is a member that is still empty then.
    if (OnCreate)
        OnCreate(this);
}

TForm* GetParentForm(TControl* c) {
    // Climbs to the topmost parent, so for a form placed inside another form the outer one is
    // found. A null control, or a topmost parent that is no form, gives null.
    while (c && c->Parent())
        c = c->Parent();
    return dynamic_cast<TForm*>(c);
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // The form does not own the menu; it only forgets the pointer, which Menu() would otherwise
    // keep returning after the menu is destroyed.
    if (Operation == opRemove && AComponent == reinterpret_cast<TComponent*>(menu_))
        menu_ = nullptr;
}

// Where Qt's input differs from the system the class library stands in for, the library
// decides once; each decision here with the synthetic events the window system would send.
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

class Recorder : public TCustomControl {
public:
    explicit Recorder(TComponent* owner) : TCustomControl(owner) {
        TControlStyle s = ControlStyle();
        s << csCaptureMouse << csClickEvents << csDoubleClicks;
        SetControlStyle(s);
        OnClick = [this](TObject*) { log.push_back("click"); };
        OnContextPopup = [this](TObject*, TPoint, bool&) { log.push_back("context"); };
    }
    std::vector<std::string> log;
    std::vector<int> wheel;
    int notchesDown = 0;
    bool shiftInKeyDown = false, ctrlInKeyDown = false;

protected:
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        log.push_back(std::string(b == mbLeft ? "ldown" : "rdown") +
                      (s.Contains(ssDouble) ? "2" : ""));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        log.push_back(b == mbLeft ? "lup" : "rup");
        TCustomControl::MouseUp(b, s, x, y);
    }
    void MouseMove(TShiftState, int x, int y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y) +
                      (MouseCapture() ? " captured" : ""));
    }
    void DblClick() override { log.push_back("dblclick"); }
    bool DoMouseWheel(TShiftState s, int d, TPoint p) override {
        wheel.push_back(d);
        return TCustomControl::DoMouseWheel(s, d, p);
    }
    bool DoMouseWheelDown(TShiftState, TPoint) override {
        ++notchesDown;
        return true;
    }
    void KeyDown(WORD& key, TShiftState) override {
        if (key == 'K') {
            shiftInKeyDown = GetKeyState(VK_SHIFT) < 0;
            ctrlInKeyDown = GetKeyState(VK_CONTROL) < 0;
        }
    }
};

class InputDifferences : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        control = new Recorder(form.get());
        control->SetParent(form.get());
        control->SetBounds(10, 10, 100, 80);
        form->Show();
    }
    void Mouse(QEvent::Type type, Qt::MouseButton b, QPoint p, Qt::MouseButtons held = {}) {
        QWidget* w = control->Peer();
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), b, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    std::unique_ptr<TForm> form;
    Recorder* control = nullptr;
};

TEST_F(InputDifferences, ADoubleClickIsOneClickAndOneDoubleClick) {
    const QPoint p(20, 20);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, p, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, p);
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, p);
    EXPECT_EQ(control->log,
              (std::vector<std::string>{"ldown", "click", "lup", "dblclick", "ldown2", "lup"}));
}

// Clicks through the window path, as the window system sends them: there the toolkit itself
// pairs two presses at one place within its interval into a double click.
class ClicksAroundWindows : public InputDifferences {
protected:
    QWindow* Window() { return form->Peer()->windowHandle(); }
    QPoint Spot() { return control->Peer()->mapTo(form->Peer(), QPoint(20, 20)); }
    // The first click runs `first`; the clicks after it only log.
    void OnFirstClick(std::function<void()> first) {
        control->OnClick = [this, first = std::move(first), done = false](TObject*) mutable {
            control->log.push_back("click");
            if (!std::exchange(done, true))
                first();
        };
    }
    // The log without the moves the window path adds.
    std::vector<std::string> Buttons() const {
        std::vector<std::string> out;
        for (const std::string& e : control->log)
            if (e.rfind("move", 0) != 0)
                out.push_back(e);
        return out;
    }
    // A click at the spot of `window` at the time `ms`, as the toolkit's own tests send one.
    static void ClickAt(QWindow* window, QPoint local, int ms) {
        const QPointF global = window->mapToGlobal(QPointF(local));
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, ms);
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, ms);
    }
};

TEST_F(ClicksAroundWindows, AClickAfterAWindowTheFirstOneOpenedIsAClick) {
    // Each window is shut as soon as it shows, before the second press comes.
    const std::vector<std::pair<const char*, std::function<void()>>> windows = {
        {"modal form",
         [] {
             TForm dialog(nullptr);
             QTimer::singleShot(0, [&dialog] { dialog.SetModalResult(mrOk); });
             dialog.ShowModal();
         }},
        {"toolkit dialog",
         [] {
             QDialog dialog;
             QTimer::singleShot(0, &dialog, &QDialog::reject);
             dialog.exec();
         }},
        {"pop-up menu",
         [] {
             QMenu menu;
             menu.addAction("item");
             QTimer::singleShot(0, &menu, &QMenu::close);
             menu.exec(QPoint(400, 400));
         }},
    };
    const std::vector<std::string> twoClicks = {"ldown", "click", "lup", "ldown", "click", "lup"};
    for (const auto& [what, open] : windows) {
        SCOPED_TRACE(what);
        control->log.clear();
        OnFirstClick(open);
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, Spot());
        EXPECT_EQ(Buttons(), twoClicks);
    }
    // With nothing between them the two presses stay a double click.
    control->log.clear();
    OnFirstClick([] {});
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, Spot());
    EXPECT_EQ(Buttons(),
              (std::vector<std::string>{"ldown", "click", "lup", "dblclick", "ldown2", "lup"}));
}

TEST_F(ClicksAroundWindows, APressInAnotherWindowIsNoFirstHalf) {
    // The first click opens a dialog lying over the spot; the user clicks it there, and clicks
    // the spot again as soon as the dialog has gone.
    int ms = QTest::lastMouseTimestamp + 10000;
    TForm dialog(nullptr);
    dialog.SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    dialog.OnMouseDown = [&dialog](TObject*, TMouseButton, TShiftState, int, int) {
        dialog.SetModalResult(mrOk);
    };
    OnFirstClick([&] {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(dialog.Peer()->windowHandle());
            ClickAt(dialog.Peer()->windowHandle(), Spot(), ms + 1000);
        });
        dialog.ShowModal();
    });
    ClickAt(Window(), Spot(), ms);
    ASSERT_EQ(dialog.ModalResult(), mrOk);
    ClickAt(Window(), Spot(), ms + 1100);
    EXPECT_EQ(Buttons(),
              (std::vector<std::string>{"ldown", "click", "lup", "ldown", "click", "lup"}));
}

TEST_F(InputDifferences, TheContextMenuComesAfterTheRightRelease) {
    const QPoint p(30, 30);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, p, Qt::RightButton);
    // Qt on X11 asks for the menu at the press: the library waits for the release.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, p, control->Peer()->mapToGlobal(p));
    QCoreApplication::sendEvent(control->Peer(), &menu);
    EXPECT_EQ(control->log, std::vector<std::string>{"rdown"});
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, p);
    EXPECT_EQ(control->log, (std::vector<std::string>{"rdown", "rup", "context"}));
}

TEST_F(InputDifferences, APressCapturesUntilItsReleaseWithoutCounting) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(20, 20), Qt::LeftButton);
    EXPECT_TRUE(control->MouseCapture());
    // Qt's implicit grab sends the moves outside the control to it, as a capture would.
    Mouse(QEvent::MouseMove, Qt::NoButton, QPoint(150, 120), Qt::LeftButton);
    EXPECT_EQ(control->log.back(), "move 150,120 captured");
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 120));
    EXPECT_FALSE(control->MouseCapture());
    // Capture is a switch, not a count: one release ends two takes.
    control->SetMouseCapture(true);
    control->SetMouseCapture(true);
    control->SetMouseCapture(false);
    EXPECT_FALSE(control->MouseCapture());
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(InputDifferences, FineWheelStepsArriveWholeAndAddUpToNotches) {
    QWidget* w = control->Peer();
    for (int i = 0; i < 4; ++i) {
        QWheelEvent e(QPointF(20, 20), QPointF(w->mapToGlobal(QPoint(20, 20))), QPoint(),
                      QPoint(0, -30), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    }
    EXPECT_EQ(control->wheel, (std::vector<int>{-30, -30, -30, -30}));
    EXPECT_EQ(control->notchesDown, 1);
}

TEST_F(InputDifferences, KeyStateIsTheStateAtTheEvent) {
    control->SetTabStop(true);
    QWidget* w = control->Peer();
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w, &shift);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier, "K");
    QCoreApplication::sendEvent(w, &k);
    EXPECT_TRUE(control->shiftInKeyDown);
    EXPECT_FALSE(control->ctrlInKeyDown);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0);
    // A mouse event carries its modifiers too: Ctrl held at a click reads as held.
    QMouseEvent click(QEvent::MouseMove, QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))),
                      Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
    QCoreApplication::sendEvent(w, &click);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) < 0);
    QKeyEvent k2(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QCoreApplication::sendEvent(w, &k2);
    EXPECT_FALSE(control->ctrlInKeyDown); // released by the time of this key
    // Input that does not come through the window system (messages performed by code,
    // tests) reads the state set directly.
    vcl::msgq::SetKeyDown(VK_CONTROL, true);
    control->Perform(WM_KEYDOWN, 'K', 0);
    EXPECT_TRUE(control->ctrlInKeyDown);
    vcl::msgq::SetKeyDown(VK_CONTROL, false);
}

} // namespace

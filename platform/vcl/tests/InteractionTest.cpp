// The window keeps answering its user: modal loops, action links, the application hook.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// Input through the window system's path, where the toolkit applies modality.
void SystemClick(TWinControl* c) {
    // The control needs a Peer whose top-level widget already has a window handle, so its form
    // must have been shown before this is called.
    QWidget* w = c->Peer();
    // Positions sent to a window handle count from the top-level widget's corner, so the control's
    // centre is mapped there. A button at (10, 10) of size 80 by 25, directly on the form's peer,
    // is clicked at (10 + 40, 10 + 12) = (50, 22).
    const QPoint at = w->mapTo(w->window(), QPoint(w->width() / 2, w->height() / 2));
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {}, at);
}
// The key goes to the window, which passes it on to its focus widget; that is why the focus is set
// first. Without it the key would go to whichever control had the focus before.
void SystemKey(TWinControl* c, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    c->Peer()->setFocus();
    QTest::keyClick(c->Peer()->window()->windowHandle(), key, mods);
}

// A shown main form with one button, as the program's window would be.
struct MainWindow {
    // Members are initialised in the order they are declared, so form has to stay above button,
    // which takes it as its owner.
    TForm* form = new TForm(Application);
    TButton* button = new TButton(form);
    int clicks = 0;
    MainWindow() {
        form->SetBounds(50, 50, 200, 120);
        button->SetParent(form);
        button->SetBounds(10, 10, 80, 25);
        // The handler keeps a pointer to this object, so a MainWindow has to stay where it was
        // built and must not be copied.
        button->OnClick = [this](TObject*) { ++clicks; };
        form->Show();
        // Lets the events that Show queued run, so the window is up before a test sends input to
        // its handle.
        Application->ProcessMessages();
    }
    // The form owns the button, so deleting the form releases both.
    ~MainWindow() { delete form; }
};

// Each round runs a fresh dialog, ends it in one of four ways and then checks that the main window
// takes clicks again. A loop that left its modality behind would fail the last click.
TEST(ModalLoop, WindowAnswersAfterEveryWayOfEndingTheDialog) {
    MainWindow main;
    using Ender = std::function<void(TForm*)>;
    const std::vector<std::pair<const char*, Ender>> enders = {
        {"button", [](TForm* d) { d->SetModalResult(mrOk); }},
        {"close", [](TForm* d) { d->Close(); }},
        {"window manager", [](TForm* d) { d->Peer()->windowHandle()->close(); }},
        {"Escape",
         [](TForm* d) {
             // The Cancel button is the dialog's only child, so it is control 0.
             auto* cancel = dynamic_cast<TButton*>(d->Controls(0));
             // The button itself gets no focus and no click here. The result can only become
             // mrCancel because SetCancel(true) ties Escape to the button.
             SystemKey(d, Qt::Key_Escape);
             EXPECT_EQ(d->ModalResult(), mrCancel);
             // If Escape did not end the dialog, the click does, so ShowModal returns and the test
             // reports a failure instead of hanging in the loop.
             if (d->ModalResult() == mrNone)
                 cancel->Click();
         }},
    };
    for (const auto& [name, end] : enders) {
        SCOPED_TRACE(name);
        auto* dialog = new TForm(Application);
        auto* cancel = new TButton(dialog);
        cancel->SetParent(dialog);
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
        bool blocked = false;
        dialog->OnShow = [&](TObject*) {
            // OnShow comes while the dialog is still being opened, so the work is queued and runs
            // once the modal loop handles messages. The captured locals stay valid because
            // ShowModal does not return until the queued call has ended the dialog.
            vcl::msgq::QueueOnThread(MainThreadID(), [&, dialog] {
                // While the dialog runs the main window takes no clicks.
                SystemClick(main.button);
                // The counter is 0 at the start of each round, so a 0 after the click means the
                // main window did not get it.
                blocked = main.clicks == 0;
                end(dialog);
            });
        };
        dialog->ShowModal();
        EXPECT_TRUE(blocked);
        EXPECT_FALSE(dialog->Visible());
        // A modal widget left behind would go on blocking the main window; the click below checks
        // the same thing from the user's side.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        SystemClick(main.button);
        // Exactly 1 also shows that the click made during the dialog was dropped and not kept back
        // for later.
        EXPECT_EQ(main.clicks, 1);
        main.clicks = 0;
        delete dialog;
    }
}

// The inner dialog runs inside a queued call of the outer one's loop, so two modal loops are
// stacked. The outer result can be set only after the inner ShowModal has returned.
TEST(ModalLoop, NestedDialogsEndInnermostFirstAndTheWindowStillAnswers) {
    MainWindow main;
    auto* outer = new TForm(Application);
    // Owned by outer, so the single delete at the end releases both dialogs.
    auto* inner = new TForm(outer);
    TModalResult innerResult = mrNone;
    outer->OnShow = [&](TObject*) {
        vcl::msgq::QueueOnThread(MainThreadID(), [&] {
            // This call blocks within the outer loop until the inner form gets mrNo. Only then
            // does the next line give the outer form mrYes, and so each loop ends with its own
            // result.
            innerResult = inner->ShowModal();
            outer->SetModalResult(mrYes);
        });
    };
    inner->OnShow = [&](TObject*) {
        vcl::msgq::QueueOnThread(MainThreadID(), [&] { inner->SetModalResult(mrNo); });
    };
    EXPECT_EQ(outer->ShowModal(), mrYes);
    EXPECT_EQ(innerResult, mrNo);
    SystemClick(main.button);
    EXPECT_EQ(main.clicks, 1);
    delete outer;
}

// An action list kept in a data module, as the program keeps its actions.
struct ActionModule {
    // The module owns the list and the action, and Application owns the module, so the action
    // depends on no form. Deleting the module releases all three.
    TDataModule* module = new TDataModule(Application);
    TActionList* list = new TActionList(module);
    TAction* action = new TAction(module);
    int runs = 0;
    ActionModule(TShortCut sc) {
        action->SetActionList(list);
        action->SetCaption("&Add File(s)...");
        action->SetShortCut(sc);
        action->OnExecute = [this](TObject*) { ++runs; };
    }
    ~ActionModule() { delete module; }
};

// One action serves a button and a menu item, and runs counts its executions through either.
// Neither control has an OnClick of its own, so a rise in runs can come only through the link.
TEST(ActionLinks, LinkedControlsAndMenuItemsRunTheirAction) {
    // Declared before main so that it is destroyed after it: the linked button and menu item go
    // before the action they refer to.
    ActionModule actions(scCtrl | 'O');
    MainWindow main;
    auto* linked = new TButton(main.form);
    linked->SetParent(main.form);
    linked->SetBounds(100, 10, 80, 25);
    // Linking also carries the action's properties over: the button was given no caption, yet
    // shows the action's one below.
    LinkControlToAction(linked, actions.action);
    EXPECT_EQ(linked->Action(), actions.action);
    EXPECT_EQ(linked->Caption(), "&Add File(s)...");
    SystemClick(linked);
    EXPECT_EQ(actions.runs, 1);

    auto* menu = new TMainMenu(main.form);
    auto* file = new TMenuItem(main.form);
    file->SetCaption("&File");
    auto* add = new TMenuItem(main.form);
    file->Add(add);
    menu->Items()->Add(file);
    LinkMenuItemToAction(add, actions.action);
    EXPECT_EQ(add->Action(), actions.action);
    EXPECT_EQ(add->ShortCut(), static_cast<TShortCut>(scCtrl | 'O'));
    // Clicks the item in code, without opening the menu; this brings the count from 1 to 2.
    add->Click();
    EXPECT_EQ(actions.runs, 2);

    // A disabled action runs from nowhere.
    actions.action->SetEnabled(false);
    // Both ways in are tried, the menu item and the button, and the count has to stay at 2.
    add->Click();
    SystemClick(linked);
    EXPECT_EQ(actions.runs, 2);
    actions.action->SetEnabled(true);

    // Relinking to another action leaves the first.
    TAction other(nullptr);
    int otherRuns = 0;
    other.OnExecute = [&](TObject*) { ++otherRuns; };
    LinkControlToAction(linked, &other);
    SystemClick(linked);
    EXPECT_EQ(actions.runs, 2);
    EXPECT_EQ(otherRuns, 1);
    // Locals are destroyed in reverse order, so other goes before main and its button. The link is
    // cut while both still exist.
    linked->SetAction(nullptr);
}

// No control is linked to the action here. The form has no knowledge of the module, so the key has
// to find the action through the application.
TEST(ActionLinks, ShortcutsOfADataModulesActionsReachAnyForm) {
    struct Case {
        const char* name;
        TShortCut sc;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    // Each row gives one key twice, as the action's shortcut and as the Qt input that should match
    // it. Keypad plus needs KeypadModifier to count as VK_ADD, and Qt reports Tab with Shift as
    // Key_Backtab, not as Key_Tab.
    const Case cases[] = {
        {"Ctrl+O", scCtrl | 'O', Qt::Key_O, Qt::ControlModifier},
        {"Ctrl+Right", scCtrl | VK_RIGHT, Qt::Key_Right, Qt::ControlModifier},
        {"Ctrl+Num+", scCtrl | VK_ADD, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier},
        {"Ctrl+Shift+Tab", scCtrl | scShift | VK_TAB, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier},
        {"F1", VK_F1, Qt::Key_F1, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so only one shortcut exists at a time and runs starts at 0.
        ActionModule actions(c.sc);
        MainWindow main;
        SystemKey(main.button, c.key, c.mods);
        EXPECT_EQ(actions.runs, 1);
        // The button has the focus while the key arrives, and the shortcut must not press it as
        // well.
        EXPECT_EQ(main.clicks, 0);
    }
}

// What the application's message hook and the focused control's procedure see.
struct HookProbe {
    // Message and wParam of each watched message, in order of arrival: hooked is filled by the
    // application's hook, delivered by the target's window procedure.
    std::vector<std::pair<UINT, WPARAM>> hooked, delivered;
    // Decides whether the hook keeps a message. The default answers false, so everything goes on
    // to the control until a test sets its own.
    std::function<bool(const MSG&)> handle = [](const MSG&) { return false; };
    // Presses of Shift, Ctrl and Alt by themselves are left out, so a combination logs only its
    // main key: Ctrl with keypad plus gives VK_ADD and nothing for Ctrl.
    static bool Watched(UINT msg, WPARAM key) {
        if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)
            return key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU;
        return msg == WM_CHAR || msg == WM_DROPFILES;
    }
    HookProbe(TWinControl* target) {
        Application->OnMessage = [this](MSG& m, bool& handled) {
            if (Watched(m.message, m.wParam)) {
                // The wParam of WM_DROPFILES is a handle whose value a test cannot predict, so 0
                // is stored in its place.
                hooked.emplace_back(m.message, m.message == WM_DROPFILES ? 0 : m.wParam);
                handled = handle(m);
            }
        };
        // The former procedure is captured before the new one replaces it and is called for every
        // message, logged or not, so the control behaves as it did before.
        target->WindowProc = [this, old = target->WindowProc](TMessage& m) {
            if (Watched(m.Msg, m.WParam))
                delivered.emplace_back(m.Msg, m.Msg == WM_DROPFILES ? 0 : m.WParam);
            old(m);
        };
    }
    // Application outlives the probe and its hook refers to the probe's members, so the hook is
    // taken off before they go.
    ~HookProbe() { Application->OnMessage = nullptr; }
};

TEST(ApplicationHook, SeesKeysOnceBeforeTheFocusedControl) {
    MainWindow main;
    // The panel puts a parent between the edit and the form, so an unused key has more than one
    // step to climb.
    auto* panel = new TPanel(main.form);
    panel->SetParent(main.form);
    panel->SetBounds(0, 40, 200, 60);
    auto* edit = new TEdit(main.form);
    edit->SetParent(panel);
    edit->SetBounds(5, 5, 100, 22);
    HookProbe probe(edit);
    using Keys = std::vector<std::pair<UINT, WPARAM>>;

    // Unhandled: the hook first, then the control; a key the edit leaves climbs to its
    // parents without reaching the hook again.
    SystemKey(edit, Qt::Key_F5);
    SystemKey(edit, Qt::Key_7);
    SystemKey(edit, Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier);
    SystemKey(edit, Qt::Key_0, Qt::KeypadModifier);
    SystemKey(edit, Qt::Key_F12, Qt::AltModifier);
    // Only the keys that type something are followed by WM_CHAR: '7' and keypad 0, but not F5, F12
    // or Ctrl with keypad plus. Alt turns the key message into WM_SYSKEYDOWN.
    const Keys all = {{WM_KEYDOWN, VK_F5},    {WM_KEYDOWN, '7'},        {WM_CHAR, '7'},
                      {WM_KEYDOWN, VK_ADD},   {WM_KEYDOWN, VK_NUMPAD0}, {WM_CHAR, '0'},
                      {WM_SYSKEYDOWN, VK_F12}};
    // Comparing whole lists catches repeats too: a key passing the hook again on its way to the
    // panel or form would add an entry.
    EXPECT_EQ(probe.hooked, all);
    EXPECT_EQ(probe.delivered, all);

    // Handled by the hook: the control never sees it, and no character follows.
    probe.hooked.clear();
    probe.delivered.clear();
    // VK_NEXT is the virtual key of Page Down. The test on the message leaves everything but its
    // WM_KEYDOWN to the control.
    probe.handle = [](const MSG& m) { return m.message == WM_KEYDOWN && m.wParam == VK_NEXT; };
    SystemKey(edit, Qt::Key_PageDown);
    SystemKey(edit, Qt::Key_A);
    // The key message carries the virtual key 'A', the character message the typed 'a'. VK_NEXT is
    // in this list but missing from the next one, since the hook kept it.
    EXPECT_EQ(probe.hooked, (Keys{{WM_KEYDOWN, VK_NEXT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}));
    EXPECT_EQ(probe.delivered, (Keys{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}));
}

TEST(ApplicationHook, SeesDroppedFilesBeforeTheWindow) {
    MainWindow main;
    // A window has to be registered for dropped files before it is sent WM_DROPFILES.
    DragAcceptFiles(main.form->Handle(), TRUE);
    HookProbe probe(main.form);
    std::vector<std::string> names;
    HWND target = nullptr;
    // The event and its data live on the stack and are delivered by a direct call, so the hook has
    // run and names is filled when drop returns.
    auto drop = [&] {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/b c.txt")});
        QDropEvent e(QPointF(12, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // event is protected in QWidget but public in QObject. The call through the base still
        // reaches the widget's own override, as the method is virtual.
        static_cast<QObject*>(main.form->Peer())->event(&e);
    };
    probe.handle = [&](const MSG& m) {
        auto h = reinterpret_cast<HDROP>(m.wParam);
        target = m.hwnd;
        // The index 0xFFFFFFFF asks for the number of files instead of a name. It is asked once,
        // giving 2 here, and the loop then fetches names 0 and 1.
        for (UINT i = 0, n = DragQueryFile(h, 0xFFFFFFFF, nullptr, 0); i < n; ++i) {
            char buf[256];
            DragQueryFile(h, i, buf, sizeof buf);
            names.push_back(buf);
        }
        // Whoever handles the message has to release the drop handle, and only after the last name
        // is read. Returning true then keeps the message from the form.
        DragFinish(h);
        return true;
    };
    drop();
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/a.pdf", "/tmp/b c.txt"}));
    EXPECT_EQ(target, main.form->Handle());
    // Two files dropped together make one message, not one for each file.
    EXPECT_EQ(probe.hooked.size(), 1u);
    EXPECT_TRUE(probe.delivered.empty());
}

// Messages a form gets from the window system rather than from input.
struct SystemMessages {
    std::vector<std::pair<UINT, WPARAM>> seen;
    explicit SystemMessages(TForm* form) {
        form->WindowProc = [this, old = form->WindowProc](TMessage& m) {
            // The sizing messages are logged with 0, the other two with their wParam, which says
            // which command it was or whether the application became active.
            if (m.Msg == WM_ENTERSIZEMOVE || m.Msg == WM_EXITSIZEMOVE || m.Msg == WM_SYSCOMMAND ||
                m.Msg == WM_ACTIVATEAPP)
                seen.emplace_back(
                    m.Msg, m.Msg == WM_ENTERSIZEMOVE || m.Msg == WM_EXITSIZEMOVE ? 0 : m.WParam);
            old(m);
        };
    }
};

TEST(WindowSystem, SizingEndsWithExitSizeMoveOnceTheWindowKeepsStill) {
    MainWindow main;
    SystemMessages probe(main.form);
    // A user's drag: several sizes in a row make one sizing.
    for (int w : {220, 240, 260})
        main.form->Peer()->resize(w, 140);
    // All three resizes have been handled by now, yet only the start is logged: the end is held
    // back as long as sizes may still follow.
    Application->ProcessMessages();
    using Seen = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(probe.seen, (Seen{{WM_ENTERSIZEMOVE, 0}}));
    // The end comes only after the window has been still for a while, so messages are pumped until
    // the second entry appears. The assert stops the test if it never does.
    ASSERT_TRUE(PumpUntil([&] { return probe.seen.size() == 2; }));
    EXPECT_EQ(probe.seen, (Seen{{WM_ENTERSIZEMOVE, 0}, {WM_EXITSIZEMOVE, 0}}));
    EXPECT_EQ(main.form->Width(), 260);
    // Our own SetBounds is no user sizing.
    probe.seen.clear();
    // Both the position and the size change, so this would be logged if the form took its own
    // placement for a user's drag.
    main.form->SetBounds(60, 60, 300, 150);
    Application->ProcessMessages();
    EXPECT_TRUE(probe.seen.empty());
}

TEST(WindowSystem, CloseRequestBecomesSystemCommandAndActivationReachesForms) {
    MainWindow main;
    auto* other = new TForm(Application);
    other->SetBounds(300, 50, 100, 100);
    other->Show();
    SystemMessages probe(other);
    bool closed = false;
    // caHide keeps the form object alive after closing, so it can still be examined here and
    // deleted at the end.
    other->OnClose = [&](TObject*, TCloseAction& a) {
        closed = true;
        a = caHide;
    };
    other->Peer()->windowHandle()->close();
    Application->ProcessMessages();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(other->Visible());
    // front() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(probe.seen.empty());
    // The close request has to arrive as a system command before anything else, so a window
    // procedure gets the chance to see it before the form closes.
    EXPECT_EQ(probe.seen.front(), std::make_pair(static_cast<UINT>(WM_SYSCOMMAND), SC_CLOSE));

    // The application losing and regaining the user, as the toolkit announces it.
    SystemMessages mainProbe(main.form);
    std::vector<std::string> events;
    Application->OnActivate = [&](TObject*) { events.push_back("activate"); };
    Application->OnDeactivate = [&](TObject*) { events.push_back("deactivate"); };
    // Emits the application's signal by its name without any real change of state. The direct
    // connection runs the receivers before announce returns, so the events can be compared right
    // after it.
    auto announce = [](Qt::ApplicationState state) {
        QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection,
                                  Q_ARG(Qt::ApplicationState, state));
    };
    const Qt::ApplicationState start = QGuiApplication::applicationState();
    // The run may start with the application inactive. Announcing Active first gives the steps
    // below a known starting point, and the clearing after it drops whatever that caused.
    if (start != Qt::ApplicationActive)
        announce(Qt::ApplicationActive);
    events.clear();
    mainProbe.seen.clear();
    announce(Qt::ApplicationInactive);
    announce(Qt::ApplicationHidden); // still away: no second notice
    announce(Qt::ApplicationActive);
    // Three announcements give two events, because going from inactive to hidden does not count as
    // leaving again.
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate", "activate"}));
    using Seen = std::vector<std::pair<UINT, WPARAM>>;
    EXPECT_EQ(mainProbe.seen, (Seen{{WM_ACTIVATEAPP, FALSE}, {WM_ACTIVATEAPP, TRUE}}));
    // Brings the application's idea of its state back to the one found at the start, so later
    // tests do not inherit a made-up one.
    if (start != Qt::ApplicationActive)
        announce(start);
    // Both handlers refer to the local events vector, so they are removed before it goes out of
    // scope.
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    delete other;
}

// A dialog with a line, a memo on a panel, and OK (Default) and Cancel buttons.
struct DialogForm {
    TForm* form = new TForm(Application);
    TEdit* edit = new TEdit(form);
    TPanel* panel = new TPanel(form);
    TMemo* memo = new TMemo(form);
    TButton* ok = new TButton(form);
    TButton* cancel = new TButton(form);
    // Names are appended, not assigned, so a key that pressed both buttons would show up as
    // "okcancel" and one that pressed twice as "okok".
    std::string clicked;
    DialogForm() {
        form->SetBounds(60, 60, 300, 200);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 120, 22);
        panel->SetParent(form);
        panel->SetBounds(10, 40, 200, 80);
        memo->SetParent(panel);
        memo->SetBounds(5, 5, 150, 60);
        // Both buttons get the same treatment. With a width of 75 OK ends at 205, which leaves 5
        // pixels before Cancel at 210.
        for (auto [b, name, left] :
             {std::tuple{ok, "ok", 130}, std::tuple{cancel, "cancel", 210}}) {
            b->SetParent(form);
            b->SetBounds(left, 140, 75, 25);
            b->OnClick = [this, name](TObject*) { clicked += name; };
        }
        // Default and Cancel decide which key presses a button; ModalResult is what the press then
        // gives the form. The tests check the two separately, through clicked and the form's
        // result.
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        form->Show();
        Application->ProcessMessages();
    }
    ~DialogForm() { delete form; }
};

// Each case prepares a fresh dialog, sends one key to the control that setUp returns, and compares
// the pressed button and the form's result. An empty clicked means that no button may react.
TEST(DialogKeys, ReturnAndEscapePressTheFormsDefaultAndCancelButtons) {
    const struct {
        const char* name;
        std::function<TWinControl*(DialogForm&)> setUp; // answers the control with the focus
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* clicked;
    } cases[] = {
        {"Escape in a line", [](DialogForm& d) { return d.edit; }, Qt::Key_Escape, {}, "cancel"},
        {"Return in a line", [](DialogForm& d) { return d.edit; }, Qt::Key_Return, {}, "ok"},
        {"keypad Enter", [](DialogForm& d) { return d.edit; }, Qt::Key_Enter, Qt::KeypadModifier,
         "ok"},
        {"Escape in a memo", [](DialogForm& d) { return d.memo; }, Qt::Key_Escape, {}, "cancel"},
        {"Return in a memo starts a line",
         [](DialogForm& d) { return d.memo; },
         Qt::Key_Return,
         {},
         ""},
        {"Return in a memo without returns",
         [](DialogForm& d) {
             // Without WantReturns the memo leaves Return alone, so the key goes on to the Default
             // button.
             d.memo->SetWantReturns(false);
             return d.memo;
         },
         Qt::Key_Return,
         {},
         "ok"},
        {"Return on a button presses it",
         [](DialogForm& d) { return d.cancel; },
         Qt::Key_Return,
         {},
         "cancel"},
        {"Escape on the Default button",
         [](DialogForm& d) { return d.ok; },
         Qt::Key_Escape,
         {},
         "cancel"},
        {"a disabled Default button",
         [](DialogForm& d) {
             d.ok->SetEnabled(false);
             return d.edit;
         },
         Qt::Key_Return,
         {},
         ""},
        {"a hidden Default button",
         [](DialogForm& d) {
             d.ok->SetVisible(false);
             return d.edit;
         },
         Qt::Key_Return,
         {},
         ""},
        {"a Default button on a hidden panel",
         [](DialogForm& d) {
             // OK itself stays visible and only its parent is hidden, so looking at the button's
             // own Visible would not be enough. At 160 with a width of 30 it fits into the panel's
             // 200.
             d.ok->SetParent(d.panel);
             d.ok->SetBounds(160, 5, 30, 25);
             d.panel->SetVisible(false);
             return d.edit;
         },
         Qt::Key_Return,
         {},
         ""},
        {"no Cancel button",
         [](DialogForm& d) {
             d.cancel->SetCancel(false);
             return d.edit;
         },
         Qt::Key_Escape,
         {},
         ""},
        {"with Ctrl", [](DialogForm& d) { return d.edit; }, Qt::Key_Return, Qt::ControlModifier,
         ""},
        {"a key the control used",
         [](DialogForm& d) {
             // Setting the key to 0 marks it as used, so Escape stops at the edit and never gets
             // as far as the Cancel button.
             d.edit->OnKeyDown = [](TObject*, WORD& key, TShiftState) { key = 0; };
             return d.edit;
         },
         Qt::Key_Escape,
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // setUp changes buttons and handlers, so no form is used for a second case.
        DialogForm d;
        TWinControl* focus = c.setUp(d);
        SystemKey(focus, c.key, c.mods);
        EXPECT_EQ(d.clicked, c.clicked);
        const bool pressed = *c.clicked != 0;
        // The expected result follows from the expected name: "" gives mrNone, "ok" gives mrOk,
        // and "cancel" gives mrCancel.
        EXPECT_EQ(d.form->ModalResult(), !pressed                         ? mrNone
                                         : std::string(c.clicked) == "ok" ? mrOk
                                                                          : mrCancel);
    }
    // The memo took its Return as a new line.
    DialogForm d;
    d.memo->SetText("ab");
    SystemKey(d.memo, Qt::Key_Return);
    EXPECT_EQ(d.memo->Lines()->Count(), 2);
}

// Escape and Return would each press a button here. First the hook takes Escape, then an action's
// shortcut takes Return, and clicked stays empty both times.
TEST(DialogKeys, TheApplicationHookAndShortcutsComeFirst) {
    DialogForm d;
    Application->OnMessage = [](MSG& m, bool& handled) {
        handled = m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE;
    };
    SystemKey(d.edit, Qt::Key_Escape);
    Application->OnMessage = nullptr;
    EXPECT_EQ(d.clicked, "");
    {
        // The block limits the action's life: once the module is deleted, Return no longer belongs
        // to a shortcut.
        ActionModule actions(VK_RETURN);
        SystemKey(d.edit, Qt::Key_Return);
        EXPECT_EQ(actions.runs, 1);
        EXPECT_EQ(d.clicked, "");
    }
    // With the hook gone the same key in the same edit presses Cancel, which shows that the hook
    // was what held it back before.
    SystemKey(d.edit, Qt::Key_Escape);
    EXPECT_EQ(d.clicked, "cancel");
}

TEST(Anchors, AControlAnchoredToNeitherSideKeepsItsCentreInTheMiddle) {
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 400, 300);
    auto* view = new TPanel(form);
    view->SetParent(form);
    view->SetAlign(alClient);
    auto* centred = new TPanel(form);
    centred->SetParent(view);
    // Its centre is at (150 + 50, 100 + 50) = (200, 150), the middle of a 400 by 300 view, so it
    // should be in the middle after the resize as well.
    centred->SetBounds(150, 100, 100, 100);
    // An empty set anchors the panel to no side, so the rule applies both across and down.
    centred->SetAnchors(TAnchors{});
    auto* topOnly = new TPanel(form);
    topOnly->SetParent(view);
    topOnly->SetBounds(0, 10, 100, 20);
    topOnly->SetAnchors(TAnchors{akTop});
    form->Show();
    Application->ProcessMessages();
    form->SetBounds(0, 0, 800, 500);
    Application->ProcessMessages();
    // The view's real client size is read back instead of assuming 800 by 500. At exactly that
    // size the centre belongs at (400, 250), so Left is 350 and Top 200.
    const int w = view->ClientWidth(), h = view->ClientHeight();
    // Half of the panel's 100 is added to get its centre; the tolerance of 1 allows for rounding
    // when a size is odd.
    EXPECT_NEAR(centred->Left() + 50, w / 2, 1);
    EXPECT_NEAR(centred->Top() + 50, h / 2, 1);
    EXPECT_EQ(centred->Width(), 100);
    // Anchored to the top only: its centre keeps its share across (50 of 400 -> 100 of 800),
    // its distance from the top stays.
    EXPECT_NEAR(topOnly->Left() + 50, 100 * w / 800, 1);
    EXPECT_EQ(topOnly->Top(), 10);
    form->Hide();
    delete form;
}

} // namespace

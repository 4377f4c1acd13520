// Application, Screen, forms, frames and data modules.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TForm;
class TDataModule;
class QEventLoop;
class TMainMenu;

enum TModalResultE : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11
};
using TModalResult = int;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNoneForm = bsNone };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Makes the Qt application object when the program has none.
    void Initialize();
    template <typename T> void CreateForm(T*& reference) {
        reference = new T(this);
        RegisterForm(reference);
    }
    // Shows the main form and serves messages until Terminate or the main form closes.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Undoes Terminate: not terminated, no quit waiting in the UI thread's queue. For a
    // process that runs one main form after another (test programs).
    void ResetTerminated();
    // UI thread: Qt events, the queue of posted and sent messages and the apartment calls.
    // A worker: its own queue and apartment calls only, never the UI hooks.
    void ProcessMessages();
    // Waits for one piece of work and runs it (UI thread).
    void HandleMessage();
    void HandleException(TObject* Sender);
    void ShowException(Exception* E);

    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* f) { mainForm_ = f; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& t);
    std::string ExeName() const;
    // Made on first use (the object itself exists from the library's start).
    HWND Handle() const;
    int HintPause() const { return hintPause_; }
    void SetHintPause(int ms) { hintPause_ = ms; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int ms) { hintHidePause_ = ms; }
    int HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int ms) { hintShortPause_ = ms; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool v) { showHint_ = v; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& h);
    void CancelHint();
    // Shows the hint of the control at the screen point p (its CM_HINTSHOW decides), else
    // the application's Hint.
    void ActivateHint(const TPoint& p);
    bool Active() const;
    void BringToFront();
    void Minimize();
    void Restore();
    int ModalLevel() const { return modalLevel_; }
    // Shortcuts no form took: the main form's menus and action lists, then those of every
    // data module; none while a modal dialog runs. `from` was asked already.
    bool IsShortCut(WORD shortCut, TForm* from = nullptr);

    TMessageEvent OnMessage;
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    TNotifyEvent OnHint;
    // Every hint about to show, after its control's CM_HINTSHOW; CanShow false hides it.
    TShowHintEvent OnShowHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Internal: forms and modal loops.
    void RegisterForm(TForm* f);
    void UnregisterForm(TForm* f);
    void ModalStarted() { ++modalLevel_; }
    void ModalFinished() { --modalLevel_; }
    const std::vector<TForm*>& Forms() const { return forms_; }

    // Binds the message queue, the apartment and the hooks to the Qt loop (idempotent).
    void InstallHooks();

private:
    std::atomic<bool> terminated_{false};
    TForm* mainForm_ = nullptr;
    std::string title_;
    std::string hint_;
    mutable HWND handle_ = nullptr;
    int hintPause_ = 500;
    int hintHidePause_ = 2500;
    int hintShortPause_ = 50;
    bool showHint_ = true;
    std::atomic<int> modalLevel_{0};
    std::vector<TForm*> forms_;
};

// The application object: made on first use on the UI thread.
extern TApplication* Application;

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;
    // Cursor slots: negative ids are the built-in shapes; positive ids are loaded by the program.
    HCURSOR Cursors(int id) const;
    // Takes over `cursor` (a handle made by CreateCursorHandle or the resource loader).
    void SetCursors(int id, HCURSOR cursor);
    // The application-wide cursor; crDefault lets each control show its own.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);
    TRect WorkAreaRect() const;
    int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    int Width() const;
    int Height() const;
    int PixelsPerInch() const;
    int FormCount() const;
    TForm* Forms(int i) const;
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const;
    int DataModuleCount() const { return static_cast<int>(dataModules_.size()); }
    TDataModule* DataModules(int i) const { return dataModules_.at(i); }

private:
    friend class TDataModule;
    std::vector<TDataModule*> dataModules_;
    std::map<int, HCURSOR> cursors_;
    TCursor cursor_ = crDefault;
};
extern TScreen* Screen;

// A cursor handle over a Qt cursor (what Screen's slots hold).
HCURSOR CreateCursorHandle(const class QCursor& cursor);
void DestroyCursorHandle(HCURSOR h);

class TForm : public TCustomControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    void Show();
    // Runs its own loop until ModalResult becomes non-zero or the form closes.
    TModalResult ShowModal();
    void Close();
    // Deletes the form once the messages now queued have been handled.
    void Release();
    bool CloseQuery();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    bool Modal() const { return modal_; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle s);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool v) { keyPreview_ = v; }
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* c);
    bool Active() const;
    int AlphaBlendValue() const { return alpha_; }
    void SetAlphaBlend(bool on, int value = 255);
    void SetVisible(bool v) override;
    bool Visible() const { return TControl::Visible(); }
    // A top-level form asks itself WM_GETMINMAXINFO first: the answer bounds the size and the
    // window's resizing (setting the same bounds asks again).
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect ClientRect() const override;
    TPoint ClientOffset() const override;
    TMainMenu* Menu() const { return menu_; }
    // Shows the menu as the form's menu bar; the client area starts below it.
    void SetMenu(TMainMenu* menu);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    bool PeerCloseRequested() override;

protected:
    void Dispatch(void* Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;
    virtual void DoClose(TCloseAction& Action);
    virtual void DoShow();
    virtual void DoHide();

private:
    void ApplyWindowFlags();
    void PlaceOnScreen();
    void ApplyMinMaxInfo(int& width, int& height);
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    bool placed_ = false;
    TBorderStyle borderStyle_ = bsSizeable;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    bool keyPreview_ = false;
    int alpha_ = 255;
    TWinControl* activeControl_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;
    TMainMenu* menu_ = nullptr;
};

// A reusable panel of controls placed on forms.
class TFrame : public TCustomControl {
public:
    explicit TFrame(TComponent* AOwner);
};

// A container of non-visual components.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* AOwner);
    ~TDataModule() override;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // Calls OnCreate (the program calls it after construction, as the form reader would).
    void AfterConstruction();
};

// The form that holds a control (null for a control without one).
TForm* GetParentForm(TControl* c);

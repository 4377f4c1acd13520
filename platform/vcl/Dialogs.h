// Common dialogs and message boxes. Every one goes through a replaceable hook first, so tests
// (and batch runs) answer them without a window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/graphics/Colors.h"

enum class DialogKind { Open, Save, Folder, Color, Print, Message };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    std::string title;
    std::string text;     // message text
    std::string fileName; // the proposed name (open / save)
    std::string initialDir;
    std::string filter; // "Books|*.fb2;*.fb2.zip|All|*.*"
    UINT type = 0;      // MessageBox MB_* flags
    bool multiSelect = false;
    TColor color = 0;
};

struct DialogAnswer {
    bool accepted = false;
    std::vector<std::string> files; // open / save
    std::string folder;
    TColor color = 0;
    int result = 0; // MessageBox: IDOK, IDCANCEL, IDYES, ...
    int filterIndex = 1;
};

namespace vcl {
// Answers true when it answered the request (then no window is shown). Returns the old hook.
using DialogHook = std::function<bool(const DialogRequest& request, DialogAnswer& answer)>;
DialogHook SetDialogHook(DialogHook hook);
} // namespace vcl

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption, 32>;

class TCommonDialog : public TComponent {
public:
    using TComponent::TComponent;
    virtual bool Execute() = 0;
    std::string Title;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
};

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    bool Execute() override;
    std::string FileName;
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
    TStrings* Files() const { return files_.get(); }

protected:
    virtual DialogKind Kind() const { return DialogKind::Open; }

private:
    std::unique_ptr<TStringList> files_;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    DialogKind Kind() const override { return DialogKind::Save; }
};

class TColorDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    bool Execute() override;
    TColor Color = clBlack;
};

class TPrintDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    bool Execute() override;
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
};

// Asks for a folder; true and `directory` set when one was chosen.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);

// clang-format off
inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_APPLMODAL = 0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000,
    MB_TOPMOST = 0x40000, MB_SETFOREGROUND = 0x10000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
    IDNO = 7;
// clang-format on
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = Set<TMsgDlgBtn, 16>;
// Answers an mr* value.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);
void ShowMessage(const std::string& msg);

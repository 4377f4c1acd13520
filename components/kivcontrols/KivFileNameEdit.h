// A skinned one-line edit for a file name, a full file path or a folder path. It refuses
// characters that names may not hold while the user types, cleans pasted text, and checks
// the whole text after every change, showing the reason in a skinned hint under the edit.
//
// Paths are POSIX paths: "/" separates the elements and the backslash is one of the
// refused characters. An absolute path ("/...") is checked by the kind of file system that
// holds it; "//server/share" is a network path.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/skin/SkinEdits.h"
#include "platform/skin/SkinForms.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class QObject;

enum TFileNameType { fntFullName = 0, fntFileNameOnly = 1, fntDirectoryName = 2 };

class TKivFileNameMessages : public TPersistent {
public:
    std::string CheckDrive = "Name must contain disc or network path.";
    std::string ErrorDelimiter = "A file name cannot contain \\\\.";
    std::string ErrorDriveName = "Wrong drive name.";
    std::string ErrorNetName = "Wrong network name.";
    std::string FollowingCharacters =
        "A file name cannot contain any of the following characters: \\/:*?\"<>|";
    std::string ReservedWord = "Name cannot contain reserved words.";
    std::string Spacings = "Name cannot contain spacings.";
};

class TNotifications : public TPersistent {
public:
    bool Beep = true;
    bool ReservedWordEnabled = true;
    bool ToolTip = true;
};

using TKivFileNameEvent =
    std::function<void(TObject* Sender, const std::string& Text, bool& Allow)>;

namespace kivfs {
// Kinds of file systems, as the drive check sees them.
inline constexpr UINT DRIVE_UNKNOWN = 0, DRIVE_NO_ROOT_DIR = 1, DRIVE_REMOVABLE = 2,
                      DRIVE_FIXED = 3, DRIVE_REMOTE = 4, DRIVE_CDROM = 5, DRIVE_RAMDISK = 6;
// The kind of file system that holds `path` (its nearest existing folder): iso9660 and udf
// are CD-ROMs, network file systems are remote, tmpfs and ramfs RAM disks.
UINT GetDriveType(const std::string& path);
} // namespace kivfs

class TKivFileNameEdit : public TspSkinCustomEdit {
public:
    explicit TKivFileNameEdit(TComponent* AOwner);
    ~TKivFileNameEdit() override;

    bool AllowSelectCd() const { return allowSelectCd_; }
    void SetAllowSelectCd(bool v);
    std::string DialogCaption;
    TFileNameType FileNameType() const { return fileNameType_; }
    void SetFileNameType(TFileNameType v);
    TNotifications* Notifications() { return &notifications_; }
    TKivFileNameMessages* WarningMessages() { return &messages_; }
    // The browse button at the right end of the edit.
    bool ButtonMode() const { return buttonMode_; }
    void SetButtonMode(bool v);

    TKivFileNameEvent OnCut;
    TKivFileNameEvent OnPaste;
    TKivFileNameEvent OnWarning;

    // Checks the whole text; every check first hides the hint.
    bool CheckFileName(const std::string& text);
    // False for the characters no name may hold.
    static bool IsValidKey(char32_t key);
    // Cleans a text by the correction rule; answers whether it changed it.
    bool CorrectingName(std::string& text) const;
    // Runs what the browse button does.
    void ButtonClick();

    const std::string& LastValidText() const { return lastValidText_; }
    // The hint window and its timer (1000 ms, five ticks).
    TspSkinHintWindow* HintWindow() const { return hintWindow_; }
    TTimer* HintTimer() const { return timer_; }
    bool HintShowing() const;
    std::string HintText() const;

    // Seams: the drive-kind query and the beep (MessageBeep); null restores the real ones.
    static void SetDriveTypeHook(std::function<UINT(const std::string& path)> hook);
    static void SetBeepHook(std::function<void()> hook);

protected:
    void WndProc(TMessage& Message) override;
    void Change() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool IsDesigning() const;
    bool RefusedChar(char32_t ch) const;
    void CharMessage(TMessage& Message);
    void PasteMessage();
    void CutMessage();
    void EnterMessage();
    void ExitMessage();
    void ShowHintWindow(int x, const std::string& text, bool startTimer);
    void HideHintWindow();
    void Notify();
    int CaretX() const;
    bool CheckDrive(const std::string& text);
    bool CheckReservedWords(const std::string& text);
    bool CheckPath(const std::string& text);
    void OnHintTimer(TObject* Sender);
    void RestoreFormWindowProc();

    bool allowSelectCd_ = false;
    TFileNameType fileNameType_ = fntFullName;
    bool buttonMode_ = false;
    TNotifications notifications_;
    TKivFileNameMessages messages_;
    std::string lastValidText_;
    int hintLimit_ = 5;
    int hintCount_ = 0;
    TForm* parentForm_ = nullptr;
    bool formFound_ = false;
    TWndMethod savedFormWindowProc_;
    bool formHooked_ = false;
    TSaveDialog* saveDialog_ = nullptr;
    TTimer* timer_ = nullptr;
    TspSkinHintWindow* hintWindow_ = nullptr;
    std::unique_ptr<QObject> appEvents_;
    std::unique_ptr<QObject> clipboardKeys_;
    class QAction* buttonAction_ = nullptr;
};

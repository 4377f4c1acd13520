// The action module's one-shot event timer and the intake of files: deferred events, dropped
// files, the start-up tasks and the notices to the main window and the preview. The action
// module owns one TAppEvents and binds what it needs of the main window and of itself through
// TAppEventBindings; an unbound callback is skipped.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/FileIntake.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Messages.h"

#if __has_include("app/documents/DocumentMessages.h")
#include "app/documents/DocumentMessages.h"
#else
inline constexpr UINT WM_TABCHANGED = 1146;
inline constexpr UINT WM_DROPPEDFILES = 1148;
inline constexpr UINT WM_STARTUPTASKS = 1149;
inline constexpr UINT WM_CONVERTCOMPLETE = 1151;
inline constexpr UINT WM_RUNADDFILES = 1153;
inline constexpr UINT WM_DEFERREDEVENT = 1154;
#endif

// The kept record of a deferred event: message, word parameter, long parameter, spare.
struct TAppEventRecord {
    uint32_t Msg = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;
    int32_t Spare = 0;
};
static_assert(sizeof(TAppEventRecord) == 16);

// The message record of SendNotify.
struct TAppNotifyRecord {
    uint32_t Msg = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;
};

// What the timer's events need of the main window and the action module.
struct TAppEventBindings {
    std::function<HWND()> MainWindowHandle;
    std::function<HWND()> PreviewHandle;
    std::function<bool()> MainWindowVisible;
    // TfrmMain::OpenFiles: the list stays ours and is deleted after the call.
    std::function<void(TStrings* files)> OpenFiles;
    // TfrmMain::tabFiles_Change, with the action module as sender and the kept tab index.
    std::function<void(TObject* sender, int tabIndex)> TabChanged;
    // TfrmMain::GetTabCount.
    std::function<int()> TabCount;
    // TAppDataModule::ShowConvertFinished with the kept record.
    std::function<void(const TAppEventRecord& record)> ShowConvertFinished;
    // The actAddFiles action.
    std::function<void()> RunAddFiles;
    // Runs an action by name ("actToPDF").
    std::function<void(const std::string& actionName)> RunAction;
    // The version check of the start-up tasks.
    std::function<void()> CheckVersion;
    // Tells the user why list files of the command line were not read (start-up tasks).
    std::function<void(const std::vector<std::string>& errors)> ShowIntakeErrors;
    // Names the files of the command line or a drop left out for their type, once a batch.
    std::function<void(const std::vector<std::string>& files)> ShowSkippedFiles;
    // Brings the main window to the front (arguments handed over by a second start).
    std::function<void()> BringToFront;
};

class TAppEvents : public TComponent {
public:
    // `sender` is handed to TabChanged (the action module); the owner when null.
    explicit TAppEvents(TComponent* AOwner, TObject* sender = nullptr);
    ~TAppEvents() override;

    // Disabled, 10 ms; its Tag names the event due.
    TTimer* EventTimer;
    TAppEventBindings Bindings;

    // Posts to the main window, then to the preview (a missing handle is skipped).
    void PostNotify(UINT msg, WPARAM wParam, LPARAM lParam);
    // Sends to the main window, then to the preview; answers the preview's result.
    LRESULT SendNotify(const TAppNotifyRecord& message);
    // Keeps a copy of the record and (re)starts the timer with that delay under
    // WM_DEFERREDEVENT: a later call within the delay replaces the event.
    void PostDeferredEvent(const TAppEventRecord& record, unsigned delayMs);
    // WM_DROPFILES: queues the dropped files (not folders) and arms WM_DROPPEDFILES.
    void WMDropFiles(TMessage& message);
    // Arms the start-up tasks (WM_STARTUPTASKS); they wait until the main window is visible.
    void ArmStartupTasks();
    // Arms the Add Files request (WM_RUNADDFILES).
    void ArmAddFiles();

    bool TrimToFreeSlots(TStrings* files);
    // The program's arguments (without its name); the overload reads the running program's.
    void ParseCommandLine();
    void ParseCommandLine(const std::vector<std::string>& arguments);
    // Arguments that a second start handed over: queued after any still waiting, opened and
    // their format selected as at start-up (the version check is not run again); the main
    // window comes to the front.
    void TakeArguments(const std::vector<std::string>& arguments);
    // Reads a list file into the queued files and the start format code (no filtering).
    void LoadFileList(const std::string& path);
    void SelectStartFormat();

    void EventTimer_OnTimer(TObject* Sender);

    TStrings* QueuedFiles() const { return queued_.get(); }
    const TAppEventRecord* KeptEvent() const { return kept_.get(); }
    uint16_t StartFormat() const { return startFormat_; }
    void SetStartFormat(uint16_t code) { startFormat_ = code; }
    // List files that could not be read and are not yet shown (ShowIntakeErrors).
    const std::vector<std::string>& IntakeErrors() const { return errors_; }

private:
    void Arm(intptr_t tag);
    void TakeIntake(appshell::IntakeResult& result);
    void ShowSkipped(std::vector<std::string>& skipped);

    TObject* sender_;
    std::unique_ptr<TStringList> queued_;
    std::unique_ptr<TAppEventRecord> kept_;
    // Deferred records not delivered yet, one per kind, oldest first.
    std::deque<TAppEventRecord> waiting_;
    uint16_t startFormat_ = 0;
    std::vector<std::string> errors_;
    std::vector<std::string> skipped_;
    bool versionChecked_ = false;
    bool raise_ = false;
};

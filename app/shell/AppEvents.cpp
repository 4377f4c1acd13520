/*
 * Runs the shell's delayed work through one timer whose Tag names the event that is due. Drops,
 * command-line arguments and deferred records are first stored in members such as queued_,
 * waiting_ and startFormat_, then the timer is armed, and its handler passes the stored data to
 * the bound callbacks. The appshell functions do the parsing and filtering of paths.
 * ParseCommandLine and LoadFileList only store; what they leave is used when the start-up tasks
 * run, so ArmStartupTasks has to follow them.
 */
#include "app/shell/AppEvents.h"

#include <algorithm>

#include <QCoreApplication>
#include <QStringList>

#include "platform/vcl/Controls.h"

namespace {
constexpr unsigned kIdleInterval = 10;
constexpr unsigned kStartupRetryInterval = 500;
} // namespace

TAppEvents::TAppEvents(TComponent* AOwner, TObject* sender)
    : TComponent(AOwner), EventTimer(new TTimer(this)), sender_(sender ? sender : AOwner) {
    EventTimer->SetName("EventTimer");
    EventTimer->SetEnabled(false);
    EventTimer->SetInterval(kIdleInterval);
    EventTimer->OnTimer = [this](TObject* s) { EventTimer_OnTimer(s); };
}

// The handler captures this, so it is detached before the members it uses are destroyed.
TAppEvents::~TAppEvents() {
    EventTimer->SetEnabled(false);
    EventTimer->OnTimer = nullptr;
}

void TAppEvents::PostNotify(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (HWND main = Bindings.MainWindowHandle ? Bindings.MainWindowHandle() : nullptr)
        PostMessage(main, msg, wParam, lParam);
    if (HWND preview = Bindings.PreviewHandle ? Bindings.PreviewHandle() : nullptr)
        PostMessage(preview, msg, wParam, lParam);
}

LRESULT TAppEvents::SendNotify(const TAppNotifyRecord& message) {
    const WPARAM w = static_cast<WPARAM>(message.WParam);
    const LPARAM l = static_cast<LPARAM>(message.LParam);
    if (HWND main = Bindings.MainWindowHandle ? Bindings.MainWindowHandle() : nullptr)
        SendMessage(main, message.Msg, w, l);
    if (HWND preview = Bindings.PreviewHandle ? Bindings.PreviewHandle() : nullptr)
        return SendMessage(preview, message.Msg, w, l);
    // Without a preview the answer is 0, even when the main window was reached.
    return 0;
}

// There is a single tag, so arming replaces the event that was due before. Deferred records
// survive this because they stay in waiting_ and the handler arms again for them.
void TAppEvents::Arm(intptr_t tag) {
    EventTimer->SetTag(tag);
    EventTimer->SetEnabled(true);
}

// Tab change 1, a finished conversion, then tab change 3 leave two records: tab change 3, in the
// first one's place, and the conversion. The delay of the last call applies to the whole queue;
// the tab change is delivered first and the conversion follows after kIdleInterval.
void TAppEvents::PostDeferredEvent(const TAppEventRecord& record, unsigned delayMs) {
    // This copy serves KeptEvent() and stays after delivery; the handler works from waiting_
    // alone.
    kept_ = std::make_unique<TAppEventRecord>(record);
    // A later record of a kind replaces the waiting one (the last tab change wins); another
    // kind waits its turn, so the end of a run is never lost to a tab click.
    auto same = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const TAppEventRecord& r) { return r.Msg == record.Msg; });
    if (same != waiting_.end())
        *same = record;
    else
        waiting_.push_back(record);
    // Stopping the timer first makes the delay count from this call.
    EventTimer->SetEnabled(false);
    EventTimer->SetInterval(delayMs);
    Arm(WM_DEFERREDEVENT);
}

void TAppEvents::ArmStartupTasks() {
    Arm(WM_STARTUPTASKS);
}

void TAppEvents::ArmAddFiles() {
    Arm(WM_RUNADDFILES);
}

void TAppEvents::WMDropFiles(TMessage& message) {
    HDROP drop = reinterpret_cast<HDROP>(message.WParam);
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0) {
        queued_ = std::make_unique<TStringList>();
        for (UINT i = 0; i < count; ++i) {
            const UINT length = DragQueryFile(drop, i, nullptr, 0);
            if (length == 0)
                continue;
            // The reported length leaves out the terminating null, which the call writes too; the
            // resize below cuts it off again.
            std::string name(length + 1, '\0');
            if (DragQueryFile(drop, i, name.data(), length + 1) != length)
                continue;
            name.resize(length);
            if (appshell::IsQueueableDrop(name))
                queued_->Add(appshell::ResolvedPath(name));
        }
    }
    Arm(WM_DROPPEDFILES);
    message.Result = 1;
    // This releases the drop handle, so it must come after the last DragQueryFile.
    DragFinish(drop);
}

bool TAppEvents::TrimToFreeSlots(TStrings* files) {
    // An unbound TabCount counts as no open tabs.
    return appshell::TrimToFreeSlots(files, Bindings.TabCount ? Bindings.TabCount() : 0);
}

void TAppEvents::ParseCommandLine() {
    std::vector<std::string> arguments;
    if (QCoreApplication::instance()) {
        const QStringList args = QCoreApplication::arguments();
        // Argument 0 is the program's name.
        for (qsizetype i = 1; i < args.size(); ++i)
            arguments.push_back(args[i].toStdString());
    }
    ParseCommandLine(arguments);
}

// The previous queue is dropped even when there are no arguments, and QueuedFiles() is then null.
// With arguments the list exists, though it may be empty. The start format changes only if the
// arguments set one.
void TAppEvents::ParseCommandLine(const std::vector<std::string>& arguments) {
    queued_.reset();
    if (arguments.empty())
        return;
    appshell::IntakeResult result;
    appshell::ParseCommandLine(arguments, result);
    queued_ = std::make_unique<TStringList>();
    TakeIntake(result);
}

void TAppEvents::TakeArguments(const std::vector<std::string>& arguments) {
    appshell::IntakeResult result;
    appshell::ParseCommandLine(arguments, result);
    if (!queued_)
        queued_ = std::make_unique<TStringList>();
    // A start-up still waiting for the window takes these along; otherwise the format of the
    // first start is done with and only these arguments choose one.
    const bool waiting = EventTimer->Enabled() && EventTimer->Tag() == WM_STARTUPTASKS;
    if (!waiting)
        startFormat_ = 0;
    TakeIntake(result);
    raise_ = true;
    if (!waiting)
        ArmStartupTasks();
}

void TAppEvents::LoadFileList(const std::string& path) {
    appshell::IntakeResult result;
    std::string error;
    // A failed load leaves result empty, so TakeIntake then adds nothing and only the error is
    // kept.
    if (!appshell::LoadFileList(path, result, error))
        errors_.push_back(error);
    if (!queued_)
        queued_ = std::make_unique<TStringList>();
    TakeIntake(result);
}

// Adds a result to the stored state; queued_ must already exist. Errors and skipped names are
// moved out, so the caller should not read them from result afterwards.
void TAppEvents::TakeIntake(appshell::IntakeResult& result) {
    for (const auto& f : result.files)
        queued_->Add(f);
    if (result.startFormatSet)
        startFormat_ = result.startFormat;
    for (auto& e : result.errors)
        errors_.push_back(std::move(e));
    for (auto& f : result.skipped)
        skipped_.push_back(std::move(f));
}

void TAppEvents::ShowSkipped(std::vector<std::string>& skipped) {
    if (skipped.empty())
        return;
    // The names are taken out before the callback, so a nested call does not show them twice. They
    // are dropped even when nothing is bound.
    const std::vector<std::string> files = std::move(skipped);
    skipped.clear();
    if (Bindings.ShowSkippedFiles)
        Bindings.ShowSkippedFiles(files);
}

void TAppEvents::SelectStartFormat() {
    const std::string action = appshell::StartFormatActionName(startFormat_);
    if (!action.empty() && Bindings.RunAction)
        Bindings.RunAction(action);
}

void TAppEvents::EventTimer_OnTimer(TObject*) {
    // Stopping first makes each event one-shot and lets the end of this method tell whether a
    // callback has armed a new one.
    EventTimer->SetEnabled(false);
    switch (EventTimer->Tag()) {
    case WM_DROPPEDFILES:
        if (queued_) {
            // Taken off the queue first: a drop while the files open queues anew.
            std::unique_ptr<TStringList> files = std::move(queued_);
            std::vector<std::string> skipped;
            appshell::FilterSupportedFiles(files.get(), &skipped);
            if (Bindings.OpenFiles)
                Bindings.OpenFiles(files.get());
            ShowSkipped(skipped);
        }
        break;
    case WM_DEFERREDEVENT:
        if (!waiting_.empty()) {
            // Copied and removed before the callback runs, since that may post a record of the
            // same kind, which must queue as new rather than overwrite this one.
            const TAppEventRecord record = waiting_.front();
            waiting_.pop_front();
            if (record.Msg == WM_TABCHANGED) {
                if (Bindings.TabChanged)
                    Bindings.TabChanged(sender_, record.WParam);
            } else if (record.Msg == WM_CONVERTCOMPLETE) {
                if (Bindings.ShowConvertFinished)
                    Bindings.ShowConvertFinished(record);
            }
        }
        break;
    case WM_STARTUPTASKS:
        // An unbound MainWindowVisible counts as not visible. The early return keeps both the tag
        // and the longer retry interval, which the code at the end would reset.
        if (!Bindings.MainWindowVisible || !Bindings.MainWindowVisible()) {
            EventTimer->SetInterval(kStartupRetryInterval);
            EventTimer->SetEnabled(true);
            return;
        }
        if (raise_) {
            raise_ = false;
            if (Bindings.BringToFront)
                Bindings.BringToFront();
        }
        if (queued_) {
            std::unique_ptr<TStringList> files = std::move(queued_);
            if (files->Count() > 0 && Bindings.OpenFiles)
                Bindings.OpenFiles(files.get());
        }
        SelectStartFormat();
        ShowSkipped(skipped_);
        // Unlike skipped names, errors stay stored while no callback is bound.
        if (!errors_.empty() && Bindings.ShowIntakeErrors) {
            const std::vector<std::string> errors = std::move(errors_);
            errors_.clear();
            Bindings.ShowIntakeErrors(errors);
        }
        if (!versionChecked_) {
            // Set before the call, so the check runs once per object even if the callback leads
            // back here.
            versionChecked_ = true;
            if (Bindings.CheckVersion)
                Bindings.CheckVersion();
        }
        break;
    case WM_RUNADDFILES:
        if (Bindings.RunAddFiles)
            Bindings.RunAddFiles();
        break;
    default:
        break;
    }
    // An event armed while this one ran keeps its own delay; deferred records that another
    // event pushed aside follow at once.
    if (!EventTimer->Enabled()) {
        // Without this, the delay of a deferred event would also hold back the next drop or Add
        // Files request.
        EventTimer->SetInterval(kIdleInterval);
        if (!waiting_.empty())
            Arm(WM_DEFERREDEVENT);
    }
}

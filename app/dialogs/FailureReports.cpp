/*
 * Turns failed COM calls and exceptions that reach the application into one message per kind, the
 * kind being the text itself. Report asks Admit, which marks the text as showing; Show puts up the
 * dialog and then stores the time that starts the quiet period. The mutex guards the map and the
 * counter.
 */
#include "app/dialogs/FailureReports.h"

#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "components/KivStrings.h"
#include "platform/vcl/Messages.h"

namespace appdlg {

namespace {

using Clock = std::chrono::steady_clock;
// Stands for a message still open, as no clock reading reaches it.
constexpr Clock::time_point kShowing = Clock::time_point::max();

} // namespace

TFailureReports::TFailureReports() {
    std::weak_ptr<bool> alive = alive_;
    previousHandler_ = com::SetFailedCallHandler([this, alive](const com::FailedCall& call) {
        if (!alive.expired())
            Report(call.Message());
        // The operation is abandoned; its exception is the same failure and is not shown twice.
        return com::FailedCallAnswer::Stop;
    });
    previousOnException_ = Application->OnException;
    Application->OnException = [this](TObject*, Exception* e) {
        Report(e && !e->Message.empty() ? e->Message : std::string("unknown exception"));
    };
}

TFailureReports::~TFailureReports() {
    // Comes first, so that a report still queued finds the object gone and drops out.
    alive_.reset();
    com::SetFailedCallHandler(std::move(previousHandler_));
    Application->OnException = std::move(previousOnException_);
}

int TFailureReports::ShownCount() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

bool TFailureReports::Admit(const std::string& what) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    auto it = kinds_.find(what);
    if (it != kinds_.end() && (it->second == kShowing || now - it->second < kQuietAfter))
        return false;
    kinds_[what] = kShowing;
    ++shown_;
    return true;
}

void TFailureReports::Show(const std::string& what) {
    // Shown without the lock, since Admit must be able to turn down other reports while the
    // message is open.
    ShowMessageDlg(KIVUTILS::FormatString(CommonText("errUnexpected"), what), kMsgError,
                   static_cast<uint16_t>(MsgBtn(mbOK)));
    std::lock_guard lock(mutex_);
    kinds_[what] = Clock::now();
}

void TFailureReports::Report(const std::string& what) {
    if (!Admit(what))
        return;
    if (IsMainThread()) {
        Show(what);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // alive is tested when the UI thread gets here, as the object may be gone by then.
    vcl::msgq::QueueOnThread(MainThreadID(), [this, alive, what] {
        if (!alive.expired())
            Show(what);
    });
}

} // namespace appdlg

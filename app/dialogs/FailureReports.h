// Failures the program did not plan for reach the user: a failed COM call that is treated as
// an error, and an exception that escapes a handler. Each is shown in the message dialog,
// once per kind: the same failure repeated while its message shows, or just after it was
// answered (the call's report and then its exception), is not shown again. Reports from
// worker threads are shown on the UI thread; the worker does not wait.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/FailedCall.h"
#include "platform/vcl/Forms.h"

namespace appdlg {

class TFailureReports {
public:
    // Installs the failed-call handler and Application->OnException; the destructor puts
    // back what was there.
    TFailureReports();
    ~TFailureReports();
    TFailureReports(const TFailureReports&) = delete;
    TFailureReports& operator=(const TFailureReports&) = delete;

    // Shows `what` (a failure in the program's words) unless a failure of the same kind is
    // showing or was just answered. Any thread.
    void Report(const std::string& what);
    // How many reports were shown.
    int ShownCount() const;

    // After answering, the same failure is not shown again for this long.
    static constexpr std::chrono::milliseconds kQuietAfter{3000};

private:
    bool Admit(const std::string& what);
    void Show(const std::string& what);

    mutable std::mutex mutex_;
    // Kinds showing (no end yet) or answered, with the time they were answered.
    std::map<std::string, std::chrono::steady_clock::time_point> kinds_;
    int shown_ = 0;
    com::FailedCallHandler previousHandler_;
    TExceptionEvent previousOnException_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace appdlg

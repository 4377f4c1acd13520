// Hands reports from a worker thread to the thread that made the notifier, through a
// registered message posted to a message-only window. A synchronous report blocks the worker
// until the receiver has handled it, or until the notifier is cancelled.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vcl/Messages.h"

class UcpTask;
class UcpSafeNotifier;

enum UcpNotifyKind {
    unkWorkerStarted = 0,
    unkTaskComplete = 1,
    unkWorkerFinished = 2,
    unkTaskProgress = 3
};

class INotifyReceiver {
public:
    // Runs on the notifier's thread.
    virtual void Notify(int kind, UcpTask* task) = 0;

protected:
    ~INotifyReceiver() = default;
};

// One posted report. The task is not referenced.
struct UcpNotificationInfo {
    UcpNotificationInfo(UcpSafeNotifier* n, bool async, int k, UcpTask* t)
        : Notifier(n), Async(async), Kind(k), Task(t) {}
    // Synchronous only; the first answer wins.
    void SetResult(bool value);
    // Asynchronous: false at once; synchronous: waits without limit.
    bool WaitResult();

    UcpSafeNotifier* Notifier;
    const bool Async;
    const int Kind;
    UcpTask* const Task;
    uint64_t Id = 0;
    bool Delivering = false; // guarded by the notifier's list lock

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    bool result_ = false;
};

class UcpSafeNotifier {
public:
    // Make on the receiving thread.
    explicit UcpSafeNotifier(INotifyReceiver* receiver);
    // Cancels, destroys the window (undelivered posts are dropped) and frees the reports.
    virtual ~UcpSafeNotifier();
    UcpSafeNotifier(const UcpSafeNotifier&) = delete;
    UcpSafeNotifier& operator=(const UcpSafeNotifier&) = delete;

    void PostAsync(int kind, UcpTask* task);
    // False at once while cancelled; otherwise true once the receiver has handled it.
    bool PostSync(int kind, UcpTask* task);
    // Setting releases every synchronous report in flight with false.
    void SetCancelled(bool value);
    bool Cancelled() const;
    int InFlightCount() const;

    HWND Window() const { return wnd_; }
    static UINT NotificationMessage();
    static constexpr const char* WindowClassName = "NotifierWindowClass";
    static constexpr const char* WindowTitle = "NotificationTargetWindow";

protected:
    virtual void Deliver(uint64_t id);

private:
    static LRESULT WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
    std::shared_ptr<UcpNotificationInfo> Join(bool async, int kind, UcpTask* task);
    void Post(const std::shared_ptr<UcpNotificationInfo>& info);

    INotifyReceiver* receiver_;
    HWND wnd_ = nullptr;
    mutable std::mutex listLock_;
    // The message carries only the id: a report cancelled or freed before its message
    // arrives is simply not found.
    std::vector<std::shared_ptr<UcpNotificationInfo>> inFlight_;
    uint64_t nextId_ = 1;
    bool cancelled_ = false;
    // Set by the destructor when the receiver frees the notifier while handling a report.
    bool* freedDuringDelivery_ = nullptr;
};

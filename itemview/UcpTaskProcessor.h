// A queue of tasks worked off by one worker thread at a time. Reports (worker started, task
// complete, worker finished) reach the owner on the UI thread through a UcpSafeNotifier.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "itemview/UcpSafeNotifier.h"
#include "itemview/UcpTaskList.h"
#include "platform/vcl/Threads.h"

class UcpTaskProcessor;

using UcpProcessorEvent = std::function<void(UcpTaskProcessor* sender)>;
using UcpTaskCompleteEvent = std::function<void(UcpTaskProcessor* sender, UcpTask* task)>;

// The worker: runs the processor's loop inside a single-threaded COM apartment.
class UcpTaskThread : public TThread {
public:
    explicit UcpTaskThread(UcpTaskProcessor* processor);

protected:
    void Execute() override;

private:
    UcpTaskProcessor* processor_;
};

class UcpTaskProcessor : public INotifyReceiver {
public:
    // Modes: 2 starts a worker on every Add, 3 only on Start; 0 and 1 start none.
    enum { tpmNone = 0, tpmHeld = 1, tpmOnAdd = 2, tpmOnStart = 3 };

    UcpTaskProcessor();
    // Stops, waits for the worker, then frees the queued and completed tasks and every
    // report still in flight, without calling the events.
    virtual ~UcpTaskProcessor();
    UcpTaskProcessor(const UcpTaskProcessor&) = delete;
    UcpTaskProcessor& operator=(const UcpTaskProcessor&) = delete;

    void Notify(int kind, UcpTask* task) override;
    // Ignored while a worker runs.
    virtual void SetMode(int mode);
    virtual void Start();
    // Returns once no worker runs; the task being run is finished first, queued ones stay.
    void Stop();
    // Any thread: posts a progress notice of the task to OnTaskProgress without waiting. The
    // task is not referenced: the receiver compares it with tasks it holds, never touches it.
    void ReportProgress(UcpTask* task);

    int Mode() const { return mode_.load(); }
    bool Running() const { return running_.load(); }
    bool Stopping() const { return stopping_.load(); }
    UcpTaskList& Pending() { return pending_; }
    UcpTaskList& Completed() { return completed_; }
    UcpSafeNotifier& Notifier() { return *notifier_; }

    // Reports raised while stopping are still posted, without waiting.
    std::atomic<bool> DeliverWhileStopping{true};

    UcpProcessorEvent OnStart;
    UcpProcessorEvent OnFinish;
    UcpTaskCompleteEvent OnTaskComplete;
    UcpTaskCompleteEvent OnTaskProgress;

private:
    friend class UcpTaskThread;
    void RunLoop();
    void Report(int kind, UcpTask* task);
    void ReapWorkers(bool all);

    UcpTaskList pending_;
    UcpTaskList completed_;
    std::atomic<int> mode_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::mutex runLock_;
    HANDLE idle_ = nullptr;
    std::unique_ptr<UcpSafeNotifier> notifier_;
    // Workers are joined here rather than freeing themselves, so none outlives the processor.
    std::vector<std::unique_ptr<UcpTaskThread>> workers_;
};

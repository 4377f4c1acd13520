/*
 * Works off queued tasks on a worker thread and sends reports back through the notifier. The
 * worker holds the run lock while it takes tasks from the pending list, runs them, puts them in
 * the completed list and reports them; Notify takes each one out again before calling the owner's
 * event. The idle event is the token that limits the workers: Start takes it, and the worker gives
 * it back when the queue is empty, on a stop or on a failure.
 */
#include "itemview/UcpTaskProcessor.h"

#include "platform/com/Activation.h"

UcpTaskThread::UcpTaskThread(UcpTaskProcessor* processor) : TThread(true), processor_(processor) {}

void UcpTaskThread::Execute() {
    const HRESULT hr = CoInitialize(nullptr);
    try {
        processor_->RunLoop();
    } catch (...) {
        if (SUCCEEDED(hr))
            CoUninitialize();
        throw;
    }
    if (SUCCEEDED(hr))
        CoUninitialize();
}

UcpTaskProcessor::UcpTaskProcessor() {
    // Created signalled, since no worker is due yet and the first Start must be able to take it.
    idle_ = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    notifier_ = std::make_unique<UcpSafeNotifier>(this);
    pending_.SetAddCallback(
        [this](UcpTaskList*, void*) {
            const int m = mode_.load();
            if (m == tpmNone || m == tpmOnAdd)
                Start();
        },
        nullptr);
}

UcpTaskProcessor::~UcpTaskProcessor() {
    // The order matters: the callback goes first so that no Add starts another worker, and the
    // notifier and the event outlive the joined threads, which still use both.
    pending_.SetAddCallback(nullptr, nullptr);
    Stop();
    ReapWorkers(true);
    pending_.Clear();
    completed_.Clear();
    notifier_.reset();
    CloseHandle(idle_);
}

void UcpTaskProcessor::SetMode(int mode) {
    if (running_)
        return;
    mode_ = mode;
}

void UcpTaskProcessor::ReapWorkers(bool all) {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (all || (*it)->Finished()) {
            // Wait before the destructor starts: the thread still makes virtual calls.
            (*it)->WaitFor();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void UcpTaskProcessor::Start() {
    const int m = mode_.load();
    if (m != tpmOnAdd && m != tpmOnStart)
        return;
    // Held from the count to the launch. RunLoop signals idle under the same lock when it finds
    // the queue empty, so a task is either seen by the running worker or finds the event set.
    pending_.Lock();
    // The idle event is auto-reset: only one Start can take it, so one worker per queue.
    if (pending_.GetCount() > 0 && WaitForSingleObject(idle_, 10) == WAIT_OBJECT_0) {
        ReapWorkers(false);
        workers_.push_back(std::make_unique<UcpTaskThread>(this));
        workers_.back()->Start();
    }
    pending_.Unlock();
}

void UcpTaskProcessor::Stop() {
    stopping_ = true;
    notifier_->SetCancelled(true);
    // A worker just started may not hold the run lock yet: wait until none is due, then give
    // the idle state back. The worker never blocks on this thread while cancelled.
    WaitForSingleObject(idle_, INFINITE);
    SetEvent(idle_);
    {
        // The worker signals idle before it leaves RunLoop, so taking the run lock waits for its
        // last report before the flags are reset.
        std::lock_guard lock(runLock_);
        notifier_->SetCancelled(false);
        stopping_ = false;
    }
}

void UcpTaskProcessor::Report(int kind, UcpTask* task) {
    if (notifier_->Cancelled() && DeliverWhileStopping)
        notifier_->PostAsync(kind, task);
    else
        notifier_->PostSync(kind, task);
}

void UcpTaskProcessor::ReportProgress(UcpTask* task) {
    notifier_->PostAsync(unkTaskProgress, task);
}

void UcpTaskProcessor::RunLoop() {
    std::lock_guard lock(runLock_);
    running_ = true;
    // Declared after the lock, so running_ is cleared and the finish is reported before the lock
    // is released, also when an exception leaves the loop.
    struct End {
        UcpTaskProcessor* p;
        ~End() {
            p->running_ = false;
            p->Report(unkWorkerFinished, nullptr);
        }
    } end{this};
    // Prevents a second signal on failure: another Start may have taken the token by then, and an
    // extra one would admit a further worker.
    bool idleSignalled = false;
    try {
        Report(unkWorkerStarted, nullptr);
        for (;;) {
            UcpTask* task = nullptr;
            pending_.Lock();
            task = pending_.GetTask(0);
            if (task) {
                // Taken before Remove, which drops the list's reference and could otherwise free
                // the task.
                task->AddRef();
                pending_.Remove(task);
            } else {
                SetEvent(idle_);
                idleSignalled = true;
            }
            pending_.Unlock();
            if (!task)
                break;
            try {
                task->Run();
            } catch (...) {
                // A failing task still counts as complete (unprocessed) and reaches the owner.
            }
            // Added before the report so that Notify finds it there; the list's reference also
            // keeps the task alive while a posted report is under way.
            completed_.Add(task);
            Report(unkTaskComplete, task);
            task->Release();
            if (stopping_) {
                SetEvent(idle_);
                idleSignalled = true;
                break;
            }
        }
    } catch (...) {
        if (!idleSignalled)
            SetEvent(idle_);
        throw;
    }
}

void UcpTaskProcessor::Notify(int kind, UcpTask* task) {
    switch (kind) {
    case unkWorkerStarted:
        if (OnStart)
            OnStart(this);
        break;
    case unkTaskComplete:
        if (task) {
            // Keeps the task alive through the event once the completed list has let go of it.
            task->AddRef();
            completed_.Remove(task);
            try {
                if (OnTaskComplete)
                    OnTaskComplete(this, task);
            } catch (...) {
                task->Release();
                throw;
            }
            task->Release();
        }
        break;
    case unkWorkerFinished:
        if (OnFinish)
            OnFinish(this);
        break;
    case unkTaskProgress:
        if (OnTaskProgress)
            OnTaskProgress(this, task);
        break;
    default:
        break;
    }
}

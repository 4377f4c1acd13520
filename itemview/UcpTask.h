// A reference-counted unit of background work, run on a task processor's worker thread.
#pragma once

#include <atomic>

class UcpTask {
public:
    UcpTask() = default;
    UcpTask(const UcpTask&) = delete;
    UcpTask& operator=(const UcpTask&) = delete;

    // Worker thread: does the work and answers true when it is done.
    virtual bool Process() = 0;
    virtual int AddRef();
    // Frees the task when the count reaches 0.
    virtual int Release();

    // Answers true at once for a task already processed.
    bool Run();
    int RefCount() const { return refCount_.load(); }

    std::atomic<bool> Processed{false};

protected:
    virtual ~UcpTask() = default;

private:
    std::atomic<int> refCount_{1};
};

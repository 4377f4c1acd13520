// Threads and synchronisation: TThread, critical sections, events and mutexes as kernel
// handles, Sleep and interlocked operations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vcl/Classes.h"

using TThreadMethod = std::function<void()>;

class TThread : public TObject {
public:
    // A suspended thread starts with Start (or Resume); otherwise it starts at once.
    explicit TThread(bool CreateSuspended);
    // Terminates and waits for a running thread (never for a FreeOnTerminate one, which
    // deletes itself).
    ~TThread() override;

    void Start();
    void Resume() { Start(); }
    bool Suspended() const { return !started_; }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    bool FreeOnTerminate() const { return freeOnTerminate_; }
    void SetFreeOnTerminate(bool v) { freeOnTerminate_ = v; }
    // Waits for the end of Execute and answers ReturnValue. On any thread the wait keeps
    // serving Synchronize calls and sent messages aimed at the waiting thread.
    int WaitFor();
    DWORD ThreadID() const { return threadId_; }
    int ReturnValue() const { return returnValue_; }
    // The exception that escaped Execute, if any.
    std::exception_ptr FatalException() const { return fatal_; }

    // Runs on the main thread; the caller waits. Exceptions come back to the caller.
    void Synchronize(const TThreadMethod& method) { Synchronize(this, method); }
    static void Synchronize(TThread* thread, const TThreadMethod& method);
    // Runs on the main thread later; the caller does not wait.
    static void Queue(TThread* thread, TThreadMethod method);
    static TThread* CurrentThread();

    // Runs on the main thread after Execute, through Synchronize.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void SetReturnValue(int v) { returnValue_ = v; }

private:
    void Run();
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<DWORD> threadId_{0};
    std::mutex waitMutex_;
    std::vector<DWORD> waiters_;
    int returnValue_ = 0;
    std::exception_ptr fatal_;
};

class TCriticalSection : public TObject {
public:
    void Enter() { m_.lock(); }
    void Leave() { m_.unlock(); }
    void Acquire() { Enter(); }
    void Release() { Leave(); }
    bool TryEnter() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

struct CRITICAL_SECTION {
    std::recursive_mutex* m = nullptr;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

void Sleep(DWORD ms);

LONG InterlockedIncrement(volatile LONG* p);
LONG InterlockedDecrement(volatile LONG* p);
LONG InterlockedExchange(volatile LONG* p, LONG v);
LONG InterlockedExchangeAdd(volatile LONG* p, LONG v);
LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand);

// Kernel objects behind HANDLE: events and mutexes (names are ignored: process-local).
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0, WAIT_ABANDONED = 0x80, WAIT_TIMEOUT = 258,
                       WAIT_FAILED = 0xFFFFFFFF;
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
// The mutex belongs to a thread and may be taken again by it (counted).
HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE h);
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
// Closes events and mutexes made here; FALSE for other handles.
BOOL CloseSyncHandle(HANDLE h);
// The Win32 spelling for the same (events and mutexes are the only kernel handles here).
inline BOOL CloseHandle(HANDLE h) {
    return CloseSyncHandle(h);
}

enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };
class TEvent : public TObject {
public:
    TEvent(bool manualReset = true, bool initialState = false);
    ~TEvent() override;
    void SetEvent();
    void ResetEvent();
    TWaitResult WaitFor(DWORD ms = INFINITE);
    HANDLE Handle() const { return h_; }

private:
    HANDLE h_;
};
using TSimpleEvent = TEvent;

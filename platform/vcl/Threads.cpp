/*
 * Runs worker threads that can call back into the main thread, and builds events and mutexes from
 * a standard mutex and condition variable. Start launches Run, which goes through Execute and
 * DoTerminate, then marks the thread finished and wakes its waiters. Synchronize and WaitFor meet
 * in the message queue: one blocks until the main thread has run a call, the other keeps serving
 * such calls while it waits, so neither starves the other.
 */
#include "platform/vcl/Threads.h"

#include <chrono>
#include <future>

#include "platform/vcl/Messages.h"

namespace {
thread_local TThread* t_current = nullptr;

// An exception cannot unwind from one thread into another, so it is caught where the method runs,
// carried back in error and rethrown for the caller.
void RunOnMain(const TThreadMethod& method) {
    std::exception_ptr error;
    auto call = [&] {
        try {
            method();
        } catch (...) {
            error = std::current_exception();
        }
    };
    if (IsMainThread())
        call();
    else if (!vcl::msgq::CallOnThread(MainThreadID(), call))
        throw EThread("The main thread no longer serves calls");
    if (error)
        std::rethrow_exception(error);
}
} // namespace

TThread::TThread(bool CreateSuspended) {
    if (!CreateSuspended)
        Start();
}

TThread::~TThread() {
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach(); // FreeOnTerminate: the thread is deleting its own object
        } else {
            // Terminate only sets a flag that Execute has to poll. WaitFor comes before join
            // because it still serves Synchronize calls; a bare join on the main thread would
            // block an OnTerminate handler forever.
            Terminate();
            WaitFor();
            thread_.join();
        }
    }
}

void TThread::Start() {
    // The exchange lets one caller through, so a second Start or Resume does nothing.
    if (started_.exchange(true))
        return;
    std::promise<DWORD> id;
    std::promise<void> go;
    auto ready = id.get_future();
    // The thread waits until thread_ is set: a FreeOnTerminate thread may delete this object.
    thread_ = std::thread([this, &id, goFuture = go.get_future()]() mutable {
        t_current = this;
        id.set_value(GetCurrentThreadId());
        goFuture.wait();
        Run();
    });
    threadId_ = ready.get();
    // From here the object may already be deleted, so no member is touched after this line.
    go.set_value();
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        // The first exception wins: a failing OnTerminate does not hide the one from Execute.
        if (!fatal_)
            fatal_ = std::current_exception();
    }
    std::vector<DWORD> waiters;
    // Read after DoTerminate, so an OnTerminate handler can still change it.
    bool selfFree = freeOnTerminate_;
    {
        // Setting the flag and copying the list under one lock loses no waiter: a thread
        // registered earlier is in the copy, a later one finds finished_ already true.
        std::lock_guard lock(waitMutex_);
        finished_ = true;
        waiters = waiters_;
    }
    for (DWORD w : waiters)
        vcl::msgq::WakeThread(w);
    t_current = nullptr;
    if (selfFree)
        delete this;
}

void TThread::DoTerminate() {
    // The worker blocks here until the handler returns, so Finished() is still false inside it.
    if (OnTerminate)
        Synchronize([this] { OnTerminate(this); });
}

int TThread::WaitFor() {
    // A thread never started has nothing to wait for and answers the current value at once.
    if (!started_)
        return returnValue_;
    if (std::this_thread::get_id() == thread_.get_id())
        throw EThread("A thread cannot wait for itself");
    DWORD self = GetCurrentThreadId();
    {
        std::lock_guard lock(waitMutex_);
        waiters_.push_back(self);
    }
    while (!finished_) {
        vcl::msgq::PumpUrgent();
        vcl::msgq::WaitForWork(-1, [this] { return finished_.load(); });
    }
    {
        std::lock_guard lock(waitMutex_);
        std::erase(waiters_, self);
    }
    return returnValue_;
}

void TThread::Synchronize(TThread*, const TThreadMethod& method) {
    RunOnMain(method);
}

void TThread::Queue(TThread*, TThreadMethod method) {
    // On the main thread nothing is deferred: the method runs before Queue returns, and its
    // exceptions reach the caller.
    if (IsMainThread()) {
        method();
        return;
    }
    vcl::msgq::QueueOnThread(MainThreadID(), std::move(method));
}

// Null on threads not launched by Start, the main thread included.
TThread* TThread::CurrentThread() {
    return t_current;
}

// Critical sections
void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    cs->m = new std::recursive_mutex;
}
void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    delete cs->m;
    cs->m = nullptr;
}
void EnterCriticalSection(CRITICAL_SECTION* cs) {
    cs->m->lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    cs->m->unlock();
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    return cs->m->try_lock() ? TRUE : FALSE;
}

void Sleep(DWORD ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LONG InterlockedIncrement(volatile LONG* p) {
    return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(volatile LONG* p) {
    return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(volatile LONG* p, LONG v) {
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
// Answers the old value, unlike Increment: from 5, adding 3 leaves 8 and returns 5.
LONG InterlockedExchangeAdd(volatile LONG* p, LONG v) {
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* p, LONG exchange, LONG comparand) {
    // On a mismatch the builtin stores the current value in comparand, so the old value is
    // returned either way: with 7 stored and 5 expected, 7 stays and is returned.
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// Kernel objects
namespace {
constexpr uint32_t kSyncMagic = 0x53594E43; // tags our objects among other handles

// isMutex decides which group of fields counts; m guards them and is held only briefly, even while
// a mutex is owned.
struct SyncObject {
    uint32_t magic = kSyncMagic;
    bool isMutex = false;
    std::mutex m;
    std::condition_variable cv;
    // Event
    bool manualReset = false;
    bool signalled = false;
    // Mutex
    DWORD owner = 0;
    int count = 0;
};

SyncObject* Obj(HANDLE h) {
    auto* o = static_cast<SyncObject*>(h);
    return o && o->magic == kSyncMagic ? o : nullptr;
}
} // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char*) {
    auto* o = new SyncObject;
    o->manualReset = manualReset;
    o->signalled = initialState;
    return o;
}
BOOL SetEvent(HANDLE h) {
    auto* o = Obj(h);
    if (!o || o->isMutex)
        return FALSE;
    std::lock_guard lock(o->m);
    o->signalled = true;
    // Waking all is right for auto-reset too: the first waiter clears signalled, and the others
    // recheck and sleep on.
    o->cv.notify_all();
    return TRUE;
}
BOOL ResetEvent(HANDLE h) {
    auto* o = Obj(h);
    if (!o || o->isMutex)
        return FALSE;
    std::lock_guard lock(o->m);
    o->signalled = false;
    return TRUE;
}
HANDLE CreateMutex(void*, BOOL initialOwner, const char*) {
    auto* o = new SyncObject;
    o->isMutex = true;
    if (initialOwner) {
        o->owner = GetCurrentThreadId();
        o->count = 1;
    }
    return o;
}
BOOL ReleaseMutex(HANDLE h) {
    auto* o = Obj(h);
    if (!o || !o->isMutex)
        return FALSE;
    std::lock_guard lock(o->m);
    if (o->owner != GetCurrentThreadId() || o->count == 0)
        return FALSE;
    // Taken twice, the count goes 2 to 1 and the mutex stays owned; only the release to 0 wakes
    // waiters.
    if (--o->count == 0) {
        o->owner = 0;
        o->cv.notify_all();
    }
    return TRUE;
}
DWORD WaitForSingleObject(HANDLE h, DWORD ms) {
    auto* o = Obj(h);
    if (!o)
        return WAIT_FAILED;
    DWORD self = GetCurrentThreadId();
    std::unique_lock lock(o->m);
    auto ready = [&] { return o->isMutex ? (o->count == 0 || o->owner == self) : o->signalled; };
    // INFINITE needs its own branch, as a timed wait would end after about 49.7 days.
    if (ms == INFINITE)
        o->cv.wait(lock, ready);
    else if (!o->cv.wait_for(lock, std::chrono::milliseconds(ms), ready))
        return WAIT_TIMEOUT;
    // Claimed under the lock that tested ready, so no two threads take the same mutex or
    // auto-reset signal.
    if (o->isMutex) {
        o->owner = self;
        ++o->count;
    } else if (!o->manualReset) {
        o->signalled = false;
    }
    return WAIT_OBJECT_0;
}
BOOL CloseSyncHandle(HANDLE h) {
    auto* o = Obj(h);
    if (!o)
        return FALSE;
    o->magic = 0;
    delete o;
    return TRUE;
}

TEvent::TEvent(bool manualReset, bool initialState)
    : h_(CreateEvent(nullptr, manualReset, initialState, nullptr)) {}
TEvent::~TEvent() {
    CloseSyncHandle(h_);
}
void TEvent::SetEvent() {
    ::SetEvent(h_);
}
void TEvent::ResetEvent() {
    ::ResetEvent(h_);
}
TWaitResult TEvent::WaitFor(DWORD ms) {
    DWORD r = WaitForSingleObject(h_, ms);
    return r == WAIT_OBJECT_0 ? wrSignaled : r == WAIT_TIMEOUT ? wrTimeout : wrError;
}

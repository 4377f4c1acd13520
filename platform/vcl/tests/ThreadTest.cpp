/*
 * Checks thread start, termination, cross-thread calls and self-deletion, then locks, interlocked
 * counters, mutexes and events. A thread test wraps a lambda in a TThread subclass, sets any
 * handlers while the thread is still suspended, and starts it. Results cross threads through
 * variables captured by reference, so the worker has to be finished before the test's locals go
 * out of scope. The lock tests use plain std::thread workers, joined before their results are
 * read.
 */
#include <atomic>
#include <functional>
#include <thread>

#include "platform/vcl/Threads.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

class LambdaThread : public TThread {
public:
    // The base is given true whatever `suspended` says, so that Execute cannot run before body_ is
    // set; a start on request comes from the constructor body, when body_ exists.
    explicit LambdaThread(std::function<void(LambdaThread*)> body, bool suspended = true)
        : TThread(true), body_(std::move(body)) {
        if (!suspended)
            Start();
    }
    // Counts destructions over all instances, which lets a test see that a self-deleting thread is
    // gone without touching its pointer.
    ~LambdaThread() override { ++destroyed; }
    using TThread::SetReturnValue;
    using TThread::Synchronize;
    static std::atomic<int> destroyed;

protected:
    void Execute() override { body_(this); }

private:
    std::function<void(LambdaThread*)> body_;
};
std::atomic<int> LambdaThread::destroyed{0};

TEST(Threads, CreatedSuspendedRunsOnlyAfterStart) {
    std::atomic<bool> ran{false};
    LambdaThread t([&](LambdaThread* self) {
        ran = true;
        self->SetReturnValue(9);
    });
    // Gives a thread that wrongly started early the time to set `ran`; without the pause the check
    // could pass by luck.
    Sleep(20);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(t.Suspended());
    t.Start();
    EXPECT_EQ(t.WaitFor(), 9);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(t.Finished());
}

TEST(Threads, TerminateIsSeenByExecute) {
    std::atomic<int> loops{0};
    LambdaThread t([&](LambdaThread* self) {
        while (!self->Terminated()) {
            ++loops;
            Sleep(1);
        }
    });
    t.Start();
    Sleep(10);
    t.Terminate();
    t.WaitFor();
    EXPECT_GT(loops.load(), 0);
}

TEST(Threads, SynchronizeRunsOnTheMainThreadInsideWaitFor) {
    std::atomic<DWORD> syncThread{0};
    std::atomic<int> terminateCalls{0};
    LambdaThread t(
        [&](LambdaThread* self) { self->Synchronize([&] { syncThread = GetCurrentThreadId(); }); });
    t.OnTerminate = [&](TObject*) {
        EXPECT_TRUE(IsMainThread());
        ++terminateCalls;
    };
    t.Start();
    t.WaitFor(); // would deadlock if the wait did not serve Synchronize
    EXPECT_EQ(syncThread.load(), MainThreadID());
    EXPECT_EQ(terminateCalls.load(), 1);
}

TEST(Threads, SynchronizeIsServedInsideAModalDialog) {
    TForm* dialog = new TForm(Application);
    // Starts at -1, so a call that never ran differs from one that ran outside a modal loop, which
    // would give 0.
    std::atomic<int> level{-1};
    LambdaThread t([&](LambdaThread*) {
        // Waits for ShowModal to enter its loop; a call queued sooner might be served at level 0,
        // with the cancel coming before the dialog is shown.
        while (Application->ModalLevel() == 0)
            Sleep(1);
        TThread::Synchronize(nullptr, [&] {
            level = Application->ModalLevel();
            dialog->SetModalResult(mrCancel);
        });
    });
    t.Start();
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    t.WaitFor();
    EXPECT_EQ(level.load(), 1);
    delete dialog;
}

TEST(Threads, SynchronizeBringsExceptionsBackToTheWorker) {
    std::atomic<bool> caught{false};
    LambdaThread t([&](LambdaThread* self) {
        try {
            // Thrown on the main thread, yet the catch below is on the worker, so the exception
            // has to travel across.
            self->Synchronize([] { throw EConvertError("bad"); });
        } catch (EConvertError& e) {
            caught = e.Message == "bad";
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(caught);
}

TEST(Threads, FreeOnTerminateDeletesItselfAfterOnTerminate) {
    // The counter is shared by the tests, so the check is for one more than this value, not for 1.
    int before = LambdaThread::destroyed;
    std::atomic<bool> terminated{false};
    auto* t = new LambdaThread([](LambdaThread*) { Sleep(5); });
    t->SetFreeOnTerminate(true);
    t->OnTerminate = [&](TObject*) { terminated = true; };
    t->Start();
    // After Start the object may delete itself at any moment, so `t` is not used again; pumping
    // lets the main thread serve OnTerminate meanwhile.
    EXPECT_TRUE(PumpUntil([&] { return LambdaThread::destroyed == before + 1; }));
    EXPECT_TRUE(terminated);
}

TEST(Threads, ExceptionInExecuteIsKept) {
    LambdaThread t([](LambdaThread*) { throw EAbort("stop"); });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(t.FatalException() != nullptr);
}

TEST(Threads, DestroyingASuspendedThreadNeverRunsIt) {
    std::atomic<bool> ran{false};
    {
        LambdaThread t([&](LambdaThread*) { ran = true; });
    }
    EXPECT_FALSE(ran);
}

TEST(Sync, CriticalSectionTryEnterAcrossThreads) {
    TCriticalSection cs;
    cs.Enter();
    // Starts true, so the false expected below has to come from the failed TryEnter. The try runs
    // on another thread because the owner's own would succeed.
    std::atomic<bool> got{true};
    std::thread([&] { got = cs.TryEnter(); }).join();
    EXPECT_FALSE(got);
    EXPECT_TRUE(cs.TryEnter()); // recursive for the owner
    cs.Leave();
    cs.Leave();
    std::thread([&] {
        got = cs.TryEnter();
        if (got)
            cs.Leave();
    }).join();
    EXPECT_TRUE(got);

    CRITICAL_SECTION raw;
    InitializeCriticalSection(&raw);
    EnterCriticalSection(&raw);
    std::thread([&] { got = TryEnterCriticalSection(&raw); }).join();
    EXPECT_FALSE(got);
    LeaveCriticalSection(&raw);
    DeleteCriticalSection(&raw);
}

TEST(Sync, InterlockedCountsFromManyThreads) {
    volatile LONG counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&] {
            for (int j = 0; j < 1000; ++j)
                InterlockedIncrement(&counter);
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(InterlockedExchange(&counter, 5), 8000);
    // Both calls answer the old value, 5; the counter becomes 9 in the second, where the comparand
    // matches.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5); // no swap
    EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
    EXPECT_EQ(counter, 9);
    EXPECT_EQ(InterlockedDecrement(&counter), 8);
}

TEST(Sync, EventsAndOwnedMutexWakeAWaitingThread) {
    // The thread-timer pattern: the UI thread owns a mutex and releases it to wake the worker.
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> first{0}, second{0};
    std::thread worker([&] {
        // The 20 ms here have to run out within the main thread's 50 ms sleep; otherwise the first
        // wait would get the mutex.
        first = WaitForSingleObject(mutex, 20); // owned elsewhere: times out
        second = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
        SetEvent(event);
    });
    Sleep(50);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(event, 2000), WAIT_OBJECT_0);
    worker.join();
    EXPECT_EQ(first.load(), WAIT_TIMEOUT);
    EXPECT_EQ(second.load(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex));                      // not the owner any more
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT); // auto-reset
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_TRUE(CloseHandle(mutex));
}

} // namespace

/*
 * Exercises window messages, apartment calls, window classes and modal loops, with the test body
 * on the UI thread and workers posting or sending across. A queued message reaches its handler
 * once the thread that created the window pumps, so the tests steer order by when they pump:
 * joining or sleeping keeps work queued, while PumpUntil, ProcessMessages or ShowModal lets it
 * run. Atomic flags and handles tell one thread how far the other has got. Handlers capture test
 * locals by reference, so workers are joined and windows and hooks removed before those locals go
 * away.
 */
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QTimer>

#include "platform/vcl/Threads.h"
#include "platform/vcl/tests/VclTestEnv.h"

namespace {

// The handler fills both vectors under one lock, so entry k of each describes the same message.
struct Received {
    std::mutex m;
    std::vector<std::pair<LPARAM, WPARAM>> items; // sender, sequence
    std::vector<DWORD> threads;
};

const UINT kTestMsg = WM_USER + 7;

// Senders may interleave, but each one's own order must hold: (0,0), (2,0), (0,1) passes, while
// (0,1) before (0,0) fails.
TEST(Messages, PostsFromSeveralWorkersKeepEachSendersOrder) {
    Received got;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg != kTestMsg)
            return;
        std::lock_guard lock(got.m);
        got.items.emplace_back(m.LParam, m.WParam);
        got.threads.push_back(GetCurrentThreadId());
    });
    constexpr int kSenders = 4, kEach = 400;
    std::vector<std::thread> workers;
    for (int s = 0; s < kSenders; ++s)
        workers.emplace_back([=] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(PostMessage(wnd, kTestMsg, i, s));
        });
    // This thread joins before it pumps, so all 4 * 400 = 1600 posts are queued before the first
    // is handled. Posting must therefore not wait for the receiver.
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard lock(got.m);
        return got.items.size() == kSenders * kEach;
    }));
    // A missing sender starts at 0, the first sequence expected. Storing seq + 1 even after a
    // mismatch reports a gap once instead of failing on all later messages.
    std::map<LPARAM, WPARAM> next;
    for (auto& [sender, seq] : got.items) {
        EXPECT_EQ(seq, next[sender]) << "sender " << sender;
        next[sender] = seq + 1;
    }
    for (DWORD t : got.threads)
        EXPECT_EQ(t, MainThreadID());
    DeallocateHWnd(wnd);
}

// One post comes from a finished worker and one from this thread, so messages queued either way
// must be dropped when the window dies. Later posts are refused, and a send returns 0 instead of
// waiting.
TEST(Messages, PostToDestroyedWindowIsDropped) {
    int calls = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == kTestMsg)
            ++calls;
    });
    // Queued while alive, dead before dispatch.
    std::thread([&] { EXPECT_TRUE(PostMessage(wnd, kTestMsg, 0, 0)); }).join();
    EXPECT_TRUE(PostMessage(wnd, kTestMsg, 0, 0));
    DeallocateHWnd(wnd);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(PostMessage(wnd, kTestMsg, 0, 0));
    EXPECT_EQ(SendMessage(wnd, kTestMsg, 0, 0), 0);
    for (int i = 0; i < 20; ++i)
        Application->ProcessMessages();
    EXPECT_EQ(calls, 0);
    // A fresh window never reuses the dead handle.
    HWND other = AllocateHWnd([](TMessage&) {});
    EXPECT_NE(other, wnd);
    DeallocateHWnd(other);
}

// Nothing pumps here, so SendMessage has to call the handler directly. The answer is 20 * 2 + 2 =
// 42.
TEST(Messages, SendMessageOnSameThreadIsDirectAndAnswers) {
    HWND wnd = AllocateHWnd([](TMessage& m) { m.Result = m.WParam * 2 + m.LParam; });
    EXPECT_EQ(SendMessage(wnd, kTestMsg, 20, 2), 42);
    DeallocateHWnd(wnd);
}

// ShowModal blocks this thread, so the worker's send has to be served by the dialog's loop. The
// handler ends that same loop through SetModalResult, while its Result of 1234 travels back to the
// worker.
TEST(Messages, CrossThreadSendIsAnsweredInsideAModalLoop) {
    TForm* dialog = new TForm(Application);
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> modalLevelSeen{-1};
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg != kTestMsg)
            return;
        ranOnMain = IsMainThread();
        modalLevelSeen = Application->ModalLevel();
        m.Result = 1234;
        dialog->SetModalResult(mrOk);
    });
    std::atomic<LRESULT> answer{0};
    std::thread worker([&] {
        // Sent once the dialog's loop runs.
        while (Application->ModalLevel() == 0)
            Sleep(1);
        answer = SendMessage(wnd, kTestMsg, 0, 0);
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    worker.join();
    EXPECT_EQ(answer.load(), 1234);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(modalLevelSeen.load(), 1);
    DeallocateHWnd(wnd);
    delete dialog;
}

// The sender is blocked on a window whose thread does not pump, so DeallocateHWnd itself has to
// wake it with result 0; otherwise join would wait forever. Starting answer at -1 tells that 0
// apart from no answer.
TEST(Messages, BlockedSenderIsReleasedWhenTheTargetDies) {
    std::atomic<bool> handled{false};
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == kTestMsg)
            handled = true;
    });
    std::atomic<bool> sending{false};
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] {
        sending = true;
        answer = SendMessage(wnd, kTestMsg, 0, 0);
    });
    while (!sending)
        Sleep(1);
    Sleep(30); // the send is queued; the UI thread does not pump
    DeallocateHWnd(wnd);
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    Application->ProcessMessages();
    EXPECT_FALSE(handled);
}

// Two sends nest across threads: the UI thread waits on the worker, whose handler sends to uiWnd
// and waits in turn. The UI thread must serve that inner send while blocked, or each would wait on
// the other. The inner answer 7 comes back as 7 + 1 = 8.
TEST(Messages, UiThreadSendingToAWorkerServesSendsBackMeanwhile) {
    // Worker window; the worker pumps with GetMessage.
    std::atomic<HWND> workerWnd{nullptr};
    HWND uiWnd = AllocateHWnd([](TMessage& m) { m.Result = 7; });
    std::thread worker([&] {
        HWND w = AllocateHWnd([&](TMessage& m) {
            if (m.Msg == kTestMsg)
                m.Result = SendMessage(uiWnd, kTestMsg, 0, 0) + 1; // nested back
            if (m.Msg == WM_CLOSE)
                PostQuitMessage(0);
        });
        workerWnd = w;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
        DeallocateHWnd(w);
    });
    while (!workerWnd)
        Sleep(1);
    EXPECT_EQ(SendMessage(workerWnd, kTestMsg, 0, 0), 8);
    PostMessage(workerWnd, WM_CLOSE, 0, 0);
    worker.join();
    DeallocateHWnd(uiWnd);
}

// Registered ids start at 0xC000, and their names, like property names, match without regard to
// case. A property hands back the stored pointer itself, and setting one on a destroyed window
// fails.
TEST(Messages, RegisteredMessagesAndProperties) {
    UINT a = RegisterWindowMessage("ThreadTimerNotification");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("threadtimernotification"), a);
    EXPECT_NE(RegisterWindowMessage("Another"), a);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);

    HWND wnd = AllocateHWnd([](TMessage&) {});
    int data = 5;
    EXPECT_TRUE(SetProp(wnd, "Owner", &data));
    EXPECT_EQ(GetProp(wnd, "OWNER"), &data);
    EXPECT_EQ(RemoveProp(wnd, "owner"), &data);
    EXPECT_EQ(GetProp(wnd, "owner"), nullptr);
    DeallocateHWnd(wnd);
    EXPECT_FALSE(SetProp(wnd, "Owner", &data));
}

// The hook sees a posted message before its window does. Setting handled stops dispatch, so the
// post with WPARAM 1 ends there and the one with WPARAM 2 goes on: two hooked, one dispatched.
TEST(Messages, OnMessageHookSeesUiPostsAndCanSwallowThem) {
    int hooked = 0, dispatched = 0;
    HWND wnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == kTestMsg)
            ++dispatched;
    });
    Application->OnMessage = [&](MSG& msg, bool& handled) {
        if (msg.hwnd != wnd)
            return;
        ++hooked;
        handled = msg.wParam == 1;
    };
    PostMessage(wnd, kTestMsg, 1, 0);
    PostMessage(wnd, kTestMsg, 2, 0);
    EXPECT_TRUE(PumpUntil([&] { return hooked == 2; }));
    EXPECT_EQ(dispatched, 1);
    // Application outlives this test and the hook refers to its locals, so it must be cleared
    // before returning.
    Application->OnMessage = nullptr;
    DeallocateHWnd(wnd);
}

// The worker's ProcessMessages must leave both the UI thread's post and the OnMessage hook alone.
// The hook has no window filter, so a count of 0 here shows that the worker's own message bypassed
// it too.
TEST(Messages, WorkerProcessMessagesRunsOnlyItsOwnQueue) {
    std::atomic<int> uiCalls{0}, workerCalls{0}, hookCalls{0};
    std::atomic<DWORD> workerRanOn{0};
    HWND uiWnd = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == kTestMsg)
            ++uiCalls;
    });
    Application->OnMessage = [&](MSG&, bool&) { ++hookCalls; };
    std::atomic<HWND> workerWnd{nullptr};
    std::atomic<bool> posted{false}, done{false};
    std::thread worker([&] {
        HWND w = AllocateHWnd([&](TMessage& m) {
            if (m.Msg != kTestMsg)
                return;
            ++workerCalls;
            workerRanOn = GetCurrentThreadId();
        });
        workerWnd = w;
        while (!posted)
            Sleep(1);
        Application->ProcessMessages();
        Application->ProcessMessages();
        DeallocateHWnd(w);
        done = true;
    });
    while (!workerWnd)
        Sleep(1);
    PostMessage(uiWnd, kTestMsg, 0, 0);
    PostMessage(workerWnd, kTestMsg, 0, 0);
    posted = true;
    while (!done)
        Sleep(1); // the UI thread does not pump meanwhile
    worker.join();
    EXPECT_EQ(workerCalls.load(), 1);
    EXPECT_NE(workerRanOn.load(), MainThreadID());
    EXPECT_EQ(uiCalls.load(), 0);
    EXPECT_EQ(hookCalls.load(), 0);
    EXPECT_TRUE(PumpUntil([&] { return uiCalls == 1; }));
    EXPECT_EQ(hookCalls.load(), 1);
    Application->OnMessage = nullptr;
    DeallocateHWnd(uiWnd);
}

} // namespace

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace {

// The same separation for apartment calls. kNoApartment means the worker's id is not yet
// published, and posted is set after both calls are queued, so a single ProcessMessages has to
// find the worker's call and leave the UI one for PumpUntil.
TEST(Apartments, WorkerPumpsOnlyItsOwnApartment) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const com::ApartmentId ui = com::CurrentApartment();
    std::atomic<int> uiCalls{0}, workerCalls{0};
    std::atomic<com::ApartmentId> workerApt{com::kNoApartment};
    std::atomic<bool> posted{false}, done{false};
    std::thread worker([&] {
        CoInitialize(nullptr);
        workerApt = com::CurrentApartment();
        while (!posted)
            Sleep(1);
        Application->ProcessMessages();
        done = true;
        CoUninitialize();
    });
    while (workerApt == com::kNoApartment)
        Sleep(1);
    ASSERT_TRUE(com::PostToApartment(ui, [&] { ++uiCalls; }));
    ASSERT_TRUE(com::PostToApartment(workerApt, [&] {
        EXPECT_FALSE(IsMainThread());
        ++workerCalls;
    }));
    posted = true;
    worker.join();
    EXPECT_EQ(workerCalls.load(), 1);
    EXPECT_EQ(uiCalls.load(), 0);
    EXPECT_TRUE(PumpUntil([&] { return uiCalls == 1; }));
    CoUninitialize();
}

// The call is posted while the dialog's loop holds the UI thread; it sets mrYes and so ends the
// dialog.
TEST(Apartments, UiApartmentCallsRunInsideAModalLoop) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const com::ApartmentId ui = com::CurrentApartment();
    TForm* dialog = new TForm(Application);
    std::thread worker([&] {
        while (Application->ModalLevel() == 0)
            Sleep(1);
        com::PostToApartment(ui, [&] { dialog->SetModalResult(mrYes); });
    });
    EXPECT_EQ(dialog->ShowModal(), mrYes);
    worker.join();
    delete dialog;
    CoUninitialize();
}

} // namespace

namespace {

// The window procedure is a plain function without captures, so its counts live in statics, which
// the test zeroes before use.
struct TimerWindowState {
    static inline std::atomic<int> creates{0}, ticks{0}, destroys{0};
};

// The event handle arrives as the last CreateWindowEx argument, is kept in the window's user data
// from WM_CREATE on, and is fetched back on each tick to wake the worker. WM_DESTROY is counted
// and still passed to DefWindowProc.
LRESULT CALLBACK_TimerProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    static const UINT tick = RegisterWindowMessage("ThreadTimerNotification");
    if (msg == WM_CREATE) {
        ++TimerWindowState::creates;
        auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
        SetWindowLongPtr(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    if (msg == tick) {
        ++TimerWindowState::ticks;
        SetEvent(reinterpret_cast<HANDLE>(GetWindowLongPtr(wnd, GWLP_USERDATA)));
        return 0;
    }
    if (msg == WM_DESTROY)
        ++TimerWindowState::destroys;
    return DefWindowProc(wnd, msg, w, l);
}

// The thread-timer hand-off: a worker posts a registered message to a hidden class window and
// waits until the UI thread has handled it.
TEST(WindowClasses, HiddenClassWindowServesAWorkerTick) {
    TimerWindowState::creates = 0;
    TimerWindowState::ticks = 0;
    TimerWindowState::destroys = 0;
    WNDCLASS wc;
    wc.lpfnWndProc = CALLBACK_TimerProc;
    wc.lpszClassName = "ThreadTimerClass";
    ASSERT_NE(RegisterClass(&wc), 0);
    EXPECT_EQ(RegisterClass(&wc), 0); // once per process
    // Auto-reset and initially unsignalled: one SetEvent frees one wait, so each round of the
    // worker needs its own tick.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HWND wnd = CreateWindowEx(0, "ThreadTimerClass", "ThreadTimerTargetWindow", 0, 0, 0, 0, 0,
                              HWND_MESSAGE, nullptr, nullptr, event);
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(TimerWindowState::creates.load(), 1);
    EXPECT_EQ(FindWindow("threadtimerclass", nullptr), wnd);
    const UINT tick = RegisterWindowMessage("ThreadTimerNotification");
    std::atomic<int> handled{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            PostMessage(wnd, tick, 0, 0);
            if (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0)
                ++handled;
        }
    });
    EXPECT_TRUE(PumpUntil([&] { return handled == 3; }));
    worker.join();
    EXPECT_EQ(TimerWindowState::ticks.load(), 3);
    // The order matters: the worker is done with both handles, the window goes before its class is
    // unregistered, and the event is closed last.
    DestroyWindow(wnd);
    EXPECT_EQ(TimerWindowState::destroys.load(), 1);
    EXPECT_TRUE(UnregisterClass("ThreadTimerClass", nullptr));
    CloseSyncHandle(event);
}

} // namespace

TEST(Application, ResetTerminatedLetsModalLoopsRunAgain) {
    TForm* dialog = new TForm(Application);
    Application->Terminate();
    {
        // A terminated application answers a modal loop at once (the timer only ends a hang).
        QObject scope;
        // Tied to scope, the timer is cancelled when the block ends, so it cannot fire into the
        // second ShowModal or a deleted dialog.
        QTimer::singleShot(2000, &scope, [dialog] { dialog->SetModalResult(mrOk); });
        EXPECT_NE(dialog->ShowModal(), mrOk);
    }
    Application->ResetTerminated();
    EXPECT_FALSE(Application->Terminated());
    MSG msg{};
    // Passes with an empty queue or with some other message in front, which PM_NOREMOVE leaves in
    // place.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message == WM_QUIT);
    QTimer::singleShot(20, [dialog] { dialog->SetModalResult(mrYes); });
    EXPECT_EQ(dialog->ShowModal(), mrYes);
    delete dialog;
    Application->ProcessMessages();
}

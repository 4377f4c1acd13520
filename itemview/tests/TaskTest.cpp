/*
 * Runs UcpTaskProcessor, its task list and its notifier with a real worker thread. Tasks queued in
 * the pending list are processed on the worker, while start, completion and finish are reported on
 * the UI thread. Those reports arrive only while the test pumps messages, so waiting for one
 * without pumping would stall. Tasks are reference counted, and after each test the fixture checks
 * that none is left alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "itemview/UcpTaskProcessor.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace {

// Number of TestTask objects alive; atomic so that it holds whichever thread drops the last
// reference.
std::atomic<int> g_alive{0};

// A task that records where and how often it ran, and can be held inside Process by a gate that it
// does not own.
class TestTask : public UcpTask {
public:
    explicit TestTask(int id, std::atomic<bool>* gate = nullptr) : id_(id), gate_(gate) {
        ++g_alive;
    }
    bool Process() override {
        // Stored before the count goes up, so a test that has seen the count can read the thread.
        thread = GetCurrentThreadId();
        ++processCount;
        if (gate_)
            while (!gate_->load())
                Sleep(1);
        return true;
    }
    int id_;
    std::atomic<bool>* gate_;
    std::atomic<DWORD> thread{0};
    std::atomic<int> processCount{0};

protected:
    // Protected, so outside code cannot delete a task and has to go through Release.
    ~TestTask() override { --g_alive; }
};

struct Event {
    // 0 is start, 1 a completed task, 2 finish; task is -1 for start and finish.
    int kind;
    int task;
    DWORD thread;
    // Leaves out the thread, so expected events can carry 0 there; the thread is checked
    // separately.
    bool operator==(const Event& o) const { return kind == o.kind && task == o.task; }
};

// The handlers capture this recorder, so it must not move or go away while reports can arrive. The
// list has no lock, as handlers and tests both use it on the UI thread.
struct Recorder {
    std::vector<Event> events;
    void Attach(UcpTaskProcessor& p) {
        p.OnStart = [this](UcpTaskProcessor*) { events.push_back({0, -1, GetCurrentThreadId()}); };
        p.OnTaskComplete = [this](UcpTaskProcessor*, UcpTask* t) {
            events.push_back({1, static_cast<TestTask*>(t)->id_, GetCurrentThreadId()});
        };
        p.OnFinish = [this](UcpTaskProcessor*) { events.push_back({2, -1, GetCurrentThreadId()}); };
    }
};

// Adds a task and drops the creator's reference, as owners usually do.
TestTask* AddTask(UcpTaskProcessor& p, int id, std::atomic<bool>* gate = nullptr) {
    auto* t = new TestTask(id, gate);
    p.Pending().Add(t);
    // Add took a reference of its own, so the count drops from 2 to 1. The returned pointer is
    // good only while the processor still holds the task.
    t->Release();
    return t;
}

class UcpTasks : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    // Runs after the locals of the test body are gone, so processors and lists have already given
    // up their references.
    void TearDown() override { EXPECT_EQ(g_alive.load(), 0) << "tasks leaked"; }
};

} // namespace

TEST_F(UcpTasks, TaskListCountsReferences) {
    UcpTaskList list;
    EXPECT_EQ(list.Add(nullptr), -1);
    // Removing null gives 0, whereas removing a task that is not in the list gives -1.
    EXPECT_EQ(list.Remove(nullptr), 0);
    auto* a = new TestTask(1);
    auto* b = new TestTask(2);
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(list.Add(b), 1);
    EXPECT_EQ(a->RefCount(), 2);
    list.Move(0, 1);
    EXPECT_EQ(list.GetTask(0), b);
    list.Move(0, 5); // out of range: ignored
    EXPECT_EQ(list.GetTask(1), a);
    EXPECT_EQ(list.GetTask(2), nullptr);
    EXPECT_EQ(list.Remove(a), 1);
    EXPECT_EQ(list.Remove(a), -1);
    EXPECT_EQ(a->RefCount(), 1);
    a->Release();
    b->Release(); // the list keeps b alive until Clear
    EXPECT_EQ(g_alive.load(), 1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(UcpTasks, WorkerRunsTasksInOrderAndReportsOnTheUiThread) {
    UcpTaskProcessor p;
    Recorder rec;
    rec.Attach(p);
    p.SetMode(UcpTaskProcessor::tpmOnAdd);
    p.Pending().Lock(); // all three queued before the worker looks
    TestTask* t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = AddTask(p, i);
    p.Pending().Unlock();
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() >= 5; }));
    // Five events are one start, three completions and one finish; the extra pumping lets any
    // surplus report show up.
    PumpFor(30);
    const std::vector<Event> want = {{0, -1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, -1, 0}};
    EXPECT_EQ(rec.events, want);
    for (const Event& e : rec.events)
        EXPECT_EQ(e.thread, MainThreadID());
    EXPECT_EQ(p.Completed().GetCount(), 0);
    EXPECT_EQ(p.Pending().GetCount(), 0);
    EXPECT_EQ(g_alive.load(), 0); // every reference handed back
    (void)t;
}

TEST_F(UcpTasks, ModesDecideWhenAWorkerStarts) {
    struct Case {
        int mode;
        bool startsOnAdd;
        bool startsOnStart;
    };
    // Modes 0 and 1 never start a worker, 2 starts one on adding, and 3 waits for Start.
    for (const Case c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, true},
                         Case{3, false, true}}) {
        SCOPED_TRACE(c.mode);
        UcpTaskProcessor p;
        Recorder rec;
        rec.Attach(p);
        p.SetMode(c.mode);
        AddTask(p, 1);
        // A worker that should start is waited for; one that should not is given a while.
        if (c.startsOnAdd) {
            EXPECT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
        } else {
            PumpFor(60);
            EXPECT_TRUE(rec.events.empty());
        }
        p.Start();
        PumpFor(60);
        if (c.startsOnStart) {
            // A lower bound, since in mode 2 some or all of the three events may have come before
            // Start.
            ASSERT_TRUE(PumpUntil([&] { return rec.events.size() >= 3; }));
            EXPECT_EQ(p.Pending().GetCount(), 0);
        } else {
            EXPECT_TRUE(rec.events.empty());
            EXPECT_EQ(p.Pending().GetCount(), 1);
        }
    }
}

TEST_F(UcpTasks, ProcessedTaskIsReportedWithoutRunningAgain) {
    UcpTaskProcessor p;
    Recorder rec;
    rec.Attach(p);
    auto* t = new TestTask(7);
    t->Processed = true;
    p.SetMode(UcpTaskProcessor::tpmOnAdd);
    // Added directly so the test keeps its own reference and can still read the task after the
    // run.
    p.Pending().Add(t);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() >= 3; }));
    EXPECT_EQ(t->processCount.load(), 0);
    EXPECT_EQ(rec.events[1], (Event{1, 7, 0}));
    t->Release();
}

TEST_F(UcpTasks, StopWhileATaskRunsFinishesItAndKeepsTheQueue) {
    auto p = std::make_unique<UcpTaskProcessor>();
    Recorder rec;
    rec.Attach(*p);
    p->SetMode(UcpTaskProcessor::tpmOnStart);
    std::atomic<bool> gate{false};
    TestTask* first = AddTask(*p, 1, &gate);
    AddTask(*p, 2);
    AddTask(*p, 3);
    p->Start();
    ASSERT_TRUE(PumpUntil([&] { return first->processCount.load() == 1; }));
    EXPECT_NE(first->thread.load(), MainThreadID());
    // Stop blocks this thread, so another one has to open the gate; the delay lets Stop begin
    // while the task is still held.
    std::thread opener([&] {
        Sleep(50);
        gate = true;
    });
    p->Stop(); // returns once the running task is done and the worker has left
    opener.join();
    EXPECT_FALSE(p->Running());
    EXPECT_EQ(p->Pending().GetCount(), 2);
    // The reports raised while stopping arrive later, without blocking anyone.
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty() && rec.events.back().kind == 2; }));
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), Event{1, 1, 0}), 1);

    // The queue is worked off by the next start.
    rec.events.clear();
    p->Start();
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() >= 4; }));
    const std::vector<Event> want = {{0, -1, 0}, {1, 2, 0}, {1, 3, 0}, {2, -1, 0}};
    EXPECT_EQ(rec.events, want);
}

TEST_F(UcpTasks, StopReleasesAWorkerWaitingForTheUiThread) {
    UcpTaskProcessor p;
    Recorder rec;
    rec.Attach(p);
    p.SetMode(UcpTaskProcessor::tpmOnAdd);
    AddTask(p, 1);
    AddTask(p, 2);
    // Without pumping, the worker blocks in its first report.
    const DWORD start = GetTickCount();
    // Polls without pumping, so the report stays unanswered; the limit of 5000 ms keeps a failure
    // from hanging the test.
    while (p.Notifier().InFlightCount() == 0 && GetTickCount() - start < 5000)
        Sleep(1);
    ASSERT_EQ(p.Notifier().InFlightCount(), 1);
    p.Stop();
    EXPECT_FALSE(p.Running());
    // A cancelled notifier refuses synchronous reports, so the flag must be off again for a later
    // run to report.
    EXPECT_FALSE(p.Notifier().Cancelled());
    PumpFor(50);
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back().kind, 2);
}

TEST_F(UcpTasks, StopFromAReportHandlerDoesNotDeadlock) {
    UcpTaskProcessor p;
    int completes = 0;
    bool finished = false;
    p.OnTaskComplete = [&](UcpTaskProcessor* sender, UcpTask*) {
        ++completes;
        // Stop is called here on the UI thread inside a report. If the worker waited for this
        // handler while Stop waited for the worker, neither could go on.
        sender->Stop();
    };
    p.OnFinish = [&](UcpTaskProcessor*) { finished = true; };
    p.SetMode(UcpTaskProcessor::tpmOnAdd);
    p.Pending().Lock();
    AddTask(p, 1);
    AddTask(p, 2);
    p.Pending().Unlock();
    ASSERT_TRUE(PumpUntil([&] { return finished; }));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(p.Pending().GetCount(), 1);
}

TEST_F(UcpTasks, DestroyingWithQueuedTasksAndReportsInFlightFreesAll) {
    // Declared outside the block so that it outlives the processor and can be read afterwards.
    Recorder rec;
    {
        UcpTaskProcessor p;
        rec.Attach(p);
        p.SetMode(UcpTaskProcessor::tpmOnAdd);
        for (int i = 0; i < 4; ++i)
            AddTask(p, i);
        const DWORD start = GetTickCount();
        while (p.Notifier().InFlightCount() == 0 && GetTickCount() - start < 5000)
            Sleep(1);
    }
    PumpFor(50); // posts left behind are dropped with the window
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(UcpTasks, NotifierAnswersSynchronousReportsOnceHandled) {
    struct Receiver : INotifyReceiver {
        std::vector<int> kinds;
        void Notify(int kind, UcpTask*) override { kinds.push_back(kind); }
    } receiver;
    UcpSafeNotifier n(&receiver);
    EXPECT_EQ(FindWindow("NotifierWindowClass", "NotificationTargetWindow") != nullptr, true);
    // Registering the same string again returns the same message number, so the two can be
    // compared.
    EXPECT_EQ(UcpSafeNotifier::NotificationMessage(), RegisterWindowMessage("NotifierMessage"));
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        n.PostAsync(0, nullptr);
        // PostSync waits until the UI thread has handled the report, so it is called from a second
        // thread while this one pumps.
        answer = n.PostSync(1, nullptr) ? 1 : 0;
    });
    ASSERT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(receiver.kinds, (std::vector<int>{0, 1}));

    n.SetCancelled(true);
    // Once cancelled it returns false without waiting, which is why it can be called on the UI
    // thread here.
    EXPECT_FALSE(n.PostSync(1, nullptr));
    n.SetCancelled(false);
}

TEST_F(UcpTasks, HandlerMayDestroyTheProcessor) {
    auto p = std::make_unique<UcpTaskProcessor>();
    int completes = 0;
    p->OnTaskComplete = [&](UcpTaskProcessor*, UcpTask*) {
        ++completes;
        // Destroys the processor while its own handler runs, so nothing after this may use the
        // processor or the captures.
        p.reset();
    };
    p->SetMode(UcpTaskProcessor::tpmOnAdd);
    p->Pending().Lock();
    AddTask(*p, 1);
    AddTask(*p, 2);
    p->Pending().Unlock();
    ASSERT_TRUE(PumpUntil([&] { return p == nullptr; }));
    PumpFor(30);
    // The second task is never reported; the fixture checks that it was freed along with the
    // processor.
    EXPECT_EQ(completes, 1);
}

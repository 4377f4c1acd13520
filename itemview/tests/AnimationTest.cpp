/*
 * Exercises a timer whose background thread hands its ticks to the UI thread, and an animation
 * manager that drives its playing animations from one such timer. An animation connects to a
 * connector and the connector is attached to a manager; Play then sets the clock's interval and
 * enables it. Ticks arrive while messages are pumped, so the tests pump before they look at
 * counts. Several tests free or detach an object in the middle of this path and check that no
 * later tick reaches it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "itemview/UcpAnimation.h"
#include "itemview/UcpThreadTimer.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace {

// Attach stores this in the timer's handler, so a log must stay at its address while ticks can
// arrive. The fields need no lock as long as ticks run on the pumping thread, which the first test
// checks.
struct TickLog {
    int count = 0;
    std::vector<DWORD> threads;
    void Attach(UcpThreadTimer& t) {
        t.OnTimer = [this](TObject*) {
            ++count;
            threads.push_back(GetCurrentThreadId());
        };
    }
};

} // namespace

TEST(ThreadTimer, TicksRunOnTheUiThreadAndStopWhenDisabled) {
    UcpThreadTimer timer;
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_FALSE(timer.Enabled());
    TickLog log;
    log.Attach(timer);
    timer.SetInterval(10);
    timer.SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return log.count >= 3; }));
    for (DWORD t : log.threads)
        EXPECT_EQ(t, MainThreadID());

    timer.SetEnabled(false);
    PumpFor(60); // a tick already posted may still arrive
    const int settled = log.count;
    // At 10 ms an enabled timer would add about 15 ticks in this time, so an unchanged count means
    // it really stopped.
    PumpFor(150);
    EXPECT_EQ(log.count, settled);

    // Enabling again wakes the thread from its idle wait.
    timer.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return log.count >= settled + 2; }));
}

TEST(ThreadTimer, HandsTicksOverThroughANamedMessageOnlyWindow) {
    UcpThreadTimer timer;
    // The lookup goes by class and window name, so no other timer may be alive here: its window
    // could be found instead.
    EXPECT_EQ(FindWindow("ThreadTimerClass", "ThreadTimerTargetWindow"), timer.Window());
    EXPECT_EQ(UcpThreadTimer::NotificationMessage(),
              RegisterWindowMessage("ThreadTimerNotification"));
    // Messages are handled by the thread that owns the window; this ownership is what brings a
    // tick to the UI thread.
    EXPECT_EQ(GetWindowThreadProcessId(timer.Window()), MainThreadID());
    UcpThreadTimer second; // the class is registered once and shared
    EXPECT_NE(second.Window(), nullptr);
}

TEST(ThreadTimer, NewIntervalStartsAtOnce) {
    UcpThreadTimer timer;
    TickLog log;
    log.Attach(timer);
    timer.SetEnabled(true); // sleeping for the default 1000 ms
    PumpFor(20);
    const DWORD start = GetTickCount();
    // The change must cut the running sleep short. If it waited for the next round, the first tick
    // would come about 980 ms from here, past the 800 ms limit.
    timer.SetInterval(20);
    ASSERT_TRUE(PumpUntil([&] { return log.count >= 1; }, 3000));
    EXPECT_LT(GetTickCount() - start, 800u);
    timer.SetInterval(0); // ignored
    timer.SetInterval(-5);
    EXPECT_EQ(timer.Interval(), 20);
}

TEST(ThreadTimer, SlowHandlerDelaysTicksInsteadOfQueuingThem) {
    UcpThreadTimer timer;
    int count = 0;
    timer.OnTimer = [&](TObject*) {
        ++count;
        Sleep(40);
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // The lower bound of 190 ms below is slightly under 4 x 50 = 200, which leaves room for the
    // coarse steps of GetTickCount.
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return count >= 5; }));
    // Each period is the handler plus the interval: 5 ticks take at least 4 x 50 ms.
    EXPECT_GE(GetTickCount() - start, 190u);
    timer.SetEnabled(false);
    // Nothing piled up: at most the one tick in flight follows.
    const int before = count;
    // With queued ticks, the slow handlers above would have left a backlog, and 150 ms would run
    // three or four of them at 40 ms each.
    PumpFor(150);
    EXPECT_LE(count - before, 1);
}

TEST(ThreadTimer, HandlerThatThrowsStillReleasesTheThread) {
    UcpThreadTimer timer;
    int count = 0;
    timer.OnTimer = [&](TObject*) {
        ++count;
        // Only the first tick throws, so reaching 3 takes two more ticks after the exception. A
        // thread still waiting for the failed tick to finish would never send them.
        if (count == 1)
            throw std::runtime_error("tick failed");
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    // Pumped here only: a tick handled by another pump would carry the exception out of it.
    const DWORD start = GetTickCount();
    while (count < 3 && GetTickCount() - start < 5000) {
        try {
            Application->ProcessMessages();
        } catch (const std::exception&) {
        }
        Sleep(1);
    }
    EXPECT_GE(count, 3);
}

TEST(ThreadTimer, DestroyingWhileTheThreadWaitsForTheUiDoesNotHang) {
    int count = 0;
    {
        UcpThreadTimer timer;
        timer.OnTimer = [&](TObject*) { ++count; };
        timer.SetInterval(10);
        timer.SetEnabled(true);
        // Nothing pumps during this sleep, so the handler cannot run. The destructor then has to
        // release the waiting thread before it waits for it, or the two would block each other.
        Sleep(60); // the thread has posted and now waits for the UI thread
    }
    // The posted tick died with the window.
    PumpFor(30);
    EXPECT_EQ(count, 0);
}

TEST(ThreadTimer, TickHandlerMayFreeTheTimer) {
    auto* timer = new UcpThreadTimer;
    bool freed = false;
    timer->OnTimer = [&](TObject* sender) {
        // This runs inside the delivery of a tick: once the handler returns, the delivering code
        // may not touch the timer, and the destructor may not wait for a thread that is itself
        // waiting for this handler.
        delete static_cast<UcpThreadTimer*>(sender);
        freed = true;
    };
    timer->SetInterval(10);
    timer->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
    PumpFor(30);
}

TEST(ThreadTimer, DestroyingADisabledTimerEndsItsThread) {
    auto* timer = new UcpThreadTimer;
    bool ended = false;
    timer->OnTerminate = [&](TObject*) { ended = true; };
    // Gives the new thread time to reach its idle wait; the timer was never enabled.
    Sleep(10);
    const DWORD start = GetTickCount();
    delete timer; // blocked in the idle wait: must wake and end
    // Its thread ran to its end (the end is announced while the destructor waits), at once
    // rather than after an interval.
    EXPECT_TRUE(ended);
    // Half the default interval of 1000 ms, so a destructor that sat out an interval would fail.
    EXPECT_LT(GetTickCount() - start, 500u);
}

// ---------------------------------------------------------------------------------------------

TEST(Animation, ClockFollowsTheFinestPlayingMultiplier) {
    UcpAnimationManager manager;
    UcpAnimationConnector connector;
    UcpAnimation a, b;
    // The clock's interval is 10 ms times the smallest multiplier among the playing animations: 2
    // gives 20 ms, while a keeps the default 8, which gives 80 ms.
    b.SetIntervalMultiplier(2);
    a.Connect(&connector);
    b.Connect(&connector);
    manager.AttachConnector(&connector);
    UcpThreadTimer* timer = manager.Timer();

    a.Play();
    EXPECT_EQ(timer->Interval(), 80);
    EXPECT_TRUE(timer->Enabled());
    b.Play();
    EXPECT_EQ(timer->Interval(), 20);

    // a still ticks every 80 ms: four clock ticks per tick of a.
    ASSERT_TRUE(PumpUntil([&] { return b.TickCount() >= 8; }));
    // No messages are pumped between the two Play calls, so both count from the same start. At 8
    // ticks of b, a has 2; the integer division also holds for 9 to 11.
    EXPECT_EQ(a.TickCount(), b.TickCount() / 4);

    b.Stop();
    EXPECT_EQ(timer->Interval(), 80);
    EXPECT_TRUE(timer->Enabled());
    a.Stop();
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(manager.PlayingCount(), 0);
}

TEST(Animation, PauseKeepsTheTickCountStopResetsIt) {
    UcpAnimationManager manager;
    UcpAnimationConnector connector;
    manager.AttachConnector(&connector);
    UcpAnimation a;
    a.SetIntervalMultiplier(1);
    int handlerTicks = 0;
    a.OnTick = [&](UcpAnimation*) { ++handlerTicks; };
    a.Connect(&connector);
    a.Play();
    ASSERT_TRUE(PumpUntil([&] { return a.TickCount() >= 3; }));
    a.Pause();
    const int kept = a.TickCount();
    EXPECT_EQ(a.State(), ucpasPaused);
    // Time is derived from ticks, not from the wall clock: at multiplier 1, 3 ticks give 30.0 ms.
    // It therefore stands still during a pause.
    EXPECT_DOUBLE_EQ(a.GetTime(), kept * 10.0);
    EXPECT_EQ(handlerTicks, kept);
    PumpFor(60);
    EXPECT_EQ(a.TickCount(), kept);
    a.Stop();
    EXPECT_EQ(a.TickCount(), 0);
    EXPECT_DOUBLE_EQ(a.GetTime(), 0.0);
}

// A refused value leaves the previous one in place. The cases share one animation, so their order
// matters: 3, 0 and -4 leave the default 8, while 6 leaves the 1 set just before it.
TEST(Animation, MultiplierMustBeAPowerOfTwo) {
    UcpAnimation a;
    struct Case {
        int value;
        int expected;
    } cases[] = {{3, 8}, {0, 8}, {-4, 8}, {16, 16}, {1, 1}, {6, 1}, {1024, 1024}};
    for (const Case& c : cases) {
        a.SetIntervalMultiplier(c.value);
        EXPECT_EQ(a.IntervalMultiplier(), c.expected) << c.value;
    }
}

TEST(Animation, WithoutAManagerPlayDoesNothing) {
    UcpAnimation a;
    UcpAnimationConnector connector;
    a.Connect(&connector);
    a.Play();
    // The connector has no manager and so no clock; a playing state here would never see a tick.
    EXPECT_EQ(a.State(), ucpasStopped);
    EXPECT_EQ(a.Manager(), nullptr);
}

TEST(Animation, DetachingTheConnectorStopsAndDisconnectsItsAnimations) {
    UcpAnimationManager manager;
    UcpAnimationConnector connector;
    UcpAnimation a;
    a.Connect(&connector);
    // The animation was connected first, so attaching must pass the manager on to animations the
    // connector already holds.
    connector.AttachToManager(&manager);
    EXPECT_EQ(manager.ConnectorCount(), 1);
    EXPECT_EQ(a.Manager(), &manager);
    a.Play();
    EXPECT_TRUE(manager.Timer()->Enabled());
    // Stopping a takes away the last playing animation, which is why the clock is disabled as
    // well.
    connector.DetachManager();
    EXPECT_EQ(a.Manager(), nullptr);
    EXPECT_EQ(a.State(), ucpasStopped);
    EXPECT_EQ(manager.ConnectorCount(), 0);
    EXPECT_FALSE(manager.Timer()->Enabled());
    // Moving the animation to another connector leaves the first.
    UcpAnimationConnector other;
    a.Connect(&other);
    EXPECT_EQ(a.Connector(), &other);
    EXPECT_EQ(connector.AnimationCount(), 0);
}

TEST(Animation, AnimationDestroyedWhilePlayingLeavesTheManager) {
    UcpAnimationManager manager;
    UcpAnimationConnector connector;
    manager.AttachConnector(&connector);
    {
        UcpAnimation a;
        a.Connect(&connector);
        a.Play();
        EXPECT_EQ(manager.PlayingCount(), 1);
    }
    // The animation's destructor has to take it out of both the manager's playing animations and
    // the connector's list.
    EXPECT_EQ(manager.PlayingCount(), 0);
    EXPECT_EQ(connector.AnimationCount(), 0);
    PumpFor(30); // no tick may reach the freed animation
}

TEST(Animation, TickHandlerMayStopAnotherAnimation) {
    UcpAnimationManager manager;
    UcpAnimationConnector connector;
    manager.AttachConnector(&connector);
    UcpAnimation a, b;
    a.SetIntervalMultiplier(1);
    b.SetIntervalMultiplier(1);
    a.Connect(&connector);
    b.Connect(&connector);
    // Both animations have multiplier 1 and are due at the same clock tick, so b is stopped while
    // that tick is still being handed out.
    a.OnTick = [&](UcpAnimation*) { b.Stop(); };
    a.Play();
    b.Play();
    ASSERT_TRUE(PumpUntil([&] { return a.TickCount() >= 2; }));
    EXPECT_EQ(b.TickCount(), 0);
    EXPECT_EQ(b.State(), ucpasStopped);
}

TEST(Animation, TickHandlerMayFreeTheSharedManager) {
    UcpAnimationManager* manager = UcpAnimationManager::AcquireShared();
    UcpAnimationConnector connector;
    UcpAnimation a, b;
    a.SetIntervalMultiplier(1);
    b.SetIntervalMultiplier(1);
    a.Connect(&connector);
    b.Connect(&connector);
    manager->AttachConnector(&connector);
    int bTicks = 0;
    b.OnTick = [&](UcpAnimation*) { ++bTicks; };
    // Drops the one reference taken above, so the manager and its timer go while a tick is being
    // handed out. b is due in that same tick and must no longer get it.
    a.OnTick = [&](UcpAnimation*) { UcpAnimationManager::ReleaseShared(); };
    a.Play();
    b.Play();
    ASSERT_TRUE(PumpUntil([] { return UcpAnimationManager::Shared() == nullptr; }));
    PumpFor(30);
    EXPECT_EQ(bTicks, 0);
    EXPECT_EQ(a.Manager(), nullptr);
    EXPECT_EQ(connector.Manager(), nullptr);
}

TEST(Animation, SharedManagerLivesWhileItHasUsers) {
    // A reference left over from another test would shift the user counts below, so the test ends
    // here if one exists.
    ASSERT_EQ(UcpAnimationManager::Shared(), nullptr);
    UcpAnimationManager* first = UcpAnimationManager::AcquireShared();
    EXPECT_EQ(UcpAnimationManager::AcquireShared(), first);
    UcpAnimationConnector connector;
    UcpAnimation a;
    a.SetIntervalMultiplier(1);
    a.Connect(&connector);
    first->AttachConnector(&connector);
    a.Play();
    ASSERT_TRUE(PumpUntil([&] { return a.TickCount() >= 1; }));
    // Two acquires made two users; this leaves one, and the manager stays.
    UcpAnimationManager::ReleaseShared();
    EXPECT_EQ(UcpAnimationManager::Shared(), first);
    // The last user frees it: the clock thread ends and the animation is let go.
    UcpAnimationManager::ReleaseShared();
    EXPECT_EQ(UcpAnimationManager::Shared(), nullptr);
    EXPECT_EQ(a.Manager(), nullptr);
    EXPECT_EQ(connector.Manager(), nullptr);
    EXPECT_EQ(a.State(), ucpasStopped);
    UcpAnimationManager::ReleaseShared(); // unbalanced: ignored
    EXPECT_EQ(UcpAnimationManager::Shared(), nullptr);
}

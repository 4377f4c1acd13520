// The process's animation clock: a worker thread that sleeps for the interval, then hands the
// tick to the UI thread (the thread that made the timer) through a registered message to a
// message-only window, and waits until the tick has run. Ticks never pile up: a slow UI
// stretches the period.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/vcl/Messages.h"
#include "platform/vcl/Threads.h"

class UcpThreadTimer : public TThread {
public:
    // Make on the UI thread; the thread starts at once, disabled.
    UcpThreadTimer();
    // Wakes the thread wherever it waits, waits for its end, then destroys the window.
    ~UcpThreadTimer() override;

    int Interval() const { return interval_.load(); }
    bool Enabled() const { return enabled_.load(); }
    // Ignored for 0 or less or an unchanged value; the new interval starts at once.
    virtual void SetInterval(int Ms);
    virtual void SetEnabled(bool Value);

    TNotifyEvent OnTimer;

    // The registered message and the window class, shared by every timer of the process.
    static UINT NotificationMessage();
    static constexpr const char* WindowClassName = "ThreadTimerClass";
    static constexpr const char* WindowTitle = "ThreadTimerTargetWindow";
    HWND Window() const { return wnd_; }

protected:
    void Execute() override;
    // UI thread: runs OnTimer, then lets the timer thread go on (also when OnTimer throws).
    virtual void DoTimer();

private:
    static LRESULT WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l);
    void Wake(); // caller holds m_

    // Set by the destructor when a tick handler frees the timer during DoTimer.
    bool* freedDuringTick_ = nullptr;

    std::atomic<int> interval_{1000};
    std::atomic<bool> enabled_{false};
    HWND wnd_ = nullptr;

    // The interruptible sleep and the tick hand-off, both under m_.
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t wakeCount_ = 0;
    bool resetRequested_ = false;
    bool tickDone_ = false;
    bool stopping_ = false;
};

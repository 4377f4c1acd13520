/*
 * Drives a periodic tick as a handshake between a worker loop and a window procedure. Execute
 * sleeps for the interval, posts a message carrying the timer's pointer and waits for tickDone_;
 * WndProc passes that message to DoTimer, which runs OnTimer and then sets tickDone_. A new
 * interval, enabling and destruction are signalled by counting up wakeCount_ under m_, so a wait
 * that compares counts cannot miss one that comes just before it.
 */
#include "itemview/UcpThreadTimer.h"

#include <chrono>
#include <mutex>

namespace {

std::once_flag g_registerOnce;
UINT g_message = 0;

} // namespace

UINT UcpThreadTimer::NotificationMessage() {
    std::call_once(g_registerOnce, [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &UcpThreadTimer::WndProc;
        wc.lpszClassName = WindowClassName;
        RegisterClass(&wc);
        g_message = RegisterWindowMessage("ThreadTimerNotification");
    });
    return g_message;
}

LRESULT UcpThreadTimer::WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CREATE)
        return 0;
    // A failed registration yields 0, which is also WM_NULL, so 0 must not pass for a tick.
    if (msg == NotificationMessage() && msg != 0) {
        if (auto* timer = reinterpret_cast<UcpThreadTimer*>(w))
            timer->DoTimer();
        return 0;
    }
    return DefWindowProc(wnd, msg, w, l);
}

UcpThreadTimer::UcpThreadTimer() : TThread(true) {
    NotificationMessage();
    wnd_ = CreateWindowEx(0, WindowClassName, WindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          nullptr, nullptr);
    // Started last, so that Execute finds wnd_ already set.
    Start();
}

UcpThreadTimer::~UcpThreadTimer() {
    if (freedDuringTick_)
        *freedDuringTick_ = true;
    Terminate();
    {
        std::lock_guard<std::mutex> lk(m_);
        stopping_ = true;
        Wake();
    }
    // m_ is free again by now: the thread must retake it to see stopping_ and leave its loop.
    WaitFor();
    if (wnd_)
        DestroyWindow(wnd_);
}

void UcpThreadTimer::Wake() {
    ++wakeCount_;
    cv_.notify_all();
}

void UcpThreadTimer::SetInterval(int Ms) {
    if (Ms <= 0 || Ms == interval_.load())
        return;
    std::lock_guard<std::mutex> lk(m_);
    interval_.store(Ms);
    resetRequested_ = true;
    Wake();
}

void UcpThreadTimer::SetEnabled(bool Value) {
    if (Value == enabled_.load())
        return;
    std::lock_guard<std::mutex> lk(m_);
    enabled_.store(Value);
    // Disabling needs no wake: the current sleep runs out and Execute then finds enabled_ false. A
    // tick already posted still runs.
    if (Value)
        Wake();
}

void UcpThreadTimer::DoTimer() {
    // A handler may free the timer (the last container closed by a tick); the destructor has
    // then released the thread already and nothing here may be touched.
    struct Release {
        UcpThreadTimer* t;
        bool freed = false;
        ~Release() {
            if (freed)
                return;
            t->freedDuringTick_ = nullptr;
            std::lock_guard<std::mutex> lk(t->m_);
            t->tickDone_ = true;
            t->cv_.notify_all();
        }
    } release{this};
    freedDuringTick_ = &release.freed;
    // A copy: the handler must outlive a timer that it frees.
    if (const TNotifyEvent handler = OnTimer)
        handler(this);
}

void UcpThreadTimer::Execute() {
    const UINT msg = NotificationMessage();
    std::unique_lock<std::mutex> lk(m_);
    while (!stopping_) {
        resetRequested_ = false;
        if (enabled_.load()) {
            const uint64_t seen = wakeCount_;
            const bool woken = cv_.wait_for(lk, std::chrono::milliseconds(interval_.load()),
                                            [&] { return stopping_ || wakeCount_ != seen; });
            if (stopping_)
                break;
            // A changed interval abandons this sleep without a tick and starts a full one of the
            // new length.
            if (woken && resetRequested_ && enabled_.load())
                continue;
        }
        if (enabled_.load()) {
            // Cleared before the post; clearing it afterwards could erase the mark of a tick
            // already finished, and the wait below would go on.
            tickDone_ = false;
            lk.unlock();
            const bool posted = PostMessage(wnd_, msg, reinterpret_cast<WPARAM>(this), 0) != FALSE;
            lk.lock();
            if (posted)
                cv_.wait(lk, [&] { return stopping_ || tickDone_; });
        } else {
            const uint64_t seen = wakeCount_;
            cv_.wait(lk, [&] { return stopping_ || wakeCount_ != seen; });
        }
    }
}

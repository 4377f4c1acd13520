/*
 * Carries reports from a worker to the thread whose message-only window receives them. A report is
 * listed under a fresh id, only the id is posted, and the window procedure looks it up again and
 * calls the receiver. listLock_ guards the list and the cancel flag, and each report has its own
 * lock for its answer; where both are held, listLock_ is taken first. The notifier must be
 * destroyed on the thread that made it, since Windows lets no other thread destroy the window.
 */
#include "itemview/UcpSafeNotifier.h"

#include <algorithm>
#include <mutex>

void UcpNotificationInfo::SetResult(bool value) {
    if (Async)
        return;
    std::lock_guard lock(m_);
    // A cancel may have answered while the handler was still running; its false then stands
    // against the true that Deliver sends afterwards.
    if (done_)
        return;
    result_ = value;
    done_ = true;
    cv_.notify_all();
}

bool UcpNotificationInfo::WaitResult() {
    if (Async)
        return false;
    std::unique_lock lock(m_);
    // The predicate covers spurious wakeups and an answer given before the wait began, which
    // notify_all alone would lose.
    cv_.wait(lock, [this] { return done_; });
    return result_;
}

namespace {

std::once_flag g_sharedOnce;
UINT g_message = 0;

void RegisterShared(WNDPROC proc) {
    std::call_once(g_sharedOnce, [proc] {
        g_message = RegisterWindowMessage("NotifierMessage");
        WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = UcpSafeNotifier::WindowClassName;
        RegisterClass(&wc);
    });
}

} // namespace

UINT UcpSafeNotifier::NotificationMessage() {
    RegisterShared(&UcpSafeNotifier::WndProc);
    return g_message;
}

UcpSafeNotifier::UcpSafeNotifier(INotifyReceiver* receiver) : receiver_(receiver) {
    RegisterShared(&UcpSafeNotifier::WndProc);
    wnd_ = CreateWindowEx(0, WindowClassName, WindowTitle, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          nullptr, nullptr);
    if (wnd_)
        SetWindowLongPtr(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UcpSafeNotifier::~UcpSafeNotifier() {
    if (freedDuringDelivery_)
        *freedDuringDelivery_ = true;
    // Runs before listLock_ is taken below, because SetCancelled locks the same non-recursive
    // mutex.
    SetCancelled(true);
    if (wnd_)
        DestroyWindow(wnd_);
    std::lock_guard lock(listLock_);
    for (auto& info : inFlight_)
        info->SetResult(false);
    inFlight_.clear();
}

LRESULT UcpSafeNotifier::WndProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CREATE)
        return 0;
    // Registration answers 0 on failure, which is also WM_NULL, so a zero number must match
    // nothing.
    if (msg == g_message && g_message != 0) {
        if (auto* self = reinterpret_cast<UcpSafeNotifier*>(GetWindowLongPtr(wnd, GWLP_USERDATA)))
            self->Deliver(static_cast<uint64_t>(w));
        return 0;
    }
    return DefWindowProc(wnd, msg, w, l);
}

std::shared_ptr<UcpNotificationInfo> UcpSafeNotifier::Join(bool async, int kind, UcpTask* task) {
    auto info = std::make_shared<UcpNotificationInfo>(this, async, kind, task);
    std::lock_guard lock(listLock_);
    // The flag test and the joining go together, so a concurrent cancel sees the report.
    if (!async && cancelled_)
        return nullptr;
    info->Id = nextId_++;
    inFlight_.push_back(info);
    return info;
}

void UcpSafeNotifier::Post(const std::shared_ptr<UcpNotificationInfo>& info) {
    if (PostMessage(wnd_, NotificationMessage(), static_cast<WPARAM>(info->Id), 0))
        return;
    // Nobody would ever answer: drop the report instead of leaving a waiter hanging.
    std::lock_guard lock(listLock_);
    inFlight_.erase(std::remove(inFlight_.begin(), inFlight_.end(), info), inFlight_.end());
    info->SetResult(false);
}

void UcpSafeNotifier::PostAsync(int kind, UcpTask* task) {
    if (auto info = Join(true, kind, task))
        Post(info);
}

// Must not run on the notifier's own thread: that thread would wait here and never dispatch the
// message that frees it.
bool UcpSafeNotifier::PostSync(int kind, UcpTask* task) {
    auto info = Join(false, kind, task);
    if (!info)
        return false;
    Post(info);
    return info->WaitResult();
}

void UcpSafeNotifier::SetCancelled(bool value) {
    std::lock_guard lock(listLock_);
    cancelled_ = value;
    if (!value)
        return;
    // Asynchronous reports stay listed and are still delivered. With async 1, sync 2, async 3 the
    // partition gives 1, 3, 2, and only 2 is answered and erased.
    auto keep = std::stable_partition(inFlight_.begin(), inFlight_.end(),
                                      [](const auto& info) { return info->Async; });
    for (auto it = keep; it != inFlight_.end(); ++it)
        (*it)->SetResult(false);
    inFlight_.erase(keep, inFlight_.end());
}

bool UcpSafeNotifier::Cancelled() const {
    std::lock_guard lock(listLock_);
    return cancelled_;
}

int UcpSafeNotifier::InFlightCount() const {
    std::lock_guard lock(listLock_);
    return static_cast<int>(inFlight_.size());
}

void UcpSafeNotifier::Deliver(uint64_t id) {
    std::shared_ptr<UcpNotificationInfo> info;
    {
        std::lock_guard lock(listLock_);
        auto it = std::find_if(inFlight_.begin(), inFlight_.end(),
                               [id](const auto& i) { return i->Id == id; });
        if (it == inFlight_.end())
            return; // cancelled meanwhile
        info = *it;
        if (info->Async)
            inFlight_.erase(it);
        else
            info->Delivering = true; // stays listed so a cancel from the handler frees the worker
    }
    bool freed = false;
    bool* outer = freedDuringDelivery_;
    // Deliveries nest when a handler pumps messages. Each level puts its own flag in the member
    // and keeps the outer one, so a destructor run inside the inner call marks the inner flag and
    // Restore passes it outward; after that no level touches a member.
    freedDuringDelivery_ = &freed;
    struct Restore {
        UcpSafeNotifier* self;
        bool* freed;
        bool* outer;
        ~Restore() {
            if (!*freed)
                self->freedDuringDelivery_ = outer;
            else if (outer)
                *outer = true;
        }
    } restore{this, &freed, outer};
    // Called without listLock_, so the handler may post, cancel or free the notifier.
    receiver_->Notify(info->Kind, info->Task);
    if (freed) {
        info->SetResult(false);
        return;
    }
    if (!info->Async) {
        std::lock_guard lock(listLock_);
        inFlight_.erase(std::remove(inFlight_.begin(), inFlight_.end(), info), inFlight_.end());
        info->SetResult(true);
    }
}

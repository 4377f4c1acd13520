/*
 * Attaches observers to the windows of their target controls and passes them each sent message
 * before and after the window procedure runs. The thread hooks look up one primary observer
 * through a window property, and the primary passes the message on to its followers, the other
 * observers of the same window. An observer whose target has no window yet waits in a shared list
 * until a successful WM_CREATE attaches it. Hooks and list exist from the first successful
 * Initialize to the last Deinitialize.
 */
#include "components/effects/KivMessageObserver.h"

#include <algorithm>

namespace {

constexpr const char* kObserverProp = "PROP_OBSERVER_PTR";

// Shared by every observer of the program (they all live on the thread that hooked first).
HHOOK g_callWndProcHook = nullptr;
HHOOK g_callWndRetHook = nullptr;
// Counts initialized observers, attached or waiting; the one that would bring it to zero removes
// the hooks.
int g_observerCount = 0;
// Initialized observers without a window to watch. Null while no observer is initialized, hence
// the tests before each use.
std::vector<TKivMessageObserver*>* g_waiting = nullptr;

void Forget(std::vector<TKivMessageObserver*>& list, TKivMessageObserver* o) {
    std::erase(list, o);
}

} // namespace

TKivMessageObserver::TKivMessageObserver(TComponent* AOwner) : TComponent(AOwner) {
    Initialize();
}

TKivMessageObserver::~TKivMessageObserver() {
    Deinitialize();
    if (FPrimary)
        Forget(FPrimary->FFollowers, this);
    for (TKivMessageObserver* f : FFollowers)
        f->FPrimary = nullptr;
    if (g_waiting)
        Forget(*g_waiting, this);
}

int TKivMessageObserver::ObserverCount() {
    return g_observerCount;
}

bool TKivMessageObserver::HooksInstalled() {
    return g_callWndProcHook && g_callWndRetHook;
}

const std::vector<TKivMessageObserver*>* TKivMessageObserver::WaitingObservers() {
    return g_waiting;
}

TKivMessageObserver* TKivMessageObserver::ObserverOf(HWND wnd) {
    return wnd ? static_cast<TKivMessageObserver*>(GetProp(wnd, kObserverProp)) : nullptr;
}

// Returns whether the observer is running, so a repeated call gives true, while a disabled or
// targetless one gives false and changes nothing.
bool TKivMessageObserver::Initialize() {
    // A second call would count the observer twice and make it follow itself.
    if (FInitialized || Designing() || !FEnabled || !FTarget)
        return FInitialized;
    if (!g_callWndProcHook) {
        g_callWndProcHook =
            SetWindowsHookEx(WH_CALLWNDPROC, WndProcHook, nullptr, GetCurrentThreadId());
        if (!g_callWndProcHook)
            return false;
    }
    if (!g_callWndRetHook) {
        g_callWndRetHook =
            SetWindowsHookEx(WH_CALLWNDPROCRET, WndProcRetHook, nullptr, GetCurrentThreadId());
        // The hooks exist as a pair or not at all: undoing the first leaves a clean state for a
        // later attempt.
        if (!g_callWndRetHook) {
            UnhookWindowsHookEx(g_callWndProcHook);
            g_callWndProcHook = nullptr;
            return false;
        }
    }
    if (!g_waiting)
        g_waiting = new std::vector<TKivMessageObserver*>;
    if (TWinControl* target = LiveTarget(); target && target->HandleAllocated())
        HandleForm();
    else
        g_waiting->push_back(this);
    FInitialized = true;
    ++g_observerCount;
    return true;
}

void TKivMessageObserver::Deinitialize() {
    if (!FInitialized || g_observerCount == 0)
        return;
    // UnhandleForm puts the observer on the waiting list, so the removal from that list has to
    // come after it.
    if (FTarget)
        UnhandleForm();
    if (g_waiting)
        Forget(*g_waiting, this);
    if (g_observerCount == 1) {
        UnhookWindowsHookEx(g_callWndProcHook);
        UnhookWindowsHookEx(g_callWndRetHook);
        g_callWndProcHook = g_callWndRetHook = nullptr;
        delete g_waiting;
        g_waiting = nullptr;
    }
    FInitialized = false;
    --g_observerCount;
}

// Reads the state through the component pointer, which stays usable after the control part of the
// target has been destroyed.
TWinControl* TKivMessageObserver::LiveTarget() const {
    // A target on its way out is only half there: none of its control members may be used.
    if (!FTarget || FTargetComponent->ComponentState().Contains(csDestroying))
        return nullptr;
    return FTarget;
}

// Detaches using only the observers' own pointers, for when the target or its window can no longer
// be asked. The freed followers are not regrouped here.
void TKivMessageObserver::LetGo() {
    if (FPrimary)
        Forget(FPrimary->FFollowers, this);
    for (TKivMessageObserver* f : FFollowers)
        f->FPrimary = nullptr;
    FFollowers.clear();
    FPrimary = nullptr;
    FAttached = false;
    if (g_waiting)
        g_waiting->push_back(this);
}

void TKivMessageObserver::HandleForm() {
    TWinControl* target = LiveTarget();
    if (!target || !target->HandleAllocated() || FAttached)
        return;
    const HWND wnd = target->Handle();
    // The first observer to reach a window owns its property; later ones join that observer's
    // followers, so the hooks need only one lookup per message.
    if (TKivMessageObserver* primary = ObserverOf(wnd); primary && primary != this) {
        primary->FFollowers.push_back(this);
        FPrimary = primary;
    } else {
        SetProp(wnd, kObserverProp, this);
    }
    if (g_waiting)
        Forget(*g_waiting, this);
    FAttached = true;
}

void TKivMessageObserver::UnhandleForm() {
    if (!FTarget || !FAttached)
        return;
    TWinControl* target = LiveTarget();
    if (!target || !target->HandleAllocated()) {
        LetGo();
        return;
    }
    const HWND wnd = target->Handle();
    TKivMessageObserver* primary = ObserverOf(wnd);
    if (primary == this) {
        if (FFollowers.empty()) {
            RemoveProp(wnd, kObserverProp);
        } else {
            // The first follower takes over the window. With followers B, C and D, B gets the
            // property and the list C, D, and both now point to B as their primary. Without this
            // the property would keep naming an observer that has left.
            TKivMessageObserver* next = FFollowers.front();
            next->FFollowers.assign(FFollowers.begin() + 1, FFollowers.end());
            next->FPrimary = nullptr;
            for (TKivMessageObserver* f : next->FFollowers)
                f->FPrimary = next;
            FFollowers.clear();
            SetProp(wnd, kObserverProp, next);
        }
    } else if (primary) {
        Forget(primary->FFollowers, this);
    }
    FPrimary = nullptr;
    if (g_waiting)
        g_waiting->push_back(this);
    FAttached = false;
}

bool TKivMessageObserver::ProcessFormMessage(CWPSTRUCT* info) {
    TWinControl* target = LiveTarget();
    if (!FInitialized || !target || target->Handle() != info->hwnd)
        return false;
    if (OnWndProcEnter)
        OnWndProcEnter(info);
    // A snapshot: a handler may detach a follower while the list is walked.
    const std::vector<TKivMessageObserver*> followers = FFollowers;
    // Looking each follower up in the live list compares pointers only. If B's handler destroys C,
    // C is gone from the list and its stale pointer in the snapshot is never followed.
    for (TKivMessageObserver* f : followers)
        if (std::find(FFollowers.begin(), FFollowers.end(), f) != FFollowers.end())
            f->ProcessFormMessage(info);
    return true;
}

void TKivMessageObserver::ProcessFormRetMessage(CWPRETSTRUCT* info) {
    TWinControl* target = LiveTarget();
    if (!FInitialized || !target || target->Handle() != info->hwnd)
        return;
    if (OnWndProcExit)
        OnWndProcExit(info);
    const std::vector<TKivMessageObserver*> followers = FFollowers;
    for (TKivMessageObserver* f : followers)
        if (std::find(FFollowers.begin(), FFollowers.end(), f) != FFollowers.end())
            f->ProcessFormRetMessage(info);
    // Comes after the followers' calls, in which each has already detached itself, so the primary
    // normally has nobody left to hand the window to. All of them then wait for the target's next
    // window.
    if (info->message == WM_DESTROY)
        UnhandleForm();
}

LRESULT TKivMessageObserver::WndProcHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && g_callWndProcHook) {
        auto* info = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (TKivMessageObserver* o = ObserverOf(info->hwnd))
            o->ProcessFormMessage(info);
    }
    return CallNextHookEx(g_callWndProcHook, code, wParam, lParam);
}

LRESULT TKivMessageObserver::WndProcRetHook(int code, WPARAM wParam, LPARAM lParam) {
    // Held before the call: the last observer may remove the hooks inside it.
    const HHOOK self = g_callWndRetHook;
    if (code == HC_ACTION && self) {
        auto* info = reinterpret_cast<CWPRETSTRUCT*>(lParam);
        if (TKivMessageObserver* o = ObserverOf(info->hwnd)) {
            // WM_DESTROY can clear the property inside this call, so the observer is not used
            // again afterwards.
            o->ProcessFormRetMessage(info);
        } else if (info->message == WM_CREATE && info->lResult == 0 && g_waiting) {
            // HandleForm erases from the waiting list, so the walk uses a copy and checks each
            // entry against the live list. A result of -1 from WM_CREATE means the window is being
            // given up, so only 0 attaches. If several observers wait for the same window, the
            // first becomes primary and the rest follow it.
            const std::vector<TKivMessageObserver*> waiting = *g_waiting;
            for (TKivMessageObserver* w : waiting)
                if (g_waiting &&
                    std::find(g_waiting->begin(), g_waiting->end(), w) != g_waiting->end() &&
                    w->LiveTarget() && w->LiveTarget()->HandleAllocated() &&
                    w->LiveTarget()->Handle() == info->hwnd)
                    w->HandleForm();
        }
    }
    return CallNextHookEx(self, code, wParam, lParam);
}

void TKivMessageObserver::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && FTarget && AComponent == FTargetComponent) {
        // The target is half destroyed by now: let go without asking its window anything.
        if (FAttached)
            LetGo();
        // The observer stays initialized and counted; clearing both pointers keeps a later
        // SetTarget from touching the dead component.
        FTarget = nullptr;
        FTargetComponent = nullptr;
    }
}

void TKivMessageObserver::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    // Set before the call below, because Initialize refuses to start while this is false.
    FEnabled = value;
    if (value)
        Initialize();
    else
        Deinitialize();
}

void TKivMessageObserver::SetTarget(TWinControl* value) {
    if (value == FTarget)
        return;
    // Must run while FTarget is still the old control, since detaching finds the window property
    // through it.
    Deinitialize();
    // Asked for, so the target's end reaches us whoever owns either of us.
    if (FTargetComponent)
        FTargetComponent->RemoveFreeNotification(this);
    FTarget = value;
    FTargetComponent = value;
    if (value)
        value->FreeNotification(this);
    if (value)
        Initialize();
}

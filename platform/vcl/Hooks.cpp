/*
 * Keeps a list of hooks for each thread and runs them around a window procedure. CallHooked starts
 * the newest hook of a kind through RunChain; older ones get their turn only when a hook calls
 * CallNextHookEx. A handle is the address of a Hook entry and is looked up in the calling thread's
 * own list, so it finds nothing on another thread.
 */
#include "platform/vcl/Hooks.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Hook {
    int kind;
    HOOKPROC proc;
};

// The calling thread's hooks, newest last. A hook removed while its chain runs is marked and
// swept when no chain of the thread is running.
struct ThreadHooks {
    // Entries are held by pointer so that their addresses, which serve as handles, stay the same
    // when the vector grows.
    std::vector<std::unique_ptr<Hook>> hooks;
    int running = 0;
    int live[2] = {0, 0}; // WH_CALLWNDPROC, WH_CALLWNDPROCRET
};

thread_local ThreadHooks t_hooks;

int Slot(int kind) {
    return kind == WH_CALLWNDPROC ? 0 : 1;
}

void Sweep() {
    if (t_hooks.running == 0)
        std::erase_if(t_hooks.hooks, [](const auto& h) { return h->proc == nullptr; });
}

// The next live hook of the same kind installed before `after` (or the newest for null).
Hook* Next(int kind, const Hook* after) {
    auto& v = t_hooks.hooks;
    auto it = v.rbegin();
    if (after) {
        it =
            std::find_if(v.rbegin(), v.rend(), [after](const auto& h) { return h.get() == after; });
        if (it == v.rend())
            return nullptr;
        ++it;
    }
    for (; it != v.rend(); ++it)
        if ((*it)->kind == kind && (*it)->proc)
            return it->get();
    return nullptr;
}

LRESULT RunChain(int kind, LPARAM info) {
    Hook* first = Next(kind, nullptr);
    if (!first)
        return 0;
    // A nested chain raises the count again, so a hook removed deep inside stays in the list until
    // the outermost chain returns.
    ++t_hooks.running;
    LRESULT r = first->proc(HC_ACTION, 0, info);
    --t_hooks.running;
    Sweep();
    return r;
}

} // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (!proc || (idHook != WH_CALLWNDPROC && idHook != WH_CALLWNDPROCRET))
        return nullptr;
    if (threadId != 0 && threadId != GetCurrentThreadId())
        return nullptr;
    t_hooks.hooks.push_back(std::make_unique<Hook>(Hook{idHook, proc}));
    ++t_hooks.live[Slot(idHook)];
    return reinterpret_cast<HHOOK>(t_hooks.hooks.back().get());
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto* h = reinterpret_cast<Hook*>(hook);
    auto& v = t_hooks.hooks;
    auto it = std::find_if(v.begin(), v.end(), [h](const auto& p) { return p.get() == h; });
    // An entry already marked counts as removed: a second call for it gives FALSE and does not
    // lower the live count twice.
    if (it == v.end() || !(*it)->proc)
        return FALSE;
    --t_hooks.live[Slot((*it)->kind)];
    (*it)->proc = nullptr;
    Sweep();
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto* h = reinterpret_cast<Hook*>(hook);
    const auto& v = t_hooks.hooks;
    auto it = std::find_if(v.begin(), v.end(), [h](const auto& p) { return p.get() == h; });
    if (it == v.end())
        return 0;
    // A hook that removed itself during its own call is still in the list, so the walk can go on
    // from it to the older ones.
    Hook* next = Next((*it)->kind, h);
    return next ? next->proc(code, wParam, lParam) : 0;
}

namespace vcl {

bool WindowHooksActive() {
    return t_hooks.live[0] != 0 || t_hooks.live[1] != 0;
}

void CallHooked(HWND wnd, TMessage& message, const TWndMethod& proc) {
    if (!wnd || !WindowHooksActive()) {
        if (proc)
            proc(message);
        return;
    }
    // The hooks get a copy, so what they write into it does not reach the window procedure.
    CWPSTRUCT before{message.LParam, message.WParam, message.Msg, wnd};
    RunChain(WH_CALLWNDPROC, reinterpret_cast<LPARAM>(&before));
    if (proc)
        proc(message);
    // Filled after `proc` ran, so it carries the result and any change `proc` made to the message.
    CWPRETSTRUCT after{message.Result, message.LParam, message.WParam, message.Msg, wnd};
    RunChain(WH_CALLWNDPROCRET, reinterpret_cast<LPARAM>(&after));
}

} // namespace vcl

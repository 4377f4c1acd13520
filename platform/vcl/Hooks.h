// Per-thread hooks around window procedures: WH_CALLWNDPROC sees a message just before the
// window procedure of a control runs, WH_CALLWNDPROCRET just after it returned. Every message
// the layer hands a control goes through them, the ones made from Qt events included.
#pragma once

#include "platform/vcl/Messages.h"

using HHOOK = struct HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_CALLWNDPROC = 4, WH_CALLWNDPROCRET = 12;
inline constexpr int HC_ACTION = 0;

struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};
struct CWPRETSTRUCT {
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

// Only hooks of the calling thread (threadId 0 or the caller's id) are offered; a module is
// not needed. The newest hook runs first; CallNextHookEx passes on to the one installed before.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace vcl {
// Whether the calling thread has any window-procedure hook (cheap: checked on every message).
bool WindowHooksActive();
// Runs `proc` for the message of window `wnd`, with the calling thread's hooks around it.
void CallHooked(HWND wnd, TMessage& message, const TWndMethod& proc);
} // namespace vcl

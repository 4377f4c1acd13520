// Window-procedure hooks: the chain, the calling thread only, removal while a chain runs.
#include "platform/vcl/Hooks.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

std::string g_log;
// The hook procedures are plain functions with no context argument, so each takes its own handle
// from here to pass the call on.
HHOOK g_outer = nullptr, g_inner = nullptr, g_ret = nullptr;
constexpr UINT kProbe = WM_USER + 11;

LRESULT Outer(int code, WPARAM w, LPARAM l) {
    if (reinterpret_cast<CWPSTRUCT*>(l)->message == kProbe)
        g_log += "outer ";
    return CallNextHookEx(g_outer, code, w, l);
}
LRESULT Inner(int code, WPARAM w, LPARAM l) {
    if (reinterpret_cast<CWPSTRUCT*>(l)->message == kProbe)
        g_log += "inner ";
    return CallNextHookEx(g_inner, code, w, l);
}
LRESULT Ret(int code, WPARAM w, LPARAM l) {
    auto* info = reinterpret_cast<CWPRETSTRUCT*>(l);
    if (info->message == kProbe) {
        g_log += "ret" + std::to_string(info->lResult) + " ";
        // The same handle still goes to CallNextHookEx below, so the chain has to survive losing
        // the entry that is running.
        UnhookWindowsHookEx(g_ret); // removing itself inside its own call is allowed
    }
    return CallNextHookEx(g_ret, code, w, l);
}

TEST(WindowHooks, NewestFirstAroundTheProcedureOfTheCallingThreadOnly) {
    auto* panel = new TPanel(nullptr);
    // The initializer copies the old procedure before the assignment replaces it. Other messages
    // still reach it, while the probe stops here with 42, the result Ret then logs.
    panel->WindowProc = [old = panel->WindowProc](TMessage& m) {
        if (m.Msg == kProbe) {
            g_log += "proc ";
            m.Result = 42;
            return;
        }
        old(m);
    };
    // Inner is installed first and therefore runs second. Thread id 0 and the calling thread's own
    // id are both accepted.
    g_inner = SetWindowsHookEx(WH_CALLWNDPROC, Inner, nullptr, 0);
    g_outer = SetWindowsHookEx(WH_CALLWNDPROC, Outer, nullptr, GetCurrentThreadId());
    g_ret = SetWindowsHookEx(WH_CALLWNDPROCRET, Ret, nullptr, 0);
    ASSERT_TRUE(g_inner && g_outer && g_ret);

    // Through Perform and through the handle alike.
    EXPECT_EQ(panel->Perform(kProbe), 42);
    EXPECT_EQ(g_log, "outer inner proc ret42 ");
    g_log.clear();
    EXPECT_EQ(SendMessage(panel->Handle(), kProbe, 0, 0), 42);
    EXPECT_EQ(g_log, "outer inner proc "); // the return hook removed itself

    // Another thread's messages and hooks are its own.
    HHOOK foreign = reinterpret_cast<HHOOK>(1);
    // The handle starts non-null, so the null checked below must come from this call, made with an
    // id other than the calling thread's. The join orders that write before the read.
    std::thread([&] { foreign = SetWindowsHookEx(WH_CALLWNDPROC, Inner, nullptr, 12345); }).join();
    EXPECT_EQ(foreign, nullptr);

    EXPECT_TRUE(UnhookWindowsHookEx(g_outer));
    // A handle can be removed once; the second attempt reports false.
    EXPECT_FALSE(UnhookWindowsHookEx(g_outer));
    EXPECT_TRUE(UnhookWindowsHookEx(g_inner));
    g_log.clear();
    panel->Perform(kProbe);
    EXPECT_EQ(g_log, "proc ");
    delete panel;
}

} // namespace

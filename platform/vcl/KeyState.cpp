/*
 * Answers key state and time from a source that a caller has set, or from the system when none is
 * set.
 */
#include "platform/vcl/KeyState.h"

#include <mutex>

namespace vcl {
namespace {
std::mutex g_sourceMutex;
KeyStateSource g_keys;
ClockSource g_clock;
} // namespace

void SetKeyStateSource(KeyStateSource source) {
    std::lock_guard lock(g_sourceMutex);
    g_keys = std::move(source);
}

void SetClockSource(ClockSource source) {
    std::lock_guard lock(g_sourceMutex);
    g_clock = std::move(source);
}

SHORT KeyState(int virtualKey) {
    // The source is copied under the lock and called after its release. The mutex is not
    // recursive, so a source that calls a setter would otherwise deadlock.
    KeyStateSource keys;
    {
        std::lock_guard lock(g_sourceMutex);
        keys = g_keys;
    }
    return keys ? keys(virtualKey) : GetKeyState(virtualKey);
}

bool KeyDown(int virtualKey) {
    return (KeyState(virtualKey) & 0x8000) != 0;
}

bool AltHeld() {
    return KeyDown(VK_MENU);
}

DWORD TickCount() {
    ClockSource clock;
    {
        std::lock_guard lock(g_sourceMutex);
        clock = g_clock;
    }
    return clock ? clock() : GetTickCount();
}

} // namespace vcl

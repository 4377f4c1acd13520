// Replaceable sources of the keyboard state and of the millisecond clock. Controls that look
// at a modifier while dragging (Alt held) or time their own animations ask these, so tests
// can hold a key or step the clock without real input.
#pragma once

#include <functional>

#include "platform/vcl/Messages.h"

namespace vcl {

using KeyStateSource = std::function<SHORT(int virtualKey)>;
using ClockSource = std::function<DWORD()>;

// Null restores GetKeyState / GetTickCount.
void SetKeyStateSource(KeyStateSource source);
void SetClockSource(ClockSource source);

SHORT KeyState(int virtualKey);
// The high bit of the key's state is set.
bool KeyDown(int virtualKey);
bool AltHeld();
DWORD TickCount();

} // namespace vcl

// The class library's test environment, and a pump for a fixed time.
#pragma once

#include "platform/vcl/Messages.h"
#include "platform/vcl/tests/VclTestEnv.h"

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

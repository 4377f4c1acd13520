// Times as the audio services hand them out.
#pragma once

#include "platform/com/Variant.h"

#include <cstdint>

namespace audio {

// A time in the form the range mode asks for: mode 1 gives VT_I8 milliseconds, any other
// VT_R8 seconds.
inline void SetTimeVariant(LONG rangeMode, int64_t ms, VARIANT* value) {
    VariantInit(value);
    if (rangeMode == 1) {
        value->vt = VT_I8;
        value->llVal = ms;
    } else {
        value->vt = VT_R8;
        value->dblVal = ms / 1000.0;
    }
}

} // namespace audio

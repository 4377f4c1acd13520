// Property accessors of the media objects: each reads or writes one field under the object's
// lock, since objects are handed between threads.
#pragma once

#include "platform/win/WinTypes.h"

#include <mutex>

namespace mediacore {

template <typename Mutex, typename F, typename T>
HRESULT ReadLocked(Mutex& mutex, const F& field, T* out) {
    if (!out)
        return E_POINTER;
    std::lock_guard lock(mutex);
    *out = field;
    return S_OK;
}

template <typename Mutex, typename F, typename T>
HRESULT WriteLocked(Mutex& mutex, F& field, const T& value) {
    std::lock_guard lock(mutex);
    field = value;
    return S_OK;
}

} // namespace mediacore

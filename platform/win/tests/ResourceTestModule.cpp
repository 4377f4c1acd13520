// A loadable module with resources of its own.
#include "platform/win/Resource.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT HMODULE ResourceTestModuleHandle() {
    return ThisModule();
}

// Looks a resource up in the module's own table, as converter modules do.
EXPORT const void* ResourceTestModuleFind(LPCSTR name, LPCSTR type, DWORD* size, DWORD* error) {
    HRSRC r = FindResource(ThisModule(), name, type);
    *error = r ? 0 : GetLastError();
    if (!r)
        return nullptr;
    *size = SizeofResource(ThisModule(), r);
    return LockResource(LoadResource(ThisModule(), r));
}

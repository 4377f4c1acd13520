// A module whose registration fails and that has no class object entry.
#include "platform/win/WinTypes.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return E_ACCESSDENIED;
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return E_ACCESSDENIED;
}

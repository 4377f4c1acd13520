// COM start-up, activation and task memory.
//
// Activation reads HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 from the registry store,
// loads that module once (it stays loaded for the life of the process) and asks its
// DllGetClassObject; ProgIDs resolve through HKEY_CLASSES_ROOT\<ProgID>\CLSID. Class objects
// registered in the process with CoRegisterClassObject come first. Activation works on
// threads that did not initialise COM too.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"

#include <string>
#include <string_view>

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// S_OK for the thread's first call, S_FALSE for a nested one, RPC_E_CHANGED_MODE when the
// thread was initialised in the other model (that call must not be paired with
// CoUninitialize). Apartment-threaded initialisation gives the thread an apartment
// (platform/com/Apartment.h); multithreaded gives none.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
HRESULT CoInitialize(void* reserved);
HRESULT OleInitialize(void* reserved);
// The last call of a thread ends its apartment and drops its pending calls.
void CoUninitialize();
void OleUninitialize();

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv);
// Registers a class object for this process (checked before the registry). Not counted
// against any module.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// Modules stay loaded for the life of the process: objects and queued calls may still
// point into them. Kept for callers that expect it.
void CoFreeUnusedLibraries();

// Runs the object when it has IRunnableObject; otherwise there is nothing to do (S_OK).
HRESULT OleRun(IUnknown* object);

void* CoTaskMemAlloc(SIZE_T size);
void* CoTaskMemRealloc(void* p, SIZE_T size);
void CoTaskMemFree(void* p);

namespace com {

// Why the last module load on this thread failed (the loader's message), for diagnostics.
std::string LastLoadError();

// "{clsid}" or a ProgID.
HRESULT ClassIdFromText(std::u16string_view text, CLSID* clsid);

template <typename I>
HRESULT CreateInstance(REFCLSID clsid, ComPtr<I>& out, IUnknown* outer = nullptr,
                       DWORD context = CLSCTX_ALL) {
    out.Reset();
    return CoCreateInstance(clsid, outer, context, IidOf<I>(), reinterpret_cast<void**>(&out));
}
template <typename I>
HRESULT CreateInstance(std::u16string_view clsidOrProgId, ComPtr<I>& out, IUnknown* outer = nullptr,
                       DWORD context = CLSCTX_ALL) {
    out.Reset();
    CLSID clsid;
    HRESULT hr = ClassIdFromText(clsidOrProgId, &clsid);
    if (FAILED(hr))
        return hr;
    return CreateInstance(clsid, out, outer, context);
}

} // namespace com

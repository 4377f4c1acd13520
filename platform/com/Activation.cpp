/*
 * Gives each thread a nested COM initialisation count, finds class objects and creates instances
 * from them, and converts between ProgIDs and CLSIDs. CoCreateInstance gets a factory from
 * CoGetClassObject, which searches the objects registered in the process and then goes from
 * registry path to LoadModule to the module's own entry point. The module map, the registrations
 * and the cookie counter are shared by the process and guarded by g_mutex, which is released
 * before a module is loaded or a class object is queried. The initialisation count and the load
 * error are thread-local and need no lock.
 */
#include "platform/com/Activation.h"

#include "platform/com/Apartment.h"
#include "platform/com/Module.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// `apartment` records the model chosen by the call that raised `count` from 0 to 1; it means
// something only while `count` is above 0.
struct ThreadInit {
    int count = 0;
    bool apartment = false;
};
thread_local ThreadInit t_init;
thread_local std::string t_loadError;

// `object` is a counted reference, so a registered class object stays alive until its cookie is
// revoked.
struct Registered {
    DWORD cookie;
    CLSID clsid;
    com::ComPtr<IUnknown> object;
};

std::mutex g_mutex;
std::map<std::string, void*>& Loaded() {
    static auto* m = new std::map<std::string, void*>; // never unloaded
    return *m;
}
std::vector<Registered>& RegisteredObjects() {
    // Never destroyed, so process exit does not call Release on class objects whose surroundings
    // may already be gone.
    static auto* v = new std::vector<Registered>;
    return *v;
}
DWORD g_nextCookie = 1;

HRESULT ReadError(LONG err) {
    // A missing or deleted key means the class is not registered; other errors mean the store
    // itself could not be read, and callers can tell the two apart.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_KEY_DELETED)
        return REGDB_E_CLASSNOTREG;
    return REGDB_E_READREGDB;
}

// The module of a class from the store.
HRESULT InprocServerPath(REFCLSID clsid, std::string& path) {
    registry::Key key;
    std::string sub = "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32";
    LONG err = key.Open(HKEY_CLASSES_ROOT, sub, KEY_READ);
    if (err != ERROR_SUCCESS)
        return ReadError(err);
    // From here the class is known to exist, so a missing or empty path is reported as a missing
    // module, not as an unregistered class.
    err = key.GetString("", path);
    if (err != ERROR_SUCCESS)
        return err == ERROR_FILE_NOT_FOUND ? CO_E_DLLNOTFOUND : REGDB_E_READREGDB;
    if (path.empty())
        return CO_E_DLLNOTFOUND;
    return S_OK;
}

// Finds or loads the module at `path` and looks up its entry point. Failures leave their text in
// t_loadError. The map is keyed by the path exactly as written.
HRESULT LoadModule(const std::string& path, DllGetClassObjectFn& entry) {
    void* handle = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto it = Loaded().find(path);
        if (it != Loaded().end())
            handle = it->second;
    }
    if (!handle) {
        struct stat st;
        // Checked before dlopen so that an absent file gets its own code, CO_E_DLLNOTFOUND, while
        // a file that exists but will not load gives CO_E_ERRORINDLL.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            t_loadError = path + ": no such module";
            return CO_E_DLLNOTFOUND;
        }
        // Not under the lock: the module's initialisers may use COM themselves.
        handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            // dlerror clears its state when read and may return null, so it is called once and the
            // text is copied at once.
            const char* why = ::dlerror();
            t_loadError = why ? why : path + ": cannot be loaded";
            return CO_E_ERRORINDLL;
        }
        std::lock_guard lock(g_mutex);
        Loaded().emplace(path, handle); // a second load of the same file gave the same handle
    }
    // Looked up through this handle because every module exports the same name. A module without
    // the entry point stays in the map, so a later try skips dlopen and fails here again.
    entry = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!entry) {
        t_loadError = path + ": no DllGetClassObject";
        return CO_E_ERRORINDLL;
    }
    return S_OK;
}

} // namespace

HRESULT CoInitializeEx(void*, DWORD coinit) {
    bool apartment = (coinit & COINIT_APARTMENTTHREADED) != 0;
    // Nested calls must ask for the same model. A mismatch leaves the count untouched, which is
    // why a refused call must not be balanced by CoUninitialize.
    if (t_init.count > 0) {
        if (t_init.apartment != apartment)
            return RPC_E_CHANGED_MODE;
        ++t_init.count;
        return S_FALSE;
    }
    // Set before EnterApartment, which runs the apartment-created hook: a hook that initialises
    // COM again is then counted as nested.
    t_init.count = 1;
    t_init.apartment = apartment;
    if (apartment)
        com::detail::EnterApartment();
    return S_OK;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}
HRESULT OleInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
    if (t_init.count == 0)
        return;
    // With two successful initialisations, the first call here takes the count from 2 to 1 and
    // keeps the apartment; the second reaches 0 and ends it. The flag is cleared before
    // LeaveApartment because destroying pending calls may re-enter COM.
    if (--t_init.count == 0 && t_init.apartment) {
        t_init.apartment = false;
        com::detail::LeaveApartment();
    }
}

void OleUninitialize() {
    CoUninitialize();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    com::ComPtr<IUnknown> local;
    {
        std::lock_guard lock(g_mutex);
        // The scan does not stop at a match, so when a class is registered twice the later
        // registration wins. `local` takes its own reference, which keeps the object alive if
        // another thread revokes it after the lock is released.
        for (const Registered& r : RegisteredObjects())
            if (r.clsid == clsid)
                local = r.object;
    }
    if (local)
        return local->QueryInterface(iid, ppv);
    // The context matters only from here on: a class object registered in the process is returned
    // whatever context was asked for.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    std::string path;
    HRESULT hr = InprocServerPath(clsid, path);
    if (FAILED(hr))
        return hr;
    DllGetClassObjectFn entry = nullptr;
    hr = LoadModule(path, entry);
    if (FAILED(hr))
        return hr;
    return entry(clsid, iid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    com::ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // Guards against a class object that reports success yet hands back no factory.
    if (!factory)
        return E_UNEXPECTED;
    return factory->CreateInstance(outer, iid, ppv);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
    if (!classObject || !cookie)
        return E_INVALIDARG;
    std::lock_guard lock(g_mutex);
    *cookie = g_nextCookie++;
    // The ComPtr adds a reference of its own; the caller keeps the one it had. Duplicate classes
    // are accepted, each with its own cookie.
    RegisteredObjects().push_back({*cookie, clsid, com::ComPtr<IUnknown>(classObject)});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    com::ComPtr<IUnknown> released; // destroyed after the lock is let go
    std::lock_guard lock(g_mutex);
    auto& list = RegisteredObjects();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->cookie == cookie) {
            // Moved out so that erase destroys an empty pointer. The last Release may run code
            // that calls back into these functions, and g_mutex is not recursive.
            released = std::move(it->object);
            list.erase(it);
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

void CoFreeUnusedLibraries() {}

HRESULT OleRun(IUnknown* object) {
    if (!object)
        return E_INVALIDARG;
    com::ComPtr<IRunnableObject> runnable;
    if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) ||
        !runnable)
        return S_OK;
    return runnable->Run(nullptr);
}

void* CoTaskMemAlloc(SIZE_T size) {
    // malloc(0) may return null, which a caller would take for lack of memory, so at least one
    // byte is requested.
    return std::malloc(size ? size : 1);
}
void* CoTaskMemRealloc(void* p, SIZE_T size) {
    // A size of 0 shrinks the block to one byte instead of freeing it; the caller still owns the
    // result and must free it.
    return std::realloc(p, size ? size : 1);
}
void CoTaskMemFree(void* p) {
    std::free(p);
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    std::string name = text::Utf16ToUtf8(progId);
    // At most two names are tried. If "A.Doc" has no CLSID key but its CurVer says "A.Doc.2", the
    // second pass looks up "A.Doc.2"; the loop then ends, so names that refer to each other cannot
    // keep it running.
    for (int hop = 0; hop < 2 && !name.empty(); ++hop) {
        // A backslash separates registry keys, so such a name would reach a nested key instead of
        // a ProgID. The name read from CurVer passes this check too.
        if (name.find('\\') != std::string::npos)
            return CO_E_CLASSSTRING;
        registry::Key key;
        if (key.Open(HKEY_CLASSES_ROOT, name + "\\CLSID", KEY_READ) == ERROR_SUCCESS) {
            std::string value;
            // Once a CLSID key exists its content decides: an unreadable or malformed value fails
            // here and CurVer is not consulted.
            if (key.GetString("", value) != ERROR_SUCCESS)
                return CO_E_CLASSSTRING;
            auto g = com::ParseGuid(value);
            if (!g)
                return CO_E_CLASSSTRING;
            *clsid = *g;
            return S_OK;
        }
        // No CLSID of its own: follow CurVer once.
        registry::Key cur;
        std::string next;
        if (cur.Open(HKEY_CLASSES_ROOT, name + "\\CurVer", KEY_READ) != ERROR_SUCCESS ||
            cur.GetString("", next) != ERROR_SUCCESS)
            break;
        name = next;
    }
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    registry::Key key;
    LONG err =
        key.Open(HKEY_CLASSES_ROOT, "CLSID\\" + com::GuidToString(clsid) + "\\ProgID", KEY_READ);
    if (err != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    std::string value;
    if (key.GetString("", value) != ERROR_SUCCESS || value.empty())
        return REGDB_E_CLASSNOTREG;
    std::u16string w = text::Utf8ToUtf16(value);
    // Allocated with the task allocator because the caller frees it with CoTaskMemFree. The extra
    // unit holds the terminator: a 5-unit name takes 6 units.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    std::char_traits<char16_t>::copy(out, w.c_str(), w.size() + 1);
    *progId = out;
    return S_OK;
}

namespace com {

std::string LastLoadError() {
    // A later successful load does not clear this text, so it is meaningful only right after a
    // failure.
    return t_loadError;
}

HRESULT ClassIdFromText(std::u16string_view text, CLSID* clsid) {
    // A view need not end in NUL, but CLSIDFromString receives only a pointer, so the text is
    // copied into a terminated string.
    std::u16string copy(text);
    return CLSIDFromString(copy.c_str(), clsid);
}

} // namespace com

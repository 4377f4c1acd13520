/*
 * Turns descriptions of classes, type libraries and application ids into keys and values under
 * HKEY_CLASSES_ROOT, and deletes them again. The public functions build key paths and hand them to
 * small helpers that each open the key they need, so no handle is shared between steps. A failing
 * step does not stop the ones after it; the caller gets the first failure, and whatever the other
 * steps wrote stays in the registry. Registering and unregistering must build the same paths,
 * which is why GuidToString and Version serve both.
 */
#include "platform/com/Registration.h"

#include "platform/registry/Registry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace com {
namespace {

// Registry calls report plain Win32 codes, which are positive, and SUCCEEDED would take them for
// success. ERROR_ACCESS_DENIED (5), for example, becomes 0x80070005, which FAILED recognises.
HRESULT FromWin32(LONG err) {
    return err == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(err);
}

// Sets the value `name` of HKCR\<sub>, creating the key.
HRESULT SetString(const std::string& sub, std::string_view name, std::string_view value) {
    registry::Key key;
    LONG err = key.Create(HKEY_CLASSES_ROOT, sub, KEY_ALL_ACCESS);
    // The value is written only once the key is open; otherwise the error from Create is the one
    // returned.
    if (err == ERROR_SUCCESS)
        err = key.SetString(name, value);
    return FromWin32(err);
}

// For keys such as Programmable whose presence alone is the information; no value is written.
HRESULT CreateKey(const std::string& sub) {
    registry::Key key;
    return FromWin32(key.Create(HKEY_CLASSES_ROOT, sub, KEY_ALL_ACCESS));
}

// Deleting what is not there is not a failure.
HRESULT DeleteTree(const std::string& sub) {
    LONG err = RegDeleteTree(HKEY_CLASSES_ROOT, sub.c_str());
    // A missing parent counts as already deleted too, so unregistering twice succeeds both times.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
        return S_OK;
    return FromWin32(err);
}

// A key that cannot be opened reads as an empty string, the same as one without a default value.
std::string ReadDefault(const std::string& sub) {
    registry::Key key;
    std::string value;
    if (key.Open(HKEY_CLASSES_ROOT, sub, KEY_READ) == ERROR_SUCCESS)
        key.GetString("", value);
    return value;
}

// A backslash separates levels of a registry path, so a name holding one would address a deeper
// key. An empty name would make "AppID\" out of "AppID\" + name, the shared parent of the
// application ids.
bool ValidKeyName(const std::string& name) {
    return !name.empty() && name.find('\\') == std::string::npos;
}

std::string Version(const TypeLibDesc& lib) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%x.%x", lib.major, lib.minor);
    return buf;
}

// Keeps the earlier failure. The second argument is evaluated before the call, so a step written
// there runs even when `a` has already failed.
HRESULT First(HRESULT a, HRESULT b) {
    return FAILED(a) ? a : b;
}

} // namespace

HRESULT RegisterComClass(const ClassRegistration& reg) {
    // Checked before the first write, so a refused call leaves the registry untouched.
    if (reg.modulePath.empty() || reg.modulePath[0] != '/')
        return E_INVALIDARG;
    // Empty ProgIDs are allowed and skipped further down; only a non-empty name with a backslash
    // is refused.
    if ((!reg.progId.empty() && !ValidKeyName(reg.progId)) ||
        (!reg.versionIndependentProgId.empty() && !ValidKeyName(reg.versionIndependentProgId)))
        return E_INVALIDARG;
    const std::string clsid = GuidToString(reg.clsid);
    const std::string key = "CLSID\\" + clsid;
    HRESULT hr = S_OK;
    // Same rule as First: the argument has already run when the lambda is entered, so later steps
    // still happen while hr keeps the first failure.
    auto step = [&hr](HRESULT r) {
        if (SUCCEEDED(hr) && FAILED(r))
            hr = r;
    };
    step(SetString(key, "", reg.description));
    step(SetString(key + "\\InprocServer32", "", reg.modulePath));
    if (!reg.threadingModel.empty())
        step(SetString(key + "\\InprocServer32", "ThreadingModel", reg.threadingModel));
    if (!reg.progId.empty())
        step(SetString(key + "\\ProgID", "", reg.progId));
    if (!reg.versionIndependentProgId.empty())
        step(SetString(key + "\\VersionIndependentProgID", "", reg.versionIndependentProgId));
    if (reg.programmable)
        step(CreateKey(key + "\\Programmable"));
    if (reg.libid)
        step(SetString(key + "\\TypeLib", "", GuidToString(*reg.libid)));
    // AppID is a named value on the class key itself, unlike TypeLib, which is a subkey with a
    // default value.
    if (reg.appId)
        step(SetString(key, "AppID", GuidToString(*reg.appId)));
    // The way back from name to class. UnregisterComClass reads this CLSID subkey to decide
    // whether the name still belongs to the class.
    if (!reg.progId.empty()) {
        step(SetString(reg.progId, "", reg.description));
        step(SetString(reg.progId + "\\CLSID", "", clsid));
    }
    if (!reg.versionIndependentProgId.empty()) {
        step(SetString(reg.versionIndependentProgId, "", reg.description));
        step(SetString(reg.versionIndependentProgId + "\\CLSID", "", clsid));
        // CurVer leads from the version-independent name to the versioned one, so it needs both.
        if (!reg.progId.empty())
            step(SetString(reg.versionIndependentProgId + "\\CurVer", "", reg.progId));
    }
    return hr;
}

HRESULT UnregisterComClass(const ClassRegistration& reg) {
    const std::string clsid = GuidToString(reg.clsid);
    HRESULT hr = S_OK;
    for (const std::string* progId : {&reg.progId, &reg.versionIndependentProgId}) {
        if (!ValidKeyName(*progId))
            continue;
        // Another server may have taken the name over since: leave it alone then.
        auto named = ParseGuid(ReadDefault(*progId + "\\CLSID"));
        // A name whose CLSID does not parse is left in place as well.
        if (named && *named == reg.clsid)
            hr = First(hr, DeleteTree(*progId));
    }
    // Deleting the whole tree takes InprocServer32, ProgID and the other subkeys with it.
    return First(hr, DeleteTree("CLSID\\" + clsid));
}

HRESULT RegisterTypeLibDesc(const TypeLibDesc& lib, const std::string& modulePath) {
    if (modulePath.empty() || modulePath[0] != '/')
        return E_INVALIDARG;
    const std::string libid = GuidToString(lib.libid);
    const std::string key = "TypeLib\\" + libid + "\\" + Version(lib);
    // The leading slash checked above means rfind finds one. "/opt/app/a.so" gives "/opt/app",
    // while "/a.so" gives an empty string and is corrected to "/".
    std::string dir = modulePath.substr(0, modulePath.rfind('/'));
    if (dir.empty())
        dir = "/";
    HRESULT hr = SetString(key, "", lib.help.empty() ? lib.name : lib.help);
    hr = First(hr, SetString(key + "\\0\\win32", "", modulePath));
    hr = First(hr, SetString(key + "\\FLAGS", "", "0"));
    hr = First(hr, SetString(key + "\\HELPDIR", "", dir));
    for (const TypeDesc& t : lib.types) {
        // Other kinds, coclasses among them, get no Interface key.
        if (t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH)
            continue;
        const std::string ikey = "Interface\\" + GuidToString(t.guid);
        hr = First(hr, SetString(ikey, "", t.name));
        // The standard automation marshaller, as for every dual and dispatch interface.
        hr = First(hr, SetString(ikey + "\\ProxyStubClsid32", "",
                                 "{00020424-0000-0000-C000-000000000046}"));
        hr = First(hr, SetString(ikey + "\\TypeLib", "", libid));
        // Must be the same string as in the TypeLib path above, since a reader goes from the
        // interface to the library key by libid and version.
        hr = First(hr, SetString(ikey + "\\TypeLib", "Version", Version(lib)));
    }
    return hr;
}

HRESULT UnregisterTypeLibDesc(const TypeLibDesc& lib) {
    const std::string libKey = "TypeLib\\" + GuidToString(lib.libid);
    HRESULT hr = DeleteTree(libKey + "\\" + Version(lib));
    registry::Key key;
    // The libid key is shared by all versions. With 1.0 and 2.0 registered, removing 1.0 leaves
    // the subkey 2.0, so the parent stays; it goes only with the last version.
    if (key.Open(HKEY_CLASSES_ROOT, libKey, KEY_READ) == ERROR_SUCCESS &&
        key.SubKeyNames().empty()) {
        // Our own handle is closed before the key it refers to is deleted.
        key.Close();
        hr = First(hr, DeleteTree(libKey));
    }
    for (const TypeDesc& t : lib.types) {
        if (t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH)
            continue;
        hr = First(hr, DeleteTree("Interface\\" + GuidToString(t.guid)));
    }
    return hr;
}

HRESULT RegisterAppId(REFGUID appId, const std::string& name, const std::string& moduleKey) {
    const std::string id = GuidToString(appId);
    HRESULT hr = SetString("AppID\\" + id, "", name);
    // A module key that is empty or holds a backslash is skipped without an error.
    if (ValidKeyName(moduleKey))
        hr = First(hr, SetString("AppID\\" + moduleKey, "AppID", id));
    return hr;
}

HRESULT UnregisterAppId(REFGUID appId, const std::string& moduleKey) {
    HRESULT hr = DeleteTree("AppID\\" + GuidToString(appId));
    if (ValidKeyName(moduleKey))
        hr = First(hr, DeleteTree("AppID\\" + moduleKey));
    return hr;
}

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    // dladdr returns zero on failure, the reverse of most C calls.
    if (!::dladdr(address, &info))
        return {};
    // The main program may have no name of its own here; the kernel knows it.
    const char* name = info.dli_fname && *info.dli_fname ? info.dli_fname : "/proc/self/exe";
    char resolved[PATH_MAX];
    // Resolves symbolic links and relative names, giving the absolute path the register functions
    // demand. If it fails, the empty result is one they refuse with E_INVALIDARG.
    if (!::realpath(name, resolved))
        return {};
    return resolved;
}

} // namespace com

// Writing and removing the registry keys a Windows registrar writes for an in-process
// server, all under HKEY_CLASSES_ROOT. ServerModule uses these; tools and tests may too.
#pragma once

#include "platform/com/Guid.h"
#include "platform/com/TypeLib.h"

#include <optional>
#include <string>

namespace com {

struct ClassRegistration {
    CLSID clsid;
    std::string description;              // default value of the class and ProgID keys
    std::string progId;                   // may be empty
    std::string versionIndependentProgId; // may be empty
    std::string threadingModel = "Apartment";
    std::string modulePath; // absolute
    std::optional<GUID> libid;
    std::optional<GUID> appId;
    bool programmable = true;
};

// CLSID\{clsid} (default value, InprocServer32 with ThreadingModel, ProgID,
// VersionIndependentProgID, Programmable, TypeLib, value AppID) and the ProgID keys
// (<ProgID>\CLSID; <VersionIndependentProgID>\CLSID and CurVer).
HRESULT RegisterComClass(const ClassRegistration& reg);
// Removes the class key and those ProgID keys that still name this class.
HRESULT UnregisterComClass(const ClassRegistration& reg);

// TypeLib\{libid}\<major.minor> (help string, 0\win32 = module, FLAGS, HELPDIR) and
// Interface\{iid} for the library's interfaces and dispinterfaces.
HRESULT RegisterTypeLibDesc(const TypeLibDesc& lib, const std::string& modulePath);
HRESULT UnregisterTypeLibDesc(const TypeLibDesc& lib);

// AppID\{appid} with `name` as default value and, when `moduleKey` is given,
// AppID\<moduleKey> with the value AppID. The AppID key itself is never removed.
HRESULT RegisterAppId(REFGUID appId, const std::string& name, const std::string& moduleKey);
HRESULT UnregisterAppId(REFGUID appId, const std::string& moduleKey);

// Absolute path of the loaded file (module or program) that holds `address`; "" if none.
std::string ModulePathOf(const void* address);

} // namespace com

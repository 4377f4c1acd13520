// The server side of a COM module: its class table, lock count, class factories, type
// library and self-registration, plus the macro that defines the four exports.
//
//   // in the module (built with folioport_module):
//   static const com::ClassEntry kClasses[] = {
//       {&CLSID_Foo, &com::Object<CFoo>::CreateInstance, "CFoo Object", "lib.Foo.1", "lib.Foo"},
//   };
//   static com::ServerModule g_module({.classes = kClasses, .libid = &LIBID_lib,
//                                      .typeLib = &kTypeLib, .appId = &APPID_lib,
//                                      .appName = "lib", .appIdModuleKey = "lib.DLL"});
//   FOLIOPORT_COM_SERVER_EXPORTS(g_module)
#pragma once

#include "platform/com/Interfaces.h"
#include "platform/com/TypeLib.h"

#include <atomic>
#include <mutex>
#include <span>
#include <string>

namespace com {

class ServerModule;

using CreatorFn = HRESULT (*)(ServerModule* module, IUnknown* outer, REFIID iid, void** ppv);

struct ClassEntry {
    const CLSID* clsid;
    CreatorFn create;
    const char* description;                        // the class key's default value
    const char* progId = nullptr;                   // "lib.Foo.1"
    const char* versionIndependentProgId = nullptr; // "lib.Foo"
    const char* threadingModel = "Apartment";
    bool programmable = true; // writes the empty "Programmable" key
};

struct ModuleInfo {
    std::span<const ClassEntry> classes;
    const GUID* libid = nullptr;          // written as the classes' TypeLib value
    const TypeLibDesc* typeLib = nullptr; // registered under HKCR\TypeLib, served by TypeLib()
    const GUID* appId = nullptr;          // written as HKCR\AppID\{appid} and the AppID values
    const char* appName = nullptr;        // default value of HKCR\AppID\{appid}
    const char* appIdModuleKey = nullptr; // "lib.DLL": HKCR\AppID\<this> with value AppID
};

class ServerModule {
public:
    explicit ServerModule(ModuleInfo info) : info_(info) {}
    ~ServerModule();
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    // Objects and server locks keep the module loaded.
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    LONG LockCount() const { return locks_; }

    // DllGetClassObject: a class factory for a class of the table; other classes answer
    // CLASS_E_CLASSNOTAVAILABLE. A factory counts as a lock while it lives.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv);
    // DllCanUnloadNow: S_OK when no object, factory or server lock remains, else S_FALSE.
    HRESULT CanUnloadNow() const { return locks_ == 0 ? S_OK : S_FALSE; }
    // DllRegisterServer / DllUnregisterServer: AppID, classes, ProgIDs and type library under
    // HKEY_CLASSES_ROOT with this module's absolute path. Answers the first failure.
    HRESULT RegisterServer();
    HRESULT UnregisterServer();

    // Absolute path of the file this module was loaded from (found by address).
    std::string ModulePath() const;
    const ModuleInfo& Info() const { return info_; }
    // The type library built from the description (one shared instance); null when none.
    HRESULT GetTypeLib(ITypeLib** lib);
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info);

private:
    ModuleInfo info_;
    std::atomic<LONG> locks_{0};
    std::mutex typeLibMutex_;
    ITypeLib* typeLib_ = nullptr;
};

// The standard class factory of one table entry.
HRESULT CreateClassFactory(ServerModule* module, const ClassEntry* entry, REFIID iid, void** ppv);

} // namespace com

#define FOLIOPORT_COM_EXPORT extern "C" __attribute__((visibility("default")))

// Defines DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer of
// the module on the given com::ServerModule.
#define FOLIOPORT_COM_SERVER_EXPORTS(module)                                                       \
    FOLIOPORT_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {       \
        return (module).GetClassObject(clsid, iid, ppv);                                           \
    }                                                                                              \
    FOLIOPORT_COM_EXPORT HRESULT DllCanUnloadNow() {                                               \
        return (module).CanUnloadNow();                                                            \
    }                                                                                              \
    FOLIOPORT_COM_EXPORT HRESULT DllRegisterServer() {                                             \
        return (module).RegisterServer();                                                          \
    }                                                                                              \
    FOLIOPORT_COM_EXPORT HRESULT DllUnregisterServer() {                                           \
        return (module).UnregisterServer();                                                        \
    }

// The export signatures, for the loader and regsvr.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

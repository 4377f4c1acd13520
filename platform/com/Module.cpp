/*
 * Serves a module's classes from its ClassEntry table and writes or removes their registration.
 * GetClassObject finds the entry and wraps it in a ClassFactory, whose CreateInstance calls the
 * entry's creator with the owning module. Factories and LockServer raise the module's lock count,
 * as do objects created with a module, and CanUnloadNow reads it. The type library is built on
 * first request and then shared under a mutex.
 */
#include "platform/com/Module.h"

#include "platform/com/Object.h"
#include "platform/com/Registration.h"

namespace com {
namespace {

class ClassFactory : public ObjectRoot, public IClassFactory {
public:
    BEGIN_COM_MAP(ClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    ClassFactory(ServerModule* module, const ClassEntry* entry) : owner_(module), entry_(entry) {
        // Released in the destructor, so the module can't report itself unloadable while a client
        // still holds the factory.
        owner_->Lock();
    }
    ~ClassFactory() { owner_->Unlock(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // An aggregating caller may ask only for IUnknown; the creator isn't run otherwise.
        if (outer && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        return entry_->create(owner_, outer, iid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            owner_->Lock();
        else
            owner_->Unlock();
        return S_OK;
    }

private:
    ServerModule* owner_;
    const ClassEntry* entry_;
};

ClassRegistration RegistrationOf(const ServerModule& m, const ClassEntry& e,
                                 const std::string& path) {
    ClassRegistration r;
    r.clsid = *e.clsid;
    // Null pointers become empty strings here, since a std::string can't be built from null.
    r.description = e.description ? e.description : "";
    r.progId = e.progId ? e.progId : "";
    r.versionIndependentProgId = e.versionIndependentProgId ? e.versionIndependentProgId : "";
    r.threadingModel = e.threadingModel ? e.threadingModel : "";
    r.modulePath = path;
    if (m.Info().libid)
        r.libid = *m.Info().libid;
    if (m.Info().appId)
        r.appId = *m.Info().appId;
    r.programmable = e.programmable;
    return r;
}

} // namespace

void LockModule(ServerModule* module) {
    if (module)
        module->Lock();
}

void UnlockModule(ServerModule* module) {
    if (module)
        module->Unlock();
}

// Takes no reference: Object's inner unknown calls AddRef after a hit. The cast is needed because
// each base interface may lie at a different offset in the object.
HRESULT QueryFromTable(void* object, const InterfaceEntry* table, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const InterfaceEntry* e = table; e && e->iid; ++e) {
        if (*e->iid == iid) {
            *ppv = e->cast(object);
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

HRESULT CreateClassFactory(ServerModule* module, const ClassEntry* entry, REFIID iid, void** ppv) {
    // The first null leaves the factory uncounted by Object, because ClassFactory locks the module
    // itself; passing the module there would count it twice.
    return Object<ClassFactory>::CreateInstance(nullptr, nullptr, iid, ppv, module, entry);
}

ServerModule::~ServerModule() {
    if (typeLib_)
        typeLib_->Release();
}

HRESULT ServerModule::GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (const ClassEntry& e : info_.classes)
        if (e.clsid && *e.clsid == clsid)
            return CreateClassFactory(this, &e, iid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

std::string ServerModule::ModulePath() const {
    // The path is looked up by this object's address, so the ServerModule needs to be a static of
    // the module it describes.
    return ModulePathOf(this);
}

HRESULT ServerModule::RegisterServer() {
    const std::string path = ModulePath();
    if (path.empty())
        return E_UNEXPECTED;
    HRESULT hr = S_OK;
    if (info_.appId)
        hr = RegisterAppId(*info_.appId, info_.appName ? info_.appName : "",
                           info_.appIdModuleKey ? info_.appIdModuleKey : "");
    for (const ClassEntry& e : info_.classes) {
        // Also catches a failed RegisterAppId before the first class is written. Entries written
        // before a failure stay.
        if (FAILED(hr))
            return hr;
        hr = RegisterComClass(RegistrationOf(*this, e, path));
    }
    if (SUCCEEDED(hr) && info_.typeLib)
        hr = RegisterTypeLibDesc(*info_.typeLib, path);
    // Other success codes, such as S_FALSE, are reported as plain S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ServerModule::UnregisterServer() {
    HRESULT hr = S_OK;
    // Remembers the first failure but lets the remaining steps run, so one missing key doesn't
    // leave the rest registered.
    auto keep = [&hr](HRESULT r) {
        if (SUCCEEDED(hr) && FAILED(r))
            hr = r;
    };
    for (const ClassEntry& e : info_.classes)
        keep(UnregisterComClass(RegistrationOf(*this, e, {})));
    if (info_.typeLib)
        keep(UnregisterTypeLibDesc(*info_.typeLib));
    if (info_.appId)
        keep(UnregisterAppId(*info_.appId, info_.appIdModuleKey ? info_.appIdModuleKey : ""));
    return hr;
}

HRESULT ServerModule::GetTypeLib(ITypeLib** lib) {
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    if (!info_.typeLib)
        return TYPE_E_ELEMENTNOTFOUND;
    // Held across the check and the build, so two threads can't each create a library.
    std::lock_guard lock(typeLibMutex_);
    if (!typeLib_) {
        HRESULT hr = CreateTypeLibFromDesc(*info_.typeLib, &typeLib_);
        if (FAILED(hr))
            return hr;
    }
    *lib = typeLib_;
    // This reference is the caller's; the module's own lasts until its destructor.
    typeLib_->AddRef();
    return S_OK;
}

HRESULT ServerModule::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    ComPtr<ITypeLib> lib;
    HRESULT hr = GetTypeLib(&lib);
    if (FAILED(hr))
        return hr;
    return lib->GetTypeInfoOfGuid(guid, info);
}

} // namespace com

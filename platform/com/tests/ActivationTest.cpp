/*
 * Exercises class activation against a test server module, from registration through creation to
 * release. The fixture loads the module, calls its exported DllRegisterServer to fill the
 * registry, and keeps DllCanUnloadNow as a probe for objects still alive inside it. Registration
 * has to precede the first creation, because the class lookup reads what it wrote. The tests then
 * create objects by class id or program id and check identity, aggregation, dispatch calls, type
 * information and error codes. Some of them go on to change the store, by unregistering the
 * server, adding a class with bad module paths or overwriting the hive file.
 */
#include "platform/com/tests/TempStore.h"
#include "platform/com/tests/TestServer.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Gives the absolute path with symbolic links resolved, or an empty string if the path cannot be
// resolved.
std::string RealPath(const char* p) {
    char buf[PATH_MAX];
    return ::realpath(p, buf) ? buf : "";
}

// An empty name reads the key's default value. Failures come back as marker texts, so a failed
// comparison shows whether the key or the value was missing, and a missing value is not mistaken
// for an empty one.
std::string ReadDefault(const std::string& sub, const std::string& name = "") {
    registry::Key key;
    std::string value;
    if (key.Open(HKEY_CLASSES_ROOT, sub) != ERROR_SUCCESS)
        return "<no key>";
    if (key.GetString(name, value) != ERROR_SUCCESS)
        return "<no value>";
    return value;
}

// Any failure to open counts as absent, whatever the error code.
bool KeyExists(const std::string& sub) {
    registry::Key key;
    return key.Open(HKEY_CLASSES_ROOT, sub) == ERROR_SUCCESS;
}

class Activation : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps
        // the module's symbols out of the global scope, so they are reached through dlsym.
        module_ = ::dlopen(TEST_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<DllRegisterServerFn>(::dlsym(module_, "DllRegisterServer"));
        // Opening the same file again yields the same loaded module, so this function sees the
        // counts of objects made through activation as well.
        canUnload_ = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(module_, "DllCanUnloadNow"));
        ASSERT_TRUE(reg && canUnload_);
        ASSERT_EQ(reg(), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        // The module stays loaded: activation holds it too.
    }

    // As a member it exists before SetUp runs and is destroyed after TearDown, so the store
    // outlives both registration and CoUninitialize.
    TempStore store_;
    void* module_ = nullptr;
    DllCanUnloadNowFn canUnload_ = nullptr;
};

TEST_F(Activation, RegistrationWritesTheRegistrarKeys) {
    const std::string clsid = com::GuidToString(CLSID_TestObject);
    const std::string key = "CLSID\\" + clsid;
    EXPECT_EQ(ReadDefault(key), "TestObject Object");
    // The registered path is the resolved one, so the expected path has to be resolved too before
    // they can match.
    EXPECT_EQ(ReadDefault(key + "\\InprocServer32"), RealPath(TEST_SERVER_PATH));
    EXPECT_EQ(ReadDefault(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
    // The class key names both program ids, and each of those keys leads back to the class id.
    // CurVer links the unversioned name to the one ending in .1.
    EXPECT_EQ(ReadDefault(key + "\\ProgID"), "FolioportTest.TestObject.1");
    EXPECT_EQ(ReadDefault(key + "\\VersionIndependentProgID"), "FolioportTest.TestObject");
    EXPECT_TRUE(KeyExists(key + "\\Programmable"));
    EXPECT_EQ(ReadDefault(key + "\\TypeLib"), com::GuidToString(LIBID_TestServer));
    EXPECT_EQ(ReadDefault(key, "AppID"), com::GuidToString(APPID_TestServer));
    EXPECT_EQ(ReadDefault("FolioportTest.TestObject.1\\CLSID"), clsid);
    EXPECT_EQ(ReadDefault("FolioportTest.TestObject\\CLSID"), clsid);
    EXPECT_EQ(ReadDefault("FolioportTest.TestObject\\CurVer"), "FolioportTest.TestObject.1");
    const std::string lib = "TypeLib\\" + com::GuidToString(LIBID_TestServer) + "\\1.0";
    EXPECT_EQ(ReadDefault(lib), "FolioportTest 1.0 Type Library");
    EXPECT_EQ(ReadDefault(lib + "\\0\\win32"), RealPath(TEST_SERVER_PATH));
    EXPECT_EQ(ReadDefault("Interface\\" + com::GuidToString(IID_ITestObject)), "ITestObject");
    EXPECT_EQ(ReadDefault("AppID\\" + com::GuidToString(APPID_TestServer)), "FolioportTest");
    EXPECT_EQ(ReadDefault("AppID\\com_test_server.DLL", "AppID"),
              com::GuidToString(APPID_TestServer));
    // HKEY_CLASSES_ROOT is the machine hive's Software\Classes.
    registry::Key direct;
    EXPECT_EQ(direct.Open(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + key), ERROR_SUCCESS);

    // Both exports take no arguments and return an HRESULT, so the same function pointer type
    // serves for either.
    auto unreg = reinterpret_cast<DllRegisterServerFn>(::dlsym(module_, "DllUnregisterServer"));
    ASSERT_EQ(unreg(), S_OK);
    EXPECT_FALSE(KeyExists(key));
    EXPECT_FALSE(KeyExists("FolioportTest.TestObject.1"));
    EXPECT_FALSE(KeyExists("FolioportTest.TestObject"));
    EXPECT_FALSE(KeyExists("TypeLib\\" + com::GuidToString(LIBID_TestServer)));
    EXPECT_FALSE(KeyExists("AppID\\" + com::GuidToString(APPID_TestServer)));
    // Unregistering removes the server's own subkeys but must leave the parent key, which entries
    // of other servers share.
    EXPECT_TRUE(KeyExists("AppID"));
    CLSID c;
    // Without its key the program id cannot be turned into a class id, so the lookup reports a bad
    // class string, not an unregistered class.
    EXPECT_EQ(CLSIDFromProgID(kTestProgId, &c), CO_E_CLASSSTRING);
}

TEST_F(Activation, CreatesByClsidAndProgIdAndUnloadsWhenReleased) {
    // S_OK means nothing in the module is in use. Checking it first shows that registration left
    // no count behind, so the later S_FALSE comes from the object.
    EXPECT_EQ(canUnload_(), S_OK);
    com::ComPtr<ITestObject> byClsid;
    ASSERT_EQ(com::CreateInstance(CLSID_TestObject, byClsid), S_OK);
    EXPECT_EQ(canUnload_(), S_FALSE);

    CLSID fromProgId{};
    ASSERT_EQ(CLSIDFromProgID(kTestViProgId, &fromProgId), S_OK);
    EXPECT_EQ(fromProgId, CLSID_TestObject);
    com::ComPtr<ITestObject> byProgId;
    ASSERT_EQ(com::CreateInstance(kTestProgId, byProgId), S_OK);
    // The same class reached by two routes still gives two separate instances.
    EXPECT_FALSE(byProgId.IsEqualObject(byClsid));

    com::Bstr out;
    ASSERT_EQ(byProgId->Concat(com::Bstr(u"ab"), com::Bstr(u"cd"), &out), S_OK);
    EXPECT_EQ(out.View(), u"abcd");

    // A held class factory and a server lock count as well.
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    byClsid.Reset();
    byProgId.Reset();
    // Both objects are gone, so the factory alone keeps the module busy here.
    EXPECT_EQ(canUnload_(), S_FALSE);
    // The lock has to outlive the factory that took it. After the Reset only the lock count is
    // left, and it still blocks unloading.
    factory->LockServer(TRUE);
    factory.Reset();
    EXPECT_EQ(canUnload_(), S_FALSE);
    ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // A different factory pointer undoes the lock, which works because the count belongs to the
    // module and not to one factory reference.
    factory->LockServer(FALSE);
    factory.Reset();
    EXPECT_EQ(canUnload_(), S_OK);
}

TEST_F(Activation, QueryInterfaceFollowsTheRules) {
    com::ComPtr<IUnknown> unk;
    ASSERT_EQ(com::CreateInstance(CLSID_TestObject, unk), S_OK);
    const IID* answered[] = {
        &IID_ITestObject,       &IID_IDispatch,          &IID_IConnectionPointContainer,
        &IID_IProvideClassInfo, &IID_IProvideClassInfo2, &IID_ISupportErrorInfo};
    for (const IID* iid : answered) {
        // Held as IUnknown whatever interface was asked for. That works because each COM interface
        // begins with the three IUnknown methods, and no others are called through it.
        com::ComPtr<IUnknown> itf;
        ASSERT_EQ(unk->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK)
            << com::GuidToString(*iid);
        // Identity: IUnknown from any interface is the same pointer.
        com::ComPtr<IUnknown> again;
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
        EXPECT_EQ(again.Get(), unk.Get());
    }
    // Starts as a non-null value so the check below proves that a refused query clears the out
    // pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(unk->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    com::ComPtr<ISupportErrorInfo> sei;
    ASSERT_EQ(unk->QueryInterface(IID_PPV_ARGS(&sei)), S_OK);
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ITestObject), S_OK);
    // S_FALSE although the object does implement IDispatch: error information is promised for
    // ITestObject, not for each interface it answers.
    EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

// A controlling unknown that hands out the inner object's interfaces as its own.
class Outer final : public IUnknown {
public:
    // Only IUnknown is answered here, which makes this object the identity of the whole aggregate.
    // Other requests go to the inner object's own unknown, so inner must be set before they are
    // made.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (iid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Never deletes: the test keeps the object on its stack and only reads the count.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // Starts at 1 for the test's own hold, so the count returns to 1 when no interface of the
    // aggregate is outstanding.
    std::atomic<ULONG> refs{1};
    // The inner object's private unknown, with a reference count of its own. Releasing it is what
    // ends the inner object.
    com::ComPtr<IUnknown> inner;
};

TEST_F(Activation, AggregatedObjectDelegatesToTheOuterUnknown) {
    Outer outer;
    // Only IID_IUnknown may be asked for when aggregating.
    com::ComPtr<ITestObject> wrong;
    EXPECT_EQ(CoCreateInstance(CLSID_TestObject, &outer, CLSCTX_ALL, IID_ITestObject,
                               reinterpret_cast<void**>(&wrong)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_TestObject, &outer, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(outer.refs, 1u); // the inner unknown does not count on the outer

    com::ComPtr<ITestObject> test;
    ASSERT_EQ(outer.QueryInterface(IID_ITestObject, reinterpret_cast<void**>(&test)), S_OK);
    EXPECT_EQ(outer.refs, 2u); // the inner's interface counts on the outer
    com::ComPtr<IUnknown> identity;
    // The inner interface passes this query to the outer object, which returns itself and raises
    // refs from 2 to 3. The two resets below bring it back to 1.
    ASSERT_EQ(test->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    identity.Reset();
    test.Reset();
    EXPECT_EQ(outer.refs, 1u);
    EXPECT_EQ(canUnload_(), S_FALSE);
    // The outer count is already back at 1, yet the module stays busy until this last reference to
    // the inner object goes.
    outer.inner.Reset();
    EXPECT_EQ(canUnload_(), S_OK);

    // A class that refuses aggregation.
    com::ComPtr<IUnknown> solo;
    // IID_IUnknown is the one interface allowed with an outer object, so the refusal must come
    // from the class itself.
    EXPECT_EQ(CoCreateInstance(CLSID_TestSolo, &outer, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&solo)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(Activation, FailuresGiveTheirCodes) {
    constexpr CLSID unknown = com::MakeGuid("{34A37487-7209-4B74-91B2-C26D0595639F}");
    com::ComPtr<IUnknown> p;
    EXPECT_EQ(com::CreateInstance(unknown, p), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(com::CreateInstance(u"No.Such.ProgId", p), CO_E_CLASSSTRING);
    // The last group has 11 hex digits instead of 12, so the braced text is no valid class id.
    EXPECT_EQ(com::CreateInstance(u"{34A37487-7209-4B74-91B2-C26D0595639}", p), CO_E_CLASSSTRING);
    // The class is registered for in-process use only, so asking for a local server finds no
    // registration.
    EXPECT_EQ(com::CreateInstance(CLSID_TestObject, p, nullptr, CLSCTX_LOCAL_SERVER),
              REGDB_E_CLASSNOTREG);

    // Registered, but the module is missing, is no module, or lacks the entry point.
    const std::string key = "CLSID\\" + com::GuidToString(unknown) + "\\InprocServer32";
    // Rewrites the module path of the unknown class on each call. A failed ASSERT leaves only this
    // lambda, and the test carries on after it.
    auto pointAt = [&](const std::string& path) {
        registry::Key k;
        ASSERT_EQ(k.Create(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS);
        ASSERT_EQ(k.SetString("", path), ERROR_SUCCESS);
    };
    pointAt(store_.Path() + "/missing.so");
    EXPECT_EQ(com::CreateInstance(unknown, p), CO_E_DLLNOTFOUND);
    pointAt("");
    EXPECT_EQ(com::CreateInstance(unknown, p), CO_E_DLLNOTFOUND);
    // The path exists but names a directory, which counts as a missing module and not as a faulty
    // one.
    pointAt(store_.Path());
    EXPECT_EQ(com::CreateInstance(unknown, p), CO_E_DLLNOTFOUND);
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // the load is tried.
    std::ofstream(store_.Path() + "/garbage.so") << "not an ELF file";
    pointAt(store_.Path() + "/garbage.so");
    EXPECT_EQ(com::CreateInstance(unknown, p), CO_E_ERRORINDLL);
    EXPECT_FALSE(com::LastLoadError().empty());
    pointAt(BAD_SERVER_PATH);
    // This module can be loaded but exports no DllGetClassObject. The code matches the garbage
    // file's, so the error text has to name the entry point to tell the two apart.
    EXPECT_EQ(com::CreateInstance(unknown, p), CO_E_ERRORINDLL);
    EXPECT_NE(com::LastLoadError().find("DllGetClassObject"), std::string::npos);
    // The test server does not serve that class.
    pointAt(RealPath(TEST_SERVER_PATH));
    EXPECT_EQ(com::CreateInstance(unknown, p), CLASS_E_CLASSNOTAVAILABLE);
    // None of the failed creations above may leave a pointer behind.
    EXPECT_FALSE(p);
}

TEST_F(Activation, ProcessClassObjectsComeFirst) {
    // A class object registered in the process serves a class the store does not know.
    constexpr CLSID local = com::MakeGuid("{34A37487-7209-4B74-91B2-C26D0595639F}");
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestObject, CLSCTX_ALL, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    // The test server's factory is registered under a second class id, so creating that id yields
    // an ordinary test object without a registry entry.
    ASSERT_EQ(CoRegisterClassObject(local, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    com::ComPtr<ITestObject> obj;
    EXPECT_EQ(com::CreateInstance(local, obj), S_OK);
    obj.Reset();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation; the second use is refused.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // With the class object revoked, the lookup is left with the store, which has no entry for
    // this id.
    EXPECT_EQ(com::CreateInstance(local, obj), REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, DispatchNamesIgnoreCaseAndInvokeKeepsArgumentOrder) {
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(com::CreateInstance(CLSID_TestObject, disp), S_OK);

    // Names from the type library: member first, then its parameter names.
    std::u16string n0 = u"CONCAT", n1 = u"second", n2 = u"First";
    // LPOLESTR points to writable characters, hence the string buffers above instead of literals.
    LPOLESTR names[] = {n0.data(), n1.data(), n2.data()};
    DISPID ids[3] = {};
    ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, names, 3, 0, ids), S_OK);
    EXPECT_EQ(ids[0], DISPID_Concat);
    // Parameter ids are zero-based positions in the method, not in the request: "second" is asked
    // for first and still gets 1.
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    std::u16string bogus = u"Concatenate";
    LPOLESTR bad[] = {bogus.data()};
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, bad, 1, 0, ids), DISP_E_UNKNOWNNAME);
    // The failed lookup must overwrite the id left in this slot by the successful one.
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);

    // Arguments reach the method in the order the caller wrote them.
    com::Variant result;
    ASSERT_EQ(com::InvokeByName(disp.Get(), u"concat", DISPATCH_METHOD,
                                {com::Variant(u"first-"), com::Variant(u"second")}, &result),
              S_OK);
    EXPECT_EQ(com::BstrView(result.bstrVal), u"first-second");
    // Raw DISPPARAMS: rgvarg holds the last argument first; numbers are converted.
    com::Variant raw[2] = {com::Variant(2), com::Variant(u"x")};
    DISPPARAMS params{raw, nullptr, 2, 0};
    ASSERT_EQ(disp->Invoke(DISPID_Concat, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
              S_OK);
    EXPECT_EQ(com::BstrView(result.bstrVal), u"x2");

    // Starts at 99 so that a reported position of 0 can be told from no report at all.
    UINT argErr = 99;
    // An object cannot be converted to text. Written second, it lands in rgvarg[0] once the
    // arguments are reversed.
    com::Variant object(static_cast<IUnknown*>(disp.Get()));
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), DISPID_Concat, DISPATCH_METHOD,
                                  {com::Variant(u"a"), object}, &result, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u); // rgvarg position of the second argument
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), DISPID_Concat, DISPATCH_METHOD, {com::Variant(u"a")},
                                  &result),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(com::InvokeDispatch(disp.Get(), 77, DISPATCH_METHOD, {}, &result),
              DISP_E_MEMBERNOTFOUND);
    // The parameters are the ones that worked above, so the interface id, which must be IID_NULL,
    // is the sole cause of failure.
    EXPECT_EQ(disp->Invoke(DISPID_Concat, IID_ITestObject, 0, DISPATCH_METHOD, &params, &result,
                           nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);

    // A flat name table: each name on its own.
    com::ComPtr<IDispatch> solo;
    ASSERT_EQ(com::CreateInstance(CLSID_TestSolo, solo), S_OK);
    std::u16string s0 = u"answer", s1 = u"PARAMNAME", s2 = u"nope";
    LPOLESTR flat[] = {s0.data(), s1.data(), s2.data()};
    // One unknown name fails the whole call, but the ids of the names that were found are still
    // filled in.
    EXPECT_EQ(solo->GetIDsOfNames(IID_NULL, flat, 3, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 42);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
}

TEST_F(Activation, TypeInformationComesFromTheDescription) {
    com::ComPtr<IDispatch> disp;
    ASSERT_EQ(com::CreateInstance(CLSID_TestObject, disp), S_OK);
    UINT count = 0;
    ASSERT_EQ(disp->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    com::ComPtr<ITypeInfo> info;
    // With a count of 1 the only valid index is 0.
    EXPECT_EQ(disp->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    ASSERT_EQ(disp->GetTypeInfo(0, 0, &info), S_OK);
    com::Bstr name, doc;
    ASSERT_EQ(info->GetDocumentation(DISPID_Fire, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.View(), u"Fire");
    EXPECT_EQ(doc.View(), u"method Fire");
    // MEMBERID_NIL asks about the type itself instead of one of its members.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(name.View(), u"ITestObject");
    com::ComPtr<ITypeLib> lib;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&lib, &index), S_OK);
    // Index -1 asks about the library itself. Its text is the one registration writes under the
    // TypeLib key.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(doc.View(), u"FolioportTest 1.0 Type Library");

    auto pci = disp.As<IProvideClassInfo2>();
    ASSERT_TRUE(pci);
    com::ComPtr<ITypeInfo> cls;
    ASSERT_EQ(pci->GetClassInfo(&cls), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->guid, CLSID_TestObject);
    // The type information owns the structure, so it goes back through the same object, after the
    // last read of its fields.
    cls->ReleaseTypeAttr(attr);
    GUID source{};
    // The default source is the event interface that sinks connect to.
    ASSERT_EQ(pci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__ITestEvents);
}

TEST_F(Activation, DamagedStoreGivesAReadErrorAndNoCrash) {
    std::vector<std::string> reports;
    // The handler refers to the local vector, so the previous one must be put back before the test
    // returns.
    auto previous = registry::SetReportHandler([&](const std::string& m) { reports.push_back(m); });
    // Replaces the hive written during SetUp with a key header and a value name that are both cut
    // short.
    std::ofstream(store_.Path() + "/HKLM.reg", std::ios::trunc) << "[HKEY_LOCAL_MACHINE\\x\n\"bad";
    com::ComPtr<IUnknown> p;
    EXPECT_EQ(com::CreateInstance(CLSID_TestObject, p), REGDB_E_READREGDB);
    EXPECT_FALSE(reports.empty());
    // The damaged file was set aside: the class is simply not registered any more.
    EXPECT_EQ(com::CreateInstance(CLSID_TestObject, p), REGDB_E_CLASSNOTREG);
    registry::SetReportHandler(previous);
}

// Counts its Run calls so that the test can tell whether OleRun reached it.
class Runnable : public com::ObjectRoot, public IRunnableObject {
public:
    BEGIN_COM_MAP(Runnable)
    COM_INTERFACE_ENTRY(IRunnableObject)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Run(void*) override {
        ++runs;
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE IsRunning() override { return runs > 0; }
    int runs = 0;
};

TEST_F(Activation, OleRunRunsOnlyRunnableObjects) {
    auto runnable = com::MakeObject<Runnable>();
    EXPECT_EQ(OleRun(runnable.Get()), S_OK);
    EXPECT_EQ(runnable->runs, 1);
    com::ComPtr<IUnknown> identity;
    ASSERT_EQ(runnable->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The object's own idea of its identity must agree with what a query for IUnknown returns.
    EXPECT_EQ(runnable->ControllingUnknown(), identity.Get());
    com::ComPtr<IUnknown> plain;
    ASSERT_EQ(com::CreateInstance(CLSID_TestObject, plain), S_OK);
    // An object without IRunnableObject has nothing to run, and that is a success.
    EXPECT_EQ(OleRun(plain.Get()), S_OK);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

} // namespace

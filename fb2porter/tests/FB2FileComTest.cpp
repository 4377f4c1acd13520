// The COM object through its registration: creation by ProgID, the interfaces it answers,
// late binding and the metadata answer.
#include "platform/com/Activation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Module.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "services/interfaces/FB2Converter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The suite registers both modules once, into a store named after the process id. Each test then
// creates its own object and work folder, so state set on one object, such as "Stop", cannot reach
// the next test.
class FB2FileComTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new fs::path(fs::temp_directory_path() / ("fb2com_" + std::to_string(::getpid())));
        fs::create_directories(*store);
        ::setenv("FOLIOPORT_REGISTRY", store->c_str(), 1);
        for (const char* module : {FB2PORTER_MODULE, ZIPEXTRACTOR_MODULE}) {
            // RTLD_LOCAL keeps the exports of the two modules apart. Both define
            // DllRegisterServer, and dlsym on the handle picks the one that belongs to this
            // module.
            void* h = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(h, nullptr) << module;
            auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(h, "DllRegisterServer"));
            ASSERT_NE(reg, nullptr);
            ASSERT_EQ(reg(), S_OK) << module;
        }
        CoInitialize(nullptr);
    }
    static void TearDownTestSuite() {
        // gtest has destroyed the last fixture by now, and its `file` pointer with it, so the
        // object is released before COM shuts down.
        CoUninitialize();
        fs::remove_all(*store);
        delete store;
    }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, which would otherwise call through
        // a null pointer.
        ASSERT_EQ(com::CreateInstance(u"fb2porter.FB2File", file), S_OK);
        work = fs::temp_directory_path() / ("fb2comw_" + std::to_string(::getpid()));
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(work); }

    static fs::path* store;
    com::ComPtr<IFB2File> file;
    fs::path work;
};

fs::path* FB2FileComTest::store;

// Asks for the metadata under its exact name and expects a BSTR on every call, even before any
// conversion. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
std::string Metadata(IFB2File* f) {
    VARIANT v;
    VariantInit(&v);
    com::Bstr name(u"Metadata");
    EXPECT_EQ(f->GetAdditionalParam(name, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_NE(v.bstrVal, nullptr); // empty, not null
    // The text is copied out first, because VariantClear frees the BSTR.
    std::string s = com::BstrToUtf8(v.bstrVal);
    VariantClear(&v);
    return s;
}

} // namespace

TEST_F(FB2FileComTest, RegistrationKeys) {
    HKEY key;
    std::string clsid = com::GuidToString(CLSID_CFB2File);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid + "\\InprocServer32").c_str(), 0,
                           KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    CLSID viaProgId;
    // SetUp creates the object by the ProgID without a version; this one ends in ".1". Both have
    // to be registered, and this one must lead to the same class id.
    ASSERT_EQ(CLSIDFromProgID(u"fb2porter.FB2File.1", &viaProgId), S_OK);
    EXPECT_EQ(viaProgId, CLSID_CFB2File);
}

TEST_F(FB2FileComTest, LoadsABookAndAnswersItsMetadata) {
    EXPECT_EQ(Metadata(file), "");
    fs::path book = work / "b.fb2";
    std::ofstream(book)
        << "<FictionBook><description><title-info><book-title>T &amp; U</book-title>"
           "</title-info></description><body><p>x</p></body></FictionBook>";
    // The test never creates `out`, so the conversion has to make the folder itself.
    com::Bstr src((book).string()), dst((work / "out").string()),
        opts(std::string_view("<Options/>"));
    EXPECT_EQ(file->LoadFromFile(src, dst, opts), S_OK);
    EXPECT_TRUE(fs::exists(work / "out/word/document.xml"));
    // The parser reads the title as "T & U", so the ampersand must be escaped again when the
    // answer is built as XML.
    EXPECT_EQ(Metadata(file), "<meta><name>T &amp; U</name></meta>");

    // Only the exact name answers; anything else leaves the value alone.
    VARIANT v;
    VariantInit(&v);
    // The integer is a marker. The calls return S_OK even for a name that is not served, so only
    // the unchanged type shows that nothing was written. Unlike the late-bound member names, the
    // parameter name is case-sensitive.
    v.vt = VT_I4;
    v.lVal = 7;
    com::Bstr lower(u"metadata");
    EXPECT_EQ(file->GetAdditionalParam(lower, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(file->GetAdditionalParam(nullptr, &v), S_OK);
    EXPECT_EQ(v.vt, VT_I4);

    // SaveToFile, and setting a parameter under a name the object does not know, both succeed.
    EXPECT_EQ(file->SaveToFile(src, dst, opts), S_OK);
    EXPECT_EQ(file->SetAdditionalParam(lower, v), S_OK);
    // The source book is still valid here, so S_FALSE is due to the relative destination alone.
    com::Bstr relative(u"out2");
    EXPECT_EQ(file->LoadFromFile(src, relative, opts), S_FALSE);
    com::Bstr missing((work / "none.fb2").string());
    EXPECT_EQ(file->LoadFromFile(missing, dst, opts), S_FALSE);
    // The successful conversion above had left a title here. The empty answer shows that the
    // metadata of an earlier book does not survive the refused conversions.
    EXPECT_EQ(Metadata(file), "");
}

// A caller that stops (from any thread) gets E_ABORT from the conversion it ends; "Stop"
// false lets the object convert again.
TEST_F(FB2FileComTest, StopEndsTheConversion) {
    fs::path book = work / "b.fb2";
    std::ofstream(book) << "<FictionBook><body><p>x</p></body></FictionBook>";
    com::Bstr src(book.string()), dst((work / "out").string()), opts(std::string_view(""));
    com::Bstr stop(u"Stop");
    // "Stop" is set before the conversion starts, so the test needs no second thread. It also
    // shows that LoadFromFile does not clear the flag on entry.
    EXPECT_EQ(file->SetAdditionalParam(stop, com::Variant(true)), S_OK);
    EXPECT_EQ(file->LoadFromFile(src, dst, opts), E_ABORT);
    EXPECT_FALSE(fs::exists(work / "out/word/document.xml"));
    EXPECT_EQ(file->SetAdditionalParam(stop, com::Variant(false)), S_OK);
    // The same source and destination are used again, so the aborted attempt must leave nothing
    // behind that blocks a later one.
    EXPECT_EQ(file->LoadFromFile(src, dst, opts), S_OK);
}

TEST_F(FB2FileComTest, LateBindingServesTheParamMethodsOnly) {
    com::ComPtr<IDispatch> disp = file.As<IDispatch>();
    ASSERT_TRUE(disp);
    DISPID id = 0;
    // Member names are matched without regard to case, as script languages expect.
    EXPECT_EQ(com::GetDispatchId(disp, u"getadditionalparam", &id), S_OK);
    EXPECT_EQ(id, 20);
    // Argument names resolve too, and their id is the argument's position: ParamValue is the
    // second argument, so it gets 1. Such an id cannot be invoked, as the check with id 1 below
    // shows.
    EXPECT_EQ(com::GetDispatchId(disp, u"PARAMVALUE", &id), S_OK);
    EXPECT_EQ(id, 1);
    // LoadFromFile can be called through IFB2File, but IDispatch does not know its name.
    EXPECT_EQ(com::GetDispatchId(disp, u"LoadFromFile", &id), DISP_E_UNKNOWNNAME);
    com::Variant result;
    // Only the name is passed. The VARIANT that GetAdditionalParam fills through its second
    // parameter comes back as the call's result.
    EXPECT_EQ(com::InvokeDispatch(disp, 20, DISPATCH_METHOD, {com::Variant(u"Metadata")}, &result),
              S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(com::InvokeDispatch(disp, 10, DISPATCH_METHOD, {com::Variant(u"x"), com::Variant(1)}),
              S_OK);
    EXPECT_EQ(com::InvokeDispatch(disp, 1, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(com::InvokeDispatch(disp, 20, DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
}

TEST_F(FB2FileComTest, LateBindingByNamesReferencesAndNamedArguments) {
    com::ComPtr<IDispatch> disp = file.As<IDispatch>();
    ASSERT_TRUE(disp);
    UINT infos = 0;
    EXPECT_EQ(disp->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 1u);

    // A batch of names: each looked up on its own, the unknown ones marked.
    std::u16string n0 = u"setADDITIONALparam", n1 = u"paramname", n2 = u"SaveToFile", n3 = u"";
    // LPOLESTR points to writable characters, so the names are kept in strings instead of passed
    // as literals.
    LPOLESTR names[] = {n0.data(), n1.data(), n2.data(), n3.data()};
    DISPID ids[4] = {};
    // One unknown name makes the whole call return DISP_E_UNKNOWNNAME, yet the ids that were found
    // are still filled in. An empty name counts as unknown.
    EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 4, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 10);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(ids[3], DISPID_UNKNOWN);

    // Neither the argument names nor a property access are members.
    for (DISPID id : {0, 1, 2})
        EXPECT_EQ(com::InvokeDispatch(disp, id, DISPATCH_METHOD, {com::Variant(u"Metadata")}),
                  DISP_E_MEMBERNOTFOUND)
            << id;
    // Id 20 exists, but only as a method, so a property read of it is refused even with a valid
    // argument.
    EXPECT_EQ(com::InvokeDispatch(disp, 20, DISPATCH_PROPERTYGET, {com::Variant(u"Metadata")}),
              DISP_E_MEMBERNOTFOUND);

    // The name passed by reference, as script hosts do.
    com::Bstr metadata(u"Metadata");
    // `ref` and the raw VARIANTs below borrow the string that `metadata` owns. They are never
    // cleared here, otherwise it would be freed twice.
    BSTR ref = metadata;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR | VT_BYREF;
    arg.pbstrVal = &ref;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    com::Variant result;
    EXPECT_EQ(disp->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);

    // The arguments by the names GetIDsOfNames hands out; ParamValue before ParamName.
    VARIANT named[2];
    VariantInit(&named[0]);
    named[0].vt = VT_I4;
    named[0].lVal = 5;
    VariantInit(&named[1]);
    named[1].vt = VT_BSTR;
    named[1].bstrVal = metadata;
    // Entry i of this array names entry i of `named`: id 1 (ParamValue) is the integer 5 and id 0
    // (ParamName) is the text. Invoke must go by these ids and not by the order in the array.
    DISPID namedIds[] = {1, 0};
    DISPPARAMS byName{named, namedIds, 2, 2};
    EXPECT_EQ(disp->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &byName, nullptr, nullptr, nullptr),
              S_OK);
    // Reuses the second entry of both arrays, which gives a call with ParamName as its only
    // argument. That is enough for method 20 but one short for method 10.
    DISPPARAMS nameOnly{&named[1], &namedIds[1], 1, 1};
    com::Variant byNameResult;
    EXPECT_EQ(
        disp->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &nameOnly, &byNameResult, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(byNameResult.vt, VT_BSTR);
    // A missing or surplus argument, by position or by name.
    EXPECT_EQ(disp->Invoke(10, IID_NULL, 0, DISPATCH_METHOD, &nameOnly, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(com::InvokeDispatch(disp, 20, DISPATCH_METHOD,
                                  {com::Variant(u"Metadata"), com::Variant(1)}),
              DISP_E_BADPARAMCOUNT);

    // A name that is no text.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_UNKNOWN;
    bad.punkVal = nullptr;
    DISPPARAMS badParams{&bad, nullptr, 1, 0};
    // Starts at a value that no index of a single argument can have, so the 0 checked below must
    // have been written by Invoke.
    UINT argErr = 99;
    EXPECT_EQ(disp->Invoke(20, IID_NULL, 0, DISPATCH_METHOD, &badParams, nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
}

TEST_F(FB2FileComTest, InterfacesEventsAndAggregation) {
    EXPECT_TRUE(file.As<IRuvOfficeFileTemplate>());
    auto cpc = file.As<IConnectionPointContainer>();
    ASSERT_TRUE(cpc);
    com::ComPtr<IConnectionPoint> cp;
    EXPECT_EQ(cpc->FindConnectionPoint(DIID__IFB2FileEvents, &cp), S_OK);
    EXPECT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, &cp), S_OK);
    auto info = file.As<IProvideClassInfo2>();
    ASSERT_TRUE(info);
    GUID g{};
    // With this GUID a host can connect to the default events without searching the type
    // information for them.
    EXPECT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g), S_OK);
    EXPECT_EQ(g, DIID__IFB2FileEvents);
    com::ComPtr<ITypeInfo> ti;
    EXPECT_EQ(info->GetClassInfo(&ti), S_OK);
    EXPECT_TRUE(ti);

    // Aggregation: the inner unknown comes back only for IID_IUnknown.
    struct Outer : IUnknown {
        // The outer object lives on the stack, so its reference counts are fixed numbers and
        // Release never deletes anything.
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } outer;
    // Declared after `outer` and therefore destroyed before it, so the aggregated object is
    // released while its outer still exists.
    com::ComPtr<IUnknown> inner;
    EXPECT_EQ(CoCreateInstance(CLSID_CFB2File, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    void* p = nullptr;
    // In COM an aggregating caller must first get the inner object's own IUnknown, because the
    // other interfaces pass their IUnknown calls to the outer. Any other interface id is refused
    // at creation.
    EXPECT_EQ(CoCreateInstance(CLSID_CFB2File, &outer, CLSCTX_INPROC_SERVER, IID_IFB2File, &p),
              CLASS_E_NOAGGREGATION);
}

TEST_F(FB2FileComTest, ACopyUnderAnotherNameFindsItsOwnTemplate) {
    // The copy is a different file, so dlopen loads it as a second module with its own static data
    // and does not return the one that is already registered.
    fs::path copy = work / "stored-copy-of-converter.so";
    fs::copy_file(FB2PORTER_MODULE, copy);
    void* h = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    // The class factory is taken straight from the copy, because creating by class id would go
    // through the registry to the registered module.
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(h, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_CFB2File, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    com::ComPtr<IFB2File> copied;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IFB2File, reinterpret_cast<void**>(&copied)),
              S_OK);
    fs::path book = work / "b.fb2";
    std::ofstream(book) << "<FictionBook><body><p>from the copy</p></body></FictionBook>";
    com::Bstr src(book.string()), dst((work / "out").string()), opts(std::string_view(""));
    EXPECT_EQ(copied->LoadFromFile(src, dst, opts), S_OK);
    // The book contains no styles, so this part can only come from the template. Its presence
    // shows that the renamed module found one.
    EXPECT_TRUE(fs::exists(work / "out/word/styles.xml"));
}

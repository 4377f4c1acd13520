// A small in-process server exercising the module helpers: a dual interface with type
// information, aggregation, connection points, class information and error support.
#include "platform/com/tests/TestServer.h"

namespace {

// Describes the library in memory. The member ids must agree with the cases in
// CTestObject::InvokeMember, and the coclass entry names ITestObject as the default interface and
// _ITestEvents as the default event source.
const com::TypeLibDesc kTypeLib{
    LIBID_TestServer,
    "FolioportTest",
    "FolioportTest 1.0 Type Library",
    1,
    0,
    {
        {IID_ITestObject,
         "ITestObject",
         "ITestObject Interface",
         TKIND_INTERFACE,
         TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE,
         {
             {DISPID_Concat, "Concat", {"First", "Second"}, "method Concat"},
             {DISPID_Fire, "Fire", {"Value"}, "method Fire"},
         },
         {{IID_IDispatch}}},
        {DIID__ITestEvents,
         "_ITestEvents",
         "_ITestEvents Interface",
         TKIND_DISPATCH,
         0,
         {{DISPID_OnValue, "OnValue", {"value"}, "method OnValue"}},
         {}},
        {CLSID_TestObject,
         "TestObject",
         "TestObject Class",
         TKIND_COCLASS,
         TYPEFLAG_FCANCREATE,
         {},
         {{IID_ITestObject, IMPLTYPEFLAG_FDEFAULT},
          {DIID__ITestEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}},
    }};

// Each base adds one capability, and the COM map decides which of them QueryInterface reveals.
// Calls arrive either directly on ITestObject or by id through InvokeMember, which unpacks the
// arguments and ends in the same methods.
class CTestObject : public com::ObjectRoot,
                    public com::DispatchImpl<CTestObject, ITestObject>,
                    public com::ConnectionPointContainerImpl,
                    public com::ProvideClassInfo2Impl<CTestObject, CLSID_TestObject>,
                    public com::SupportErrorInfoImpl<IID_ITestObject> {
public:
    // The two-argument entries reach a base interface through the derived one named second:
    // IDispatch through ITestObject, and IProvideClassInfo through IProvideClassInfo2.
    BEGIN_COM_MAP(CTestObject)
    COM_INTERFACE_ENTRY(ITestObject)
    COM_INTERFACE_ENTRY2(IDispatch, ITestObject)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    COM_INTERFACE_ENTRY(IProvideClassInfo2)
    COM_INTERFACE_ENTRY2(IProvideClassInfo, IProvideClassInfo2)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    CTestObject() {
        // The event point is kept because Fire sends through it. The property notification point
        // is only offered for connection, so its pointer is not stored.
        events_ = AddConnectionPoint(DIID__ITestEvents);
        AddConnectionPoint(IID_IPropertyNotifySink);
    }

    // Returns S_OK whether or not a sink is connected.
    HRESULT STDMETHODCALLTYPE Fire(LONG value) override {
        events_->FireDispatch(DISPID_OnValue, {com::Variant(static_cast<int>(value))});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Concat(BSTR a, BSTR b, BSTR* out) override {
        if (!out)
            return E_POINTER;
        // BstrView takes the length from the prefix, so NULs inside either string survive the
        // join. The caller owns the result.
        std::u16string s(com::BstrView(a));
        s += com::BstrView(b);
        *out = com::AllocBstr(s);
        return S_OK;
    }

    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result, EXCEPINFO*,
                         UINT* argErr) {
        // Tests the bit instead of comparing for equality, so a caller that combines the method
        // flag with property get is accepted too.
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case DISPID_Concat: {
            // hr carries the first failure past the remaining steps: a wrong argument count or a
            // failed conversion means that Concat is not called and result is not touched.
            HRESULT hr = args.Expect(2);
            com::Bstr a, b, out;
            if (SUCCEEDED(hr))
                hr = args.GetBstr(0, a, argErr);
            if (SUCCEEDED(hr))
                hr = args.GetBstr(1, b, argErr);
            if (SUCCEEDED(hr))
                hr = Concat(a, b, &out);
            // A caller may pass no result; out then frees the string when it goes out of scope.
            // Otherwise Detach passes ownership to the variant. VariantClear reads the old
            // contents, so result must arrive initialised.
            if (SUCCEEDED(hr) && result) {
                VariantClear(result);
                result->vt = VT_BSTR;
                result->bstrVal = out.Detach();
            }
            return hr;
        }
        case DISPID_Fire: {
            LONG v = 0;
            HRESULT hr = args.Expect(1);
            if (SUCCEEDED(hr))
                hr = args.GetLong(0, v, argErr);
            // Fire has no return value, so result stays as the caller left it.
            return SUCCEEDED(hr) ? Fire(v) : hr;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    com::ConnectionPoint* events_;
};

// Not aggregatable, with a flat dispatch name table.
class CTestSolo : public com::ObjectRoot, public com::DispatchImpl<CTestSolo, IDispatch> {
public:
    BEGIN_COM_MAP(CTestSolo)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()

    static std::span<const com::DispatchName> DispatchNames() {
        // Static because the returned span only points at the array.
        static const com::DispatchName names[] = {{u"ParamName", 0}, {u"Answer", 42}};
        return names;
    }
    HRESULT InvokeMember(DISPID id, WORD, com::DispArgs& args, VARIANT* result, EXCEPINFO*, UINT*) {
        // Only id 42 can be invoked. "ParamName" resolves to 0, but invoking 0 gives member not
        // found.
        if (id != 42)
            return DISP_E_MEMBERNOTFOUND;
        if (result) {
            VariantClear(result);
            result->vt = VT_I4;
            // The argument count is added so a caller can see that its arguments arrived: two
            // arguments give 44.
            result->lVal = 42 + static_cast<LONG>(args.Count());
        }
        return S_OK;
    }
};

// The second class has null in both ProgID places, so it is created by its CLSID.
const com::ClassEntry kClasses[] = {
    {&CLSID_TestObject, &com::Object<CTestObject>::CreateInstance<>, "TestObject Object",
     "FolioportTest.TestObject.1", "FolioportTest.TestObject", "Apartment"},
    {&CLSID_TestSolo, &com::Object<CTestSolo>::CreateInstance<>, "TestSolo Object", nullptr,
     nullptr, "Both", false},
};

// Defined after kClasses and kTypeLib because it refers to both, and objects in one source file
// are initialised in order of definition.
com::ServerModule g_module({.classes = kClasses,
                            .libid = &LIBID_TestServer,
                            .typeLib = &kTypeLib,
                            .appId = &APPID_TestServer,
                            .appName = "FolioportTest",
                            .appIdModuleKey = "com_test_server.DLL"});

} // namespace

// Stands outside the unnamed namespace, since functions defined inside it would have internal
// linkage and could not be exported.
FOLIOPORT_COM_SERVER_EXPORTS(g_module)

// The in-process server the COM tests load: identifiers and its interface.
#pragma once

#include "platform/com/Com.h"

inline constexpr CLSID CLSID_TestObject = com::MakeGuid("{505FEEF6-69D3-45C4-8397-B61E3A9DA17A}");
inline constexpr CLSID CLSID_TestSolo = com::MakeGuid("{660E577C-FFA6-447E-AA8C-2F34589B505F}");
inline constexpr IID IID_ITestObject = com::MakeGuid("{7D31D59B-324B-455E-96F2-2B2A41D4C798}");
inline constexpr IID DIID__ITestEvents = com::MakeGuid("{BD2D28DC-8877-450B-872B-B485945EC227}");
inline constexpr GUID LIBID_TestServer = com::MakeGuid("{C640160A-65FB-40CB-A5B3-E5CC044DD17B}");
inline constexpr GUID APPID_TestServer = com::MakeGuid("{75DEC2FC-5E6A-4C37-A426-3AAD3BFE6A63}");

inline constexpr char16_t kTestProgId[] = u"FolioportTest.TestObject.1";
inline constexpr char16_t kTestViProgId[] = u"FolioportTest.TestObject";

// Dual: Concat (1), Fire (2), Count (3, property get).
struct ITestObject : IDispatch {
    static constexpr IID Iid = IID_ITestObject;
    // Fires _ITestEvents.OnValue(value) to every sink.
    virtual HRESULT STDMETHODCALLTYPE Fire(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Concat(BSTR a, BSTR b, BSTR* out) = 0;
};

inline constexpr DISPID DISPID_Concat = 1;
inline constexpr DISPID DISPID_Fire = 2;
inline constexpr DISPID DISPID_OnValue = 1; // of _ITestEvents

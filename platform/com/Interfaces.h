// The standard automation and connection interfaces, with their standard identifiers.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// ---- automation ----------------------------------------------------------------------------

using MEMBERID = DISPID;
using HREFTYPE = DWORD;

// GetIDsOfNames stores this id for a name it can't resolve. It is negative, as are the other ids
// that automation reserves.
inline constexpr DISPID DISPID_UNKNOWN = -1;
// The default member: what a script reaches when it uses the object itself as a value.
inline constexpr DISPID DISPID_VALUE = 0;
// Not a member but the name of an argument: a property put passes the new value as rgvarg[0], with
// cNamedArgs at least 1 and rgdispidNamedArgs[0] set to this id.
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
// Passed to ITypeInfo::GetDocumentation to ask about the type itself instead of one of its
// members.
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// Bits, not a sequence: a caller that can't tell a method from a property read passes 0x1 | 0x2 =
// 0x3. The four values equal those of INVOKEKIND, so a FUNCDESC's invkind can be tested against
// the flags of Invoke with a plain `&`.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

// A locale id keeps the sublanguage above bit 10 and the neutral language is 0, so system default
// is 2 << 10 = 0x0800 and user default is 1 << 10 = 0x0400.
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

// The arguments of one Invoke. For f(a, b, c) without named arguments, rgvarg[0] is c and
// rgvarg[2] is a: positional argument i sits at cArgs - 1 - i. The caller owns both arrays and
// clears the variants after the call.
struct DISPPARAMS {
    VARIANTARG* rgvarg;        // arguments in reverse order: the last one first
    DISPID* rgdispidNamedArgs; // ids of the named arguments (the first cNamedArgs of rgvarg)
    UINT cArgs;
    UINT cNamedArgs;
};

// Filled by Invoke when it answers DISP_E_EXCEPTION; the caller then frees the three BSTRs. The
// error is in either wCode or scode, with the other one 0.
struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When set, the caller runs this on the struct before it reads the strings, which may not be
    // filled until then.
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// The numbers come from the order and match the system's, from TKIND_ENUM = 0 to TKIND_UNION = 7.
// A new entry in the middle would shift those after it.
enum TYPEKIND {
    TKIND_ENUM,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
};

enum INVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

// Both bits together, 0x3, mark the default event interface of a coclass: the one its objects call
// instead of implement.
inline constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;

// Bits of TYPEATTR::wTypeFlags. A dual interface can be called through its vtable and through
// IDispatch, so it commonly carries 0x40 | 0x1000 = 0x1040.
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;

// The parts of the system's type attributes that a static description can fill.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    // Limits the index of GetFuncDesc: valid values run from 0 to cFuncs - 1. cImplTypes does the
    // same for GetRefTypeOfImplType and GetImplTypeFlags.
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

// Shorter than the system's struct of the same name: it has parameter counts but no parameter
// types. cParams includes the optional parameters that cParamsOpt counts.
struct FUNCDESC {
    MEMBERID memid;
    INVOKEKIND invkind;
    SHORT cParams;
    SHORT cParamsOpt;
    VARTYPE vtReturn;
    WORD wFuncFlags;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

// Declared ahead because the two interfaces refer to each other: ITypeInfo hands out its library,
// and ITypeLib hands out type infos.
struct ITypeLib;

inline constexpr IID IID_ITypeInfo = com::MakeGuid("{00020401-0000-0000-C000-000000000046}");
struct ITypeInfo : IUnknown {
    static constexpr IID Iid = IID_ITypeInfo;
    // The struct stays the property of the type info; it goes back through ReleaseTypeAttr on the
    // same object, not through CoTaskMemFree. GetFuncDesc and ReleaseFuncDesc pair up in the same
    // way.
    virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    // names[0] receives the member's name and the following entries its parameters, up to
    // maxNames; `count` tells how many were filled. The caller frees these BSTRs.
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT maxNames,
                                               UINT* count) = 0;
    // Answers a handle, not an interface. It means something only to this type info, whose
    // GetRefTypeInfo turns it into the ITypeInfo of the base or implemented interface.
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // Late-bound calls go through the object's own IDispatch here: answers E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE Invoke(PVOID instance, MEMBERID memid, WORD flags,
                                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                             UINT* argErr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc,
                                                       DWORD* helpContext, BSTR* helpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) = 0;
};

inline constexpr IID IID_ITypeLib = com::MakeGuid("{00020402-0000-0000-C000-000000000046}");
struct ITypeLib : IUnknown {
    static constexpr IID Iid = IID_ITypeLib;
    // Returns the count itself, not an HRESULT, so it has no way to report a failure.
    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) = 0;
    // index -1 describes the library itself.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc,
                                                       DWORD* helpContext, BSTR* helpFile) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) = 0;
};

inline constexpr IID IID_IDispatch = com::MakeGuid("{00020400-0000-0000-C000-000000000046}");
// Late binding takes two steps: GetIDsOfNames turns a name into an id, then Invoke calls the
// member by that id. Callers may keep the id for later calls. `riid` is reserved in both and
// passed as IID_NULL.
struct IDispatch : IUnknown {
    static constexpr IID Iid = IID_IDispatch;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    // names[0] is the member; further names are parameters of that member, not other members.
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                    LCID lcid, DISPID* ids) = 0;
    // On a type mismatch `argErr` receives an index into rgvarg, thus counted from the last
    // argument.
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                             DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                             UINT* argErr) = 0;
};
using LPDISPATCH = IDispatch*;

// ---- objects and classes -------------------------------------------------------------------

inline constexpr IID IID_IClassFactory = com::MakeGuid("{00000001-0000-0000-C000-000000000046}");
struct IClassFactory : IUnknown {
    static constexpr IID Iid = IID_IClassFactory;
    // With an `outer`, `riid` has to be IID_IUnknown: the outer object needs the inner,
    // non-delegating unknown to control the lifetime.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    // Calls come in pairs: a TRUE without its FALSE keeps the server loaded.
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

inline constexpr IID IID_IProvideClassInfo =
    com::MakeGuid("{B196B283-BAB4-101A-B69C-00AA00341D07}");
struct IProvideClassInfo : IUnknown {
    static constexpr IID Iid = IID_IProvideClassInfo;
    virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) = 0;
};

// The `kind` for GetGUID that asks for the default event dispinterface, which a client can then
// pass to FindConnectionPoint.
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;
inline constexpr IID IID_IProvideClassInfo2 =
    com::MakeGuid("{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}");
struct IProvideClassInfo2 : IProvideClassInfo {
    static constexpr IID Iid = IID_IProvideClassInfo2;
    virtual HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) = 0;
};

inline constexpr IID IID_ISupportErrorInfo =
    com::MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
struct ISupportErrorInfo : IUnknown {
    static constexpr IID Iid = IID_ISupportErrorInfo;
    // Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so compare with S_OK.
    virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

inline constexpr IID IID_IRunnableObject = com::MakeGuid("{00000126-0000-0000-C000-000000000046}");
struct IRunnableObject : IUnknown {
    static constexpr IID Iid = IID_IRunnableObject;
    virtual HRESULT STDMETHODCALLTYPE Run(void* bindContext) = 0;
    // A BOOL, not an HRESULT: returning S_OK, which is 0, would mean "not running".
    virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
};

// ---- connection points ---------------------------------------------------------------------

struct IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

inline constexpr IID IID_IEnumConnections = com::MakeGuid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
struct IEnumConnections : IUnknown {
    static constexpr IID Iid = IID_IEnumConnections;
    // Each CONNECTDATA handed out holds a reference on its pUnk.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnections** e) = 0;
};

inline constexpr IID IID_IConnectionPoint = com::MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
struct IConnectionPoint : IUnknown {
    static constexpr IID Iid = IID_IConnectionPoint;
    virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** cpc) = 0;
    // The connection point keeps a reference on the sink until Unadvise gets the same cookie. If
    // the sink also holds the source, that call is what breaks the cycle.
    virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) = 0;
};

inline constexpr IID IID_IEnumConnectionPoints =
    com::MakeGuid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
struct IEnumConnectionPoints : IUnknown {
    static constexpr IID Iid = IID_IEnumConnectionPoints;
    // The pointers handed out carry a reference that the caller releases.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** items,
                                           ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** e) = 0;
};

inline constexpr IID IID_IConnectionPointContainer =
    com::MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
struct IConnectionPointContainer : IUnknown {
    static constexpr IID Iid = IID_IConnectionPointContainer;
    virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) = 0;
    // `riid` names the outgoing interface, the one the sink implements. A client goes from here to
    // Advise on the point it receives.
    virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** cp) = 0;
};

inline constexpr IID IID_IPropertyNotifySink =
    com::MakeGuid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");
struct IPropertyNotifySink : IUnknown {
    static constexpr IID Iid = IID_IPropertyNotifySink;
    // Comes after the change; DISPID_UNKNOWN means that several properties may have changed.
    // OnRequestEdit comes before a change, and S_FALSE from it refuses the change.
    virtual HRESULT STDMETHODCALLTYPE OnChanged(DISPID id) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID id) = 0;
};

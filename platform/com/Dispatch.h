// IDispatch helpers: name lookup without regard to case, arguments in natural order (COM
// passes them last first), late-bound calls from the client side, DispatchImpl, the IDispatch
// of a dual interface, and SinkDispatch, the IDispatch of an event sink.
//
//   class CFoo : public com::ObjectRoot, public com::DispatchImpl<CFoo, IFoo> {
//       // optional: a flat name table; otherwise names come from the module's type library
//       static std::span<const com::DispatchName> DispatchNames();
//       HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
//                            EXCEPINFO* excep, UINT* argErr);
//   };
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"
#include "platform/com/Module.h"

#include <span>
#include <string_view>
#include <vector>

namespace com {

struct DispatchName {
    const char16_t* name;
    DISPID id;
};

// Each name is looked up on its own, comparing ASCII letters without regard to case.
// Unknown names get DISPID_UNKNOWN and the call answers DISP_E_UNKNOWNNAME.
HRESULT LookupDispatchNames(std::span<const DispatchName> table, LPOLESTR* names, UINT count,
                            DISPID* ids);

// The positional arguments of an Invoke in natural order (argument 0 is the first one the
// caller wrote, which COM stores last) and its named arguments.
class DispArgs {
public:
    explicit DispArgs(DISPPARAMS* params) : params_(params) {}
    UINT Count() const;
    VARIANT* At(UINT index) const; // null when out of range
    // DISP_E_BADPARAMCOUNT unless exactly `count` positional arguments came.
    HRESULT Expect(UINT count) const;
    HRESULT Expect(UINT min, UINT max) const;
    // Argument `index` converted to `vt` (by-reference arguments are read through).
    // DISP_E_PARAMNOTFOUND when missing, DISP_E_TYPEMISMATCH (with *argErr set to the
    // argument's position in rgvarg) when it does not convert.
    HRESULT Get(UINT index, VARTYPE vt, VARIANT* out, UINT* argErr = nullptr) const;
    HRESULT GetBstr(UINT index, Bstr& out, UINT* argErr = nullptr) const;
    HRESULT GetLong(UINT index, LONG& out, UINT* argErr = nullptr) const;
    // A named argument (DISPID_PROPERTYPUT for the value of a property put), or null.
    VARIANT* Named(DISPID id) const;
    UINT RawIndex(UINT index) const { return params_->cArgs - 1 - index; }

private:
    DISPPARAMS* params_;
};

// Client side: `args` in natural order.
HRESULT InvokeDispatch(IDispatch* disp, DISPID id, WORD flags, const std::vector<Variant>& args,
                       VARIANT* result = nullptr, EXCEPINFO* excep = nullptr,
                       UINT* argErr = nullptr);
HRESULT GetDispatchId(IDispatch* disp, std::u16string_view name, DISPID* id);
HRESULT InvokeByName(IDispatch* disp, std::u16string_view name, WORD flags,
                     const std::vector<Variant>& args, VARIANT* result = nullptr);

// Fills an EXCEPINFO for DISP_E_EXCEPTION answers.
void FillExcepInfo(EXCEPINFO* excep, HRESULT scode, std::string_view source,
                   std::string_view description);

// The IDispatch of an event sink: no type information and no names; each call arrives in
// OnEvent with its arguments in natural order.
//
//   class CSink : public com::ObjectRoot, public com::SinkDispatch {
//       BEGIN_COM_MAP(CSink)
//       COM_INTERFACE_ENTRY(IDispatch)
//       COM_INTERFACE_ENTRY_IID(DIID__IFooEvents, IDispatch)
//       END_COM_MAP()
//       HRESULT OnEvent(DISPID id, com::DispArgs& args) override;
//   };
class SinkDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        DispArgs args(params);
        return OnEvent(id, args);
    }

protected:
    virtual HRESULT OnEvent(DISPID id, DispArgs& args) = 0;
};

template <typename T, typename I> class DispatchImpl : public I {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        ComPtr<ITypeInfo> info;
        *count = SUCCEEDED(TypeInfo(&info)) ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        return TypeInfo(info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        if (!names || !ids)
            return E_POINTER;
        if constexpr (requires { T::DispatchNames(); }) {
            return LookupDispatchNames(T::DispatchNames(), names, count, ids);
        } else {
            ComPtr<ITypeInfo> info;
            HRESULT hr = TypeInfo(&info);
            if (FAILED(hr)) {
                for (UINT i = 0; i < count; ++i)
                    ids[i] = DISPID_UNKNOWN;
                return DISP_E_UNKNOWNNAME;
            }
            return info->GetIDsOfNames(names, count, ids);
        }
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argErr) override {
        if (riid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        DispArgs args(params ? params : &none);
        if constexpr (requires(T & t) { t.InvokeMember(id, flags, args, result, excep, argErr); }) {
            return static_cast<T*>(this)->InvokeMember(id, flags, args, result, excep, argErr);
        } else {
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HRESULT TypeInfo(ITypeInfo** info) {
        ServerModule* module = static_cast<T*>(this)->Module();
        if (!module)
            return E_NOTIMPL;
        return module->GetTypeInfoOfGuid(IidOf<I>(), info);
    }
};

// The [default, source] interface of a coclass; E_FAIL when it has none.
HRESULT DefaultSourceOf(ITypeInfo* coclass, GUID* guid);

// IProvideClassInfo2 from the module's type library: the coclass `Clsid`, whose default
// source interface answers GetGUID.
template <typename T, const CLSID& Clsid> class ProvideClassInfo2Impl : public IProvideClassInfo2 {
public:
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        ServerModule* module = static_cast<T*>(this)->Module();
        if (!module)
            return E_NOTIMPL;
        return module->GetTypeInfoOfGuid(Clsid, info);
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (!guid)
            return E_POINTER;
        *guid = GUID_NULL;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return E_INVALIDARG;
        ComPtr<ITypeInfo> info;
        HRESULT hr = GetClassInfo(&info);
        if (FAILED(hr))
            return hr;
        return DefaultSourceOf(info.Get(), guid);
    }
};
// ISupportErrorInfo answering S_OK for the listed interfaces and S_FALSE for others.
template <const IID&... Iids> class SupportErrorInfoImpl : public ISupportErrorInfo {
public:
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return ((riid == Iids) || ...) ? S_OK : S_FALSE;
    }
};

} // namespace com

/*
 * Implements both sides of late-bound calls. For a server it resolves names from a table and reads
 * the arguments of an Invoke; for a client it finds a member's id and packs the arguments. COM
 * stores arguments last first with the named ones in front, so DispArgs turns an index round
 * through RawIndex, while InvokeDispatch reverses a copy of the list. The last function searches a
 * coclass's type information for its default event interface.
 */
#include "platform/com/Dispatch.h"

#include "platform/text/Text.h"

namespace com {

// An unknown name does not end the loop, so the names after it still get their ids. When two
// entries match, the first in the table wins.
HRESULT LookupDispatchNames(std::span<const DispatchName> table, LPOLESTR* names, UINT count,
                            DISPID* ids) {
    if (count && (!names || !ids))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        std::u16string_view name = names[i] ? std::u16string_view(names[i]) : u"";
        for (const DispatchName& entry : table) {
            if (text::EqualsNoCase(name, entry.name)) {
                ids[i] = entry.id;
                break;
            }
        }
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

UINT DispArgs::Count() const {
    // With cArgs 3 and cNamedArgs 1 there are two positional arguments, at rgvarg[2] and
    // rgvarg[1]; rgvarg[0] is the named one.
    return params_->cArgs - params_->cNamedArgs;
}

VARIANT* DispArgs::At(UINT index) const {
    // The range check must come before RawIndex, whose unsigned subtraction would wrap for an
    // index of cArgs or more.
    if (index >= Count() || !params_->rgvarg)
        return nullptr;
    return &params_->rgvarg[RawIndex(index)];
}

HRESULT DispArgs::Expect(UINT count) const {
    return Expect(count, count);
}

HRESULT DispArgs::Expect(UINT min, UINT max) const {
    UINT n = Count();
    return n >= min && n <= max ? S_OK : DISP_E_BADPARAMCOUNT;
}

HRESULT DispArgs::Get(UINT index, VARTYPE vt, VARIANT* out, UINT* argErr) const {
    VARIANT* arg = At(index);
    if (!arg)
        return DISP_E_PARAMNOTFOUND;
    HRESULT hr = VariantChangeType(out, arg, 0, vt);
    if (FAILED(hr)) {
        // Of two arguments, natural index 0 is reported as 1.
        if (argErr)
            *argErr = RawIndex(index);
        // Overflow is passed on as it is; other conversion failures all become a type mismatch.
        return hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT DispArgs::GetBstr(UINT index, Bstr& out, UINT* argErr) const {
    Variant v;
    HRESULT hr = Get(index, VT_BSTR, &v, argErr);
    // The string moves to `out` and v keeps null, so it is not freed along with v. On failure
    // `out` is untouched.
    if (SUCCEEDED(hr))
        out.Attach(std::exchange(v.bstrVal, nullptr));
    return hr;
}

HRESULT DispArgs::GetLong(UINT index, LONG& out, UINT* argErr) const {
    Variant v;
    HRESULT hr = Get(index, VT_I4, &v, argErr);
    if (SUCCEEDED(hr))
        out = v.lVal;
    return hr;
}

VARIANT* DispArgs::Named(DISPID id) const {
    // Name i belongs to rgvarg[i], because named values come first in the array.
    for (UINT i = 0; i < params_->cNamedArgs; ++i)
        if (params_->rgdispidNamedArgs && params_->rgdispidNamedArgs[i] == id)
            return &params_->rgvarg[i];
    return nullptr;
}

HRESULT InvokeDispatch(IDispatch* disp, DISPID id, WORD flags, const std::vector<Variant>& args,
                       VARIANT* result, EXCEPINFO* excep, UINT* argErr) {
    if (!disp)
        return E_POINTER;
    // The callee steps through the Variant array as VARIANTs, so the sizes must agree.
    static_assert(sizeof(Variant) == sizeof(VARIANT));
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    // A property put must name its value DISPID_PROPERTYPUT. The value is last in `args` and so
    // first after reversing: {2, 9} becomes {9, 2}, and the single name covers the 9.
    DISPID putId = DISPID_PROPERTYPUT;
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), put ? &putId : nullptr,
                      static_cast<UINT>(reversed.size()), put && !reversed.empty() ? 1u : 0u};
    // Gives the callee somewhere to write when the caller wants no argument position.
    UINT unused = 0;
    return disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep,
                        argErr ? argErr : &unused);
}

HRESULT GetDispatchId(IDispatch* disp, std::u16string_view name, DISPID* id) {
    if (!disp || !id)
        return E_POINTER;
    // GetIDsOfNames takes writable, null-terminated strings, and a string_view promises neither.
    std::u16string copy(name);
    LPOLESTR names[] = {copy.data()};
    return disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

HRESULT InvokeByName(IDispatch* disp, std::u16string_view name, WORD flags,
                     const std::vector<Variant>& args, VARIANT* result) {
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = GetDispatchId(disp, name, &id);
    if (FAILED(hr))
        return hr;
    return InvokeDispatch(disp, id, flags, args, result);
}

// Old contents are overwritten without being freed, so `excep` must not own strings on entry. The
// two allocated here pass to whoever holds it.
void FillExcepInfo(EXCEPINFO* excep, HRESULT scode, std::string_view source,
                   std::string_view description) {
    if (!excep)
        return;
    *excep = EXCEPINFO{};
    excep->scode = scode;
    excep->bstrSource = AllocBstrUtf8(source);
    excep->bstrDescription = AllocBstrUtf8(description);
}

HRESULT DefaultSourceOf(ITypeInfo* coclass, GUID* guid) {
    if (!coclass || !guid)
        return E_POINTER;
    TYPEATTR* attr = nullptr;
    HRESULT hr = coclass->GetTypeAttr(&attr);
    if (FAILED(hr))
        return hr;
    // Copied out first, because `attr` must not be read once it is released.
    UINT count = attr->cImplTypes;
    bool isClass = attr->typekind == TKIND_COCLASS;
    coclass->ReleaseTypeAttr(attr);
    if (!isClass)
        return E_FAIL;
    for (UINT i = 0; i < count; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags)))
            continue;
        // Both bits are needed: flags of 1 (default) or 2 (source) alone are passed over, 3 is
        // taken.
        if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) !=
            (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
            continue;
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> source;
        // The wanted interface is found by now, so a failure ends the search instead of moving to
        // the next entry.
        if (FAILED(coclass->GetRefTypeOfImplType(i, &ref)) ||
            FAILED(coclass->GetRefTypeInfo(ref, &source)))
            return E_FAIL;
        TYPEATTR* sa = nullptr;
        if (FAILED(source->GetTypeAttr(&sa)))
            return E_FAIL;
        *guid = sa->guid;
        source->ReleaseTypeAttr(sa);
        return S_OK;
    }
    return E_FAIL;
}

} // namespace com

#include "fb2porter/FB2File.h"

#include "fb2porter/Converter.h"
#include "platform/com/Activation.h"
#include "platform/com/Module.h"
#include "platform/text/Text.h"
#include "platform/win/Resource.h"

namespace {

const IID kPropertyNotifySink = IID_IPropertyNotifySink;

HRESULT ArgToString(const VARIANT& arg, std::u16string& out) {
    com::Variant v;
    HRESULT hr = VariantChangeType(&v, &arg, 0, VT_BSTR);
    if (FAILED(hr))
        return DISP_E_TYPEMISMATCH;
    out = std::u16string(com::BstrView(v.bstrVal));
    return S_OK;
}

} // namespace

CFB2File::CFB2File() {
    AddConnectionPoint(DIID__IFB2FileEvents);
    AddConnectionPoint(kPropertyNotifySink);
}

HRESULT CFB2File::FinalConstruct() {
    return CoCreateInstance(CLSID_ZipExtractor, nullptr, CLSCTX_INPROC_SERVER, IID_IZipExtractor,
                            reinterpret_cast<void**>(&zipExtractor_));
}

void CFB2File::FinalRelease() {
    zipExtractor_ = nullptr;
}

HRESULT CFB2File::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CFB2File::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return Module() ? Module()->GetTypeInfoOfGuid(IID_IFB2File, info) : E_NOTIMPL;
}

HRESULT CFB2File::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    static const struct {
        const char16_t* name;
        DISPID id;
    } known[] = {{u"ParamName", DISPID_FB2ParamName},
                 {u"ParamValue", DISPID_FB2ParamValue},
                 {u"SetAdditionalParam", DISPID_FB2SetAdditionalParam},
                 {u"GetAdditionalParam", DISPID_FB2GetAdditionalParam}};
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        for (const auto& k : known)
            if (names[i] && text::EqualsNoCase(std::u16string_view(names[i]), k.name))
                ids[i] = k.id;
        if (ids[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CFB2File::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO*, UINT* argErr) {
    if (id != DISPID_FB2SetAdditionalParam && id != DISPID_FB2GetAdditionalParam)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs != 0)
        return DISP_E_PARAMNOTFOUND;
    UINT expected = id == DISPID_FB2SetAdditionalParam ? 2 : 1;
    if (params->cArgs != expected)
        return DISP_E_BADPARAMCOUNT;
    // Arguments come last first.
    std::u16string name;
    if (FAILED(ArgToString(params->rgvarg[expected - 1], name))) {
        if (argErr)
            *argErr = expected - 1;
        return DISP_E_TYPEMISMATCH;
    }
    com::Bstr bname(name);
    if (id == DISPID_FB2SetAdditionalParam)
        return SetAdditionalParam(bname, params->rgvarg[0]);
    com::Variant out;
    HRESULT hr = GetAdditionalParam(bname, &out);
    if (SUCCEEDED(hr) && result) {
        VariantInit(result);
        out.Detach(result);
    }
    return hr;
}

HRESULT CFB2File::LoadFromFile(BSTR sSrcFileName, BSTR sDstPath, BSTR sXMLOptions) {
    auto extract = [this](const std::string& archive, const std::string& folder) -> HRESULT {
        if (!zipExtractor_)
            return E_POINTER;
        com::Bstr a(archive), f(folder);
        return zipExtractor_->Extract(a, f, 0, 0);
    };
    // The template is this module's own resource, found through the module's address.
    std::string_view archive = win::ResourceBytes(ThisModule(), MAKEINTRESOURCE(201), "Document");
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(archive.data()),
                                   archive.data() ? archive.size() : 0);
    return FB2Converter::ConvertBook(com::BstrToUtf8(sSrcFileName), com::BstrToUtf8(sDstPath),
                                     com::BstrView(sXMLOptions), bytes, extract, metadata_);
}

HRESULT CFB2File::SaveToFile(BSTR, BSTR, BSTR) {
    return S_OK;
}

HRESULT CFB2File::SetAdditionalParam(BSTR, VARIANT) {
    return S_OK;
}

HRESULT CFB2File::GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) {
    if (com::BstrView(ParamName) != u"Metadata")
        return S_OK;
    if (!ParamValue)
        return E_POINTER;
    // An [out] value: written, not cleared first.
    ParamValue->vt = VT_BSTR;
    ParamValue->bstrVal = com::AllocBstr(metadata_);
    return S_OK;
}

HRESULT CFB2File::GetClassInfo(ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    return Module() ? Module()->GetTypeInfoOfGuid(CLSID_CFB2File, info) : E_NOTIMPL;
}

HRESULT CFB2File::GetGUID(DWORD kind, GUID* guid) {
    if (!guid)
        return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = DIID__IFB2FileEvents;
    return S_OK;
}

#include "services/zipextractor/ZipExtractorObject.h"

#include "platform/com/Module.h"
#include "platform/text/Text.h"
#include "services/zipextractor/ZipExtract.h"

HRESULT CZipExtractor::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT CZipExtractor::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    return Module() ? Module()->GetTypeInfoOfGuid(IID_IZipExtractor, info) : E_NOTIMPL;
}

HRESULT CZipExtractor::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids)
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        bool known =
            i == 0 && names[i] && text::EqualsNoCase(std::u16string_view(names[i]), u"Extract");
        ids[i] = known ? DISPID_ZipExtract : DISPID_UNKNOWN;
        if (!known)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CZipExtractor::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (id != DISPID_ZipExtract || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if (params->cNamedArgs != 0)
        return DISP_E_PARAMNOTFOUND;
    if (params->cArgs != 4)
        return DISP_E_BADPARAMCOUNT;
    com::Variant archive, folder, r1, r2;
    // Arguments come last first.
    struct {
        com::Variant* out;
        VARTYPE vt;
    } conv[] = {{&r2, VT_I4}, {&r1, VT_I4}, {&folder, VT_BSTR}, {&archive, VT_BSTR}};
    for (UINT i = 0; i < 4; ++i) {
        if (FAILED(VariantChangeType(conv[i].out, &params->rgvarg[i], 0, conv[i].vt))) {
            if (argErr)
                *argErr = i;
            return DISP_E_TYPEMISMATCH;
        }
    }
    HRESULT hr = Extract(archive.bstrVal, folder.bstrVal, r1.lVal, r2.lVal);
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = hr;
    }
    return S_OK;
}

HRESULT CZipExtractor::Extract(BSTR archive, BSTR folder, LONG, LONG) {
    return zipextractor::ExtractArchive(com::BstrToUtf8(archive), com::BstrToUtf8(folder));
}

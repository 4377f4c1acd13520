/*
 * Tells a file's format from its path, by a direct call or by a late-bound one. InvokeMember
 * unpacks the single argument and passes it to GetFileFormat, which leaves the detection to
 * DetectFormatOfFile.
 */
#include "services/officefile/OfficeFormatChecker.h"

#include "platform/com/Variant.h"
#include "services/officefile/FormatDetect.h"

std::span<const com::DispatchName> CKivOfficeFormatChecker::DispatchNames() {
    // Static because the returned span only points at the table.
    static const com::DispatchName kNames[] = {{u"GetFileFormat", DISPID_KivGetFileFormat}};
    return kNames;
}

// GetFileFormat(path) answers the code as the call's result; a failure is the call's HRESULT.
HRESULT CKivOfficeFormatChecker::InvokeMember(DISPID id, WORD flags, com::DispArgs& args,
                                              VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (id != DISPID_KivGetFileFormat)
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    HRESULT hr = args.Expect(1);
    if (FAILED(hr))
        return hr;
    com::Bstr path;
    hr = args.GetBstr(0, path, argErr);
    if (FAILED(hr))
        return hr;
    LONG code = 0;
    hr = GetFileFormat(path.Get(), &code);
    // The result is optional. It is filled even when detection fails, so the HRESULT decides
    // whether the code counts.
    if (result) {
        VariantClear(result);
        result->vt = VT_I4;
        result->lVal = code;
    }
    return hr;
}

HRESULT CKivOfficeFormatChecker::GetFileFormat(BSTR path, LONG* code) {
    if (!code)
        return E_POINTER;
    *code = KIV_FMT_UNKNOWN;
    // The code is already set to unknown here, so a null or empty path still leaves a defined
    // value.
    if (!path || SysStringLen(path) == 0)
        return E_INVALIDARG;
    return officefile::DetectFormatOfFile(com::BstrToUtf8(path), code);
}

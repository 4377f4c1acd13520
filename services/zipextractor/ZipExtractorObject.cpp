/*
 * Bridges late-bound calls to the extraction code. A name is resolved through the dispatch table,
 * InvokeMember unpacks the four arguments, and Extract converts the strings to UTF-8 and runs the
 * extraction.
 */
#include "services/zipextractor/ZipExtractorObject.h"

#include "platform/com/Bstr.h"
#include "services/zipextractor/ZipExtract.h"

std::span<const com::DispatchName> CZipExtractor::DispatchNames() {
    static const com::DispatchName names[] = {{u"Extract", DISPID_ZipExtract}};
    return names;
}

HRESULT CZipExtractor::InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                                    EXCEPINFO*, UINT* argErr) {
    if (id != DISPID_ZipExtract || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    HRESULT hr = args.Expect(4);
    com::Bstr archive, folder;
    LONG r1 = 0, r2 = 0;
    // The chain stops at the first argument that fails to convert and returns its code, so Extract
    // runs only with all four read.
    if (FAILED(hr) || FAILED(hr = args.GetBstr(0, archive, argErr)) ||
        FAILED(hr = args.GetBstr(1, folder, argErr)) || FAILED(hr = args.GetLong(2, r1, argErr)) ||
        FAILED(hr = args.GetLong(3, r2, argErr)))
        return hr;
    hr = Extract(archive, folder, r1, r2);
    if (result) {
        VariantInit(result);
        result->vt = VT_I4;
        // The extraction's own HRESULT travels as the return value; the S_OK below says only that
        // the call was delivered.
        result->lVal = hr;
    }
    return S_OK;
}

HRESULT CZipExtractor::Extract(BSTR archive, BSTR folder, LONG, LONG) {
    return zipextractor::ExtractArchive(com::BstrToUtf8(archive), com::BstrToUtf8(folder));
}

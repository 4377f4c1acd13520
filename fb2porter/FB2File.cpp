/*
 * Exposes the book conversion as a COM object. The zip extractor is created with the object, and
 * LoadFromFile passes it as a callback to ConvertBook along with the built-in template, the
 * metadata string and the stop flag. Callers then fetch the metadata through GetAdditionalParam.
 * Late-bound callers reach the two parameter methods through DispatchNames and InvokeMember, which
 * check the arguments and forward to the same vtable methods.
 */
#include "fb2porter/FB2File.h"

#include "fb2porter/Converter.h"
#include "platform/com/Activation.h"
#include "platform/com/Module.h"
#include "platform/win/Resource.h"

namespace {

const IID kPropertyNotifySink = IID_IPropertyNotifySink;

} // namespace

CFB2File::CFB2File() {
    AddConnectionPoint(DIID__IFB2FileEvents);
    AddConnectionPoint(kPropertyNotifySink);
}

// LoadFromFile depends on the extractor made here; without it the extract callback answers
// E_POINTER.
HRESULT CFB2File::FinalConstruct() {
    return CoCreateInstance(CLSID_ZipExtractor, nullptr, CLSCTX_INPROC_SERVER, IID_IZipExtractor,
                            reinterpret_cast<void**>(&zipExtractor_));
}

void CFB2File::FinalRelease() {
    zipExtractor_ = nullptr;
}

std::span<const com::DispatchName> CFB2File::DispatchNames() {
    // The table is static because the returned span only points at it. Argument names stand beside
    // method names, and InvokeMember looks named arguments up by the same ids.
    static const com::DispatchName names[] = {
        {u"ParamName", DISPID_FB2ParamName},
        {u"ParamValue", DISPID_FB2ParamValue},
        {u"SetAdditionalParam", DISPID_FB2SetAdditionalParam},
        {u"GetAdditionalParam", DISPID_FB2GetAdditionalParam}};
    return names;
}

HRESULT CFB2File::InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                               EXCEPINFO*, UINT* argErr) {
    if ((id != DISPID_FB2SetAdditionalParam && id != DISPID_FB2GetAdditionalParam) ||
        !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    bool set = id == DISPID_FB2SetAdditionalParam;
    UINT expected = set ? 2 : 1;
    // Each argument comes by position or by the name that GetIDsOfNames hands out.
    UINT positional = args.Count();
    // Positional arguments come first and names fill the rest: with "Stop" by position and
    // ParamValue by name, index 0 is read by position and index 1 by its id.
    auto arg = [&](UINT index, DISPID name) {
        return index < positional ? args.At(index) : args.Named(name);
    };
    VARIANT* nameArg = arg(0, DISPID_FB2ParamName);
    VARIANT* valueArg = set ? arg(1, DISPID_FB2ParamValue) : nullptr;
    // Surplus and missing arguments end in the same error, and past this point the pointers in use
    // are not null.
    if (positional > expected || !nameArg || (set && !valueArg))
        return DISP_E_BADPARAMCOUNT;
    com::Variant name;
    if (FAILED(VariantChangeType(&name, nameArg, 0, VT_BSTR))) {
        // The caller's argument array is stored in reverse, so the position is mapped back to the
        // raw index. A named argument gets no index reported.
        if (argErr && positional > 0)
            *argErr = args.RawIndex(0);
        return DISP_E_TYPEMISMATCH;
    }
    if (set)
        return SetAdditionalParam(name.bstrVal, *valueArg);
    com::Variant out;
    HRESULT hr = GetAdditionalParam(name.bstrVal, &out);
    if (SUCCEEDED(hr) && result) {
        // The result comes from the caller uninitialised, so it is initialised, not cleared;
        // Detach then passes ownership of the string to the caller. An unknown parameter name
        // yields an empty variant.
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
    // If the resource is not found, the data pointer is null and the converter receives an empty
    // span.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(archive.data()),
                                   archive.data() ? archive.size() : 0);
    return FB2Converter::ConvertBook(com::BstrToUtf8(sSrcFileName), com::BstrToUtf8(sDstPath),
                                     com::BstrView(sXMLOptions), bytes, extract, metadata_, &stop_);
}

HRESULT CFB2File::SaveToFile(BSTR, BSTR, BSTR) {
    return S_OK;
}

HRESULT CFB2File::SetAdditionalParam(BSTR ParamName, VARIANT ParamValue) {
    // "Stop" true ends the conversion running (or the next one) at its next node; false lets
    // conversions run again. Other names are accepted and ignored.
    if (com::BstrView(ParamName) == u"Stop") {
        com::Variant flag;
        // A value that does not convert to a Boolean leaves the flag as it was, and the call still
        // succeeds. Automation's true is -1, hence the comparison with VARIANT_FALSE.
        if (SUCCEEDED(VariantChangeType(&flag, &ParamValue, 0, VT_BOOL)))
            stop_ = flag.boolVal != VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT CFB2File::GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) {
    // An unknown name succeeds and leaves ParamValue untouched, even when it is null.
    if (com::BstrView(ParamName) != u"Metadata")
        return S_OK;
    if (!ParamValue)
        return E_POINTER;
    // An [out] value: written, not cleared first.
    ParamValue->vt = VT_BSTR;
    // The caller gets a copy of its own and has to free it.
    ParamValue->bstrVal = com::AllocBstr(metadata_);
    return S_OK;
}

/*
 * Turns a package folder into enciphered XSL-FO behind a COM interface. On creation the object
 * unpacks, deciphers and parses its stylesheet into m_stylesheet, which every conversion then
 * needs. SaveToFile and GetFOXml share one path: Convert builds the package DOM, transforms it
 * with the stylesheet, and m_encoder enciphers the text, which goes to a file or back as a string.
 * The key to read it is fetched from the same object with GetAdditionalParam. InvokeMember maps
 * late-bound calls onto these methods.
 */
#include "foporter/OfficeFOFile.h"

#include "foporter/KeyRecords.h"
#include "foporter/PackageText.h"
#include "foporter/StylesheetResource.h"
#include "foporter/Transform.h"
#include "foporter/XMLDecoder.h"
#include "platform/com/Activation.h"
#include "platform/text/Text.h"
#include "platform/win/Resource.h"
#include "services/mediacore/MediaCore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Parameter names share the table with method names. Their ids are argument positions, so
// ParamName and SrcFile can both be 0: they belong to different methods.
const com::DispatchName kNames[] = {
    {u"ParamName", 0},
    {u"ParamValue", 1},
    {u"SetAdditionalParam", DISPID_SetAdditionalParam},
    {u"GetAdditionalParam", DISPID_GetAdditionalParam},
    {u"SrcFile", 0},
    {u"FOXML", 1},
    {u"GetFOXml", DISPID_GetFOXml},
};

// Codes without a case of their own, such as a full disk or EIO, come out as a write fault.
HRESULT ErrnoResult(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    case ENOENT:
    case ENOTDIR:
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
}

// Writes exactly the given bytes; the result tells whether they all reached the file.
HRESULT WriteWholeFile(const std::string& path, const std::string& bytes) {
    // An existing file is truncated here, so a later failure leaves it empty or partly written.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return ErrnoResult(errno);
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // A short write must not pass as success even if errno was left at zero, hence the EIO
    // fallback.
    int err = written == bytes.size() ? 0 : (errno ? errno : EIO);
    // Buffered bytes may reach the disk only on closing, so this can be the first sign of a failed
    // write. An error found earlier is kept.
    if (std::fclose(f) != 0 && err == 0) {
        err = errno ? errno : EIO;
    }
    return err ? ErrnoResult(err) : S_OK;
}

// Takes the length from the BSTR, so embedded NULs survive. A null BSTR reads as an empty string.
std::u16string_view View(BSTR s) {
    return s ? std::u16string_view(s, SysStringLen(s)) : u"";
}

} // namespace

COfficeFOFile::COfficeFOFile() : m_encoder(foporter::kEncoderKeyRecord) {
    AddConnectionPoint(DIID__IOfficeFOFileEvents);
    AddConnectionPoint(IID_IPropertyNotifySink);
}

COfficeFOFile::~COfficeFOFile() = default;

HRESULT COfficeFOFile::FinalConstruct() {
    // The result is dropped so that the object can still be created; HasStylesheet tells the
    // outcome.
    LoadStylesheet(); // without it every conversion answers E_FAIL
    return S_OK;
}

HRESULT COfficeFOFile::LoadStylesheet() {
    std::string_view bytes = win::ResourceBytes(ThisModule(), MAKEINTRESOURCE(208), "CRPT");
    if (!bytes.data()) {
        m_stylesheet = nullptr;
        return E_FAIL;
    }
    return LoadStylesheetFrom(bytes, foporter::kDecoderKeyRecord);
}

HRESULT COfficeFOFile::LoadStylesheetFrom(std::string_view resource,
                                          std::string_view decoderRecord) {
    // Dropped first, so a failed load leaves no stylesheet rather than the previous one.
    m_stylesheet = nullptr;
    std::vector<uint8_t> wrapped;
    std::string_view base64;
    if (!foporter::UnpackStylesheetResource(reinterpret_cast<const uint8_t*>(resource.data()),
                                            resource.size(), wrapped, base64)) {
        return E_FAIL;
    }
    // The wrapped key travels through a media-data object, as the decoder reads it.
    com::ComPtr<IKivMediaData> media;
    HRESULT hr = com::CreateInstance(CLSID_CKivMediaData, media);
    if (FAILED(hr)) {
        return hr;
    }
    BYTE* buffer = nullptr;
    hr = media->AllocateBuffer(static_cast<LONG>(wrapped.size()));
    if (SUCCEEDED(hr)) {
        hr = media->get_Buffer(&buffer);
    }
    // A successful call that yields no buffer also counts as failure, since the copy below writes
    // through the pointer.
    if (FAILED(hr) || !buffer) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    std::memcpy(buffer, wrapped.data(), wrapped.size());
    CXMLDecoder decoder(decoderRecord);
    // The wrapped key has to be set before Decode, which needs it to decipher the text.
    if (!decoder.SetWrappedKey(media.Get())) {
        return E_FAIL;
    }
    std::u16string text = decoder.Decode(base64);

    MSXML2::IXMLDOMDocument3Ptr dom;
    hr = foporter::CreateDomDocument(dom, 6);
    if (FAILED(hr)) {
        return hr;
    }
    try {
        // Text that does not parse answers false, while other DOM errors arrive as XmlError. The
        // member is assigned only after a successful parse.
        if (!dom->loadXML(text)) {
            return E_FAIL;
        }
    } catch (const xml::XmlError& e) {
        return e.hr();
    }
    m_stylesheet = dom;
    return S_OK;
}

HRESULT COfficeFOFile::Convert(std::u16string_view folder, std::u16string_view destination,
                               std::u16string& fo) {
    if (!m_stylesheet) {
        return E_FAIL;
    }
    // Only the last path component enters the package. GetFOXml passes an empty destination, which
    // gives an empty name.
    std::u16string name = foporter::FileNameOfPath(destination);
    // The builder gets this object because its result is read from m_packageDom in the next step.
    HRESULT hr = foporter::BuildPackageDom(folder, name, this);
    if (FAILED(hr)) {
        return hr;
    }
    return foporter::TransformPackage(m_stylesheet.get(), m_packageDom.get(), fo);
}

HRESULT COfficeFOFile::LoadFromFile(BSTR, BSTR, BSTR) {
    return E_NOTIMPL;
}

HRESULT COfficeFOFile::SaveToFile(BSTR sDstFileName, BSTR sSrcPath, BSTR) {
    try {
        std::u16string fo;
        HRESULT hr = Convert(View(sSrcPath), View(sDstFileName), fo);
        if (FAILED(hr)) {
            return hr;
        }
        // The thread code page is UTF-8 and the transform's text is well-formed UTF-16, so
        // the file carries what GetFOXml returns without a conversion there and back.
        std::string base64 = m_encoder.Encode(fo);
        // Empty output is an error only when there was text to encipher.
        if (base64.empty() && !fo.empty()) {
            return E_FAIL; // no session key
        }
        // The file is opened only after conversion and enciphering succeeded, so earlier failures
        // leave an existing file untouched.
        return WriteWholeFile(text::Utf16ToUtf8(View(sDstFileName)), base64);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT COfficeFOFile::SetAdditionalParam(BSTR, VARIANT) {
    return S_OK;
}

// For any name but "Password" the result is S_OK and ParamValue stays as it was, so callers must
// initialize it beforehand. Old contents are overwritten without being cleared.
HRESULT COfficeFOFile::GetAdditionalParam(BSTR ParamName, VARIANT* ParamValue) {
    if (!ParamValue) {
        return S_FALSE;
    }
    if (View(ParamName) != u"Password") {
        return S_OK;
    }
    ParamValue->vt = VT_UNKNOWN;
    ParamValue->punkVal = m_encoder.GetWrappedKey();
    return S_OK;
}

HRESULT COfficeFOFile::GetFOXml(BSTR SrcFile, BSTR* FOXML) {
    if (!FOXML) {
        return E_POINTER;
    }
    try {
        std::u16string fo;
        HRESULT hr = Convert(View(SrcFile), u"", fo);
        if (FAILED(hr)) {
            return hr;
        }
        std::string base64 = m_encoder.Encode(fo);
        if (base64.empty() && !fo.empty()) {
            return E_FAIL;
        }
        // FOXML is written only on success; the caller then frees the string with SysFreeString.
        BSTR out = com::AllocBstrUtf8(base64);
        if (!out) {
            return E_OUTOFMEMORY;
        }
        *FOXML = out;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::span<const com::DispatchName> COfficeFOFile::DispatchNames() {
    return kNames;
}

HRESULT COfficeFOFile::InvokeMember(DISPID id, WORD, com::DispArgs& args, VARIANT* result,
                                    EXCEPINFO*, UINT* argErr) {
    switch (id) {
    case DISPID_SetAdditionalParam: {
        HRESULT hr = args.Expect(2);
        if (FAILED(hr)) {
            return hr;
        }
        com::Bstr name;
        hr = args.GetBstr(0, name, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        return SetAdditionalParam(name, *args.At(1));
    }
    case DISPID_GetAdditionalParam: {
        // One argument is expected although the method has two parameters: the output parameter
        // becomes the call's result. GetFOXml below works the same way.
        HRESULT hr = args.Expect(1);
        if (FAILED(hr)) {
            return hr;
        }
        com::Bstr name;
        hr = args.GetBstr(0, name, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        VARIANT value;
        // Needed because GetAdditionalParam leaves the variant alone for other names; the caller
        // then receives an empty variant.
        VariantInit(&value);
        hr = GetAdditionalParam(name, &value);
        if (result) {
            *result = value;
        } else {
            VariantClear(&value);
        }
        return hr;
    }
    case DISPID_GetFOXml: {
        HRESULT hr = args.Expect(1);
        if (FAILED(hr)) {
            return hr;
        }
        com::Bstr folder;
        hr = args.GetBstr(0, folder, argErr);
        if (FAILED(hr)) {
            return hr;
        }
        BSTR text = nullptr;
        hr = GetFOXml(folder, &text);
        if (SUCCEEDED(hr)) {
            // The string passes to the result, or is freed here when the caller wants none.
            if (result) {
                VariantInit(result);
                result->vt = VT_BSTR;
                result->bstrVal = text;
            } else {
                SysFreeString(text);
            }
        }
        return hr;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

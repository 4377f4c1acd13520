// oftemplate: runs a converter library that implements IRuvOfficeFileTemplate, created by
// ProgID through the registry store named by FOLIOPORT_REGISTRY, as the conversion services
// do.
//
//   oftemplate PROGID load SOURCE DEST_FOLDER [OPTIONS_XML_FILE]
//   oftemplate PROGID save DEST_FILE SOURCE_FOLDER [OPTIONS_XML_FILE]
//   oftemplate PROGID param NAME [OUT_FILE]
//
// Prints the HRESULT in hex; exits 0 only for S_OK.
#include "platform/com/Activation.h"
#include "platform/com/Dispatch.h"
#include "platform/text/Text.h"
#include "services/interfaces/RuvOfficeFileTemplate.h"
#include "services/mediacore/MediaCore.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: oftemplate PROGID load SOURCE DEST_FOLDER [OPTIONS_XML_FILE]\n"
                 "       oftemplate PROGID save DEST_FILE SOURCE_FOLDER [OPTIONS_XML_FILE]\n"
                 "       oftemplate PROGID param NAME [OUT_FILE]\n");
    return 2;
}

bool ReadText(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int Report(HRESULT hr) {
    std::printf("HRESULT 0x%08X\n", static_cast<unsigned>(hr));
    return hr == S_OK ? 0 : 1;
}

// A media-data answer: the bytes of the media core's data object.
HRESULT WriteMediaData(IUnknown* object, const char* outFile) {
    com::ComPtr<IKivMediaData> data;
    HRESULT hr = object->QueryInterface(IID_IKivMediaData, reinterpret_cast<void**>(&data));
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (FAILED(hr = data->get_Buffer(&buffer)) || FAILED(hr = data->get_DataSize(&size)))
        return hr;
    if (!outFile) {
        std::printf("media data of %ld bytes (give OUT_FILE to save it)\n",
                    static_cast<long>(size));
        return S_OK;
    }
    std::ofstream out(outFile, std::ios::binary);
    if (!out)
        return E_ACCESSDENIED;
    if (size > 0 && buffer)
        out.write(reinterpret_cast<const char*>(buffer), size);
    return out ? S_OK : E_FAIL;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    std::string verb = argv[2];
    if ((verb == "load" || verb == "save") ? (argc < 5 || argc > 6)
        : verb == "param"                  ? argc > 5
                                           : true)
        return Usage();

    CoInitialize(nullptr);
    int code;
    {
        CLSID clsid;
        HRESULT hr = com::ClassIdFromText(text::Utf8ToUtf16(argv[1]), &clsid);
        com::ComPtr<IRuvOfficeFileTemplate> converter;
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IRuvOfficeFileTemplate,
                                  reinterpret_cast<void**>(&converter));
        if (FAILED(hr)) {
            std::fprintf(stderr, "oftemplate: cannot create %s\n", argv[1]);
            code = Report(hr);
        } else if (verb == "load" || verb == "save") {
            std::string options;
            if (argc == 6 && !ReadText(argv[5], options)) {
                std::fprintf(stderr, "oftemplate: cannot read %s\n", argv[5]);
                hr = STG_E_FILENOTFOUND;
            } else {
                com::Bstr a(argv[3]), b(argv[4]), o(options);
                hr = verb == "load" ? converter->LoadFromFile(a, b, o)
                                    : converter->SaveToFile(a, b, o);
            }
            code = Report(hr);
        } else {
            com::Variant result;
            hr = com::InvokeByName(converter, u"GetAdditionalParam", DISPATCH_METHOD,
                                   {com::Variant(std::string_view(argv[3]))}, &result);
            if (SUCCEEDED(hr)) {
                if (result.vt == VT_BSTR) {
                    std::printf("%s\n", com::BstrToUtf8(result.bstrVal).c_str());
                } else if ((result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) &&
                           result.punkVal) {
                    hr = WriteMediaData(result.punkVal, argc == 5 ? argv[4] : nullptr);
                } else if (result.vt != VT_EMPTY) {
                    std::printf("%s\n", result.ToUtf8().c_str());
                }
            }
            code = Report(hr);
        }
    }
    CoUninitialize();
    return code;
}

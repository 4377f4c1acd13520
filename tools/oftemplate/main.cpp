// oftemplate: runs a converter library that implements IRuvOfficeFileTemplate, created by
// ProgID through the registry store named by FOLIOPORT_REGISTRY, as the conversion services
// do.
//
//   oftemplate PROGID load SOURCE DEST_FOLDER [OPTIONS_XML_FILE]
//   oftemplate PROGID save DEST_FILE SOURCE_FOLDER [OPTIONS_XML_FILE]
//   oftemplate PROGID param NAME [OUT_FILE]
//
// Steps joined by "--" run in order on one object, which is how an answer that belongs to
// a conversion (a session key, say) is read:
//   oftemplate PROGID save OUT.fo SOURCE_FOLDER -- param Password KEY_FILE
//
// Prints each step's HRESULT in hex; exits 0 only when every step answers S_OK.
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
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: oftemplate PROGID load SOURCE DEST_FOLDER [OPTIONS_XML_FILE]\n"
                 "       oftemplate PROGID save DEST_FILE SOURCE_FOLDER [OPTIONS_XML_FILE]\n"
                 "       oftemplate PROGID param NAME [OUT_FILE]\n"
                 "steps may be joined with \"--\" to run on one object\n");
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

using Step = std::vector<const char*>;

bool ValidStep(const Step& step) {
    if (step.empty())
        return false;
    const std::string verb = step[0];
    if (verb == "load" || verb == "save")
        return step.size() == 3 || step.size() == 4;
    if (verb == "param")
        return step.size() == 2 || step.size() == 3;
    return false;
}

HRESULT RunStep(IRuvOfficeFileTemplate* converter, const Step& step) {
    const std::string verb = step[0];
    if (verb == "load" || verb == "save") {
        std::string options;
        if (step.size() == 4 && !ReadText(step[3], options)) {
            std::fprintf(stderr, "oftemplate: cannot read %s\n", step[3]);
            return STG_E_FILENOTFOUND;
        }
        com::Bstr a(step[1]), b(step[2]), o(options);
        return verb == "load" ? converter->LoadFromFile(a, b, o) : converter->SaveToFile(a, b, o);
    }
    com::Variant result;
    HRESULT hr = com::InvokeByName(converter, u"GetAdditionalParam", DISPATCH_METHOD,
                                   {com::Variant(std::string_view(step[1]))}, &result);
    if (FAILED(hr))
        return hr;
    if (result.vt == VT_BSTR) {
        std::printf("%s\n", com::BstrToUtf8(result.bstrVal).c_str());
    } else if ((result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) && result.punkVal) {
        hr = WriteMediaData(result.punkVal, step.size() == 3 ? step[2] : nullptr);
    } else if (result.vt != VT_EMPTY) {
        std::printf("%s\n", result.ToUtf8().c_str());
    }
    return hr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    std::vector<Step> steps(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            steps.emplace_back();
        else
            steps.back().push_back(argv[i]);
    }
    for (const Step& step : steps)
        if (!ValidStep(step))
            return Usage();

    CoInitialize(nullptr);
    int code = 0;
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
        } else {
            for (const Step& step : steps) {
                code = Report(RunStep(converter, step));
                if (code != 0)
                    break;
            }
        }
    }
    CoUninitialize();
    return code;
}

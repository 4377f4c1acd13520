// The module's side of its plug-ins: the factories of the plug-in engines and the LibreOffice
// glue's functions, each loading its plug-in on first use and keeping it loaded (the engines'
// code must outlive them).
#include "platform/com/Registration.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"
#include "services/officefile/OfficeConverter.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace officefile {
namespace {

std::mutex g_mutex;
std::map<std::string, void*, std::less<>>& Loaded() {
    static std::map<std::string, void*, std::less<>> loaded;
    return loaded;
}

const char kAnchor = 0; // an address inside whatever holds this code

std::filesystem::path EngineFolder() {
    if (const char* folder = std::getenv(kEngineFolderVariable); folder && *folder)
        return folder;
    return std::filesystem::path(com::ModulePathOf(&kAnchor)).parent_path() / kEngineFolderName;
}

// The entry point `symbol` of the plug-in of `kind`, or null after saying why on the error
// stream. A failure is not kept: a plug-in put in place later is found the next time.
void* LoadPlugin(const std::string& kind, const char* symbol) {
    std::lock_guard lock(g_mutex);
    if (auto it = Loaded().find(kind); it != Loaded().end())
        return it->second;
    const std::string file = (EngineFolder() / ("officefile_" + kind + ".so")).string();
    auto refuse = [&](const std::string& why) -> void* {
        std::fprintf(stderr, "officefile: no %s engine: %s\n", kind.c_str(), why.c_str());
        return nullptr;
    };
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return refuse(why ? why : file + ": cannot be loaded");
    }
    using InfoFn = const EnginePluginInfo* (*)();
    auto info = reinterpret_cast<InfoFn>(::dlsym(handle, kEngineInfoSymbol));
    void* entry = ::dlsym(handle, symbol);
    const EnginePluginInfo* about = info ? info() : nullptr;
    if (!about || !entry || about->abi != kEnginePluginAbi || !about->kind || about->kind != kind) {
        ::dlclose(handle);
        return refuse(file + ": not a " + kind + " engine of this build");
    }
    Loaded().emplace(kind, entry);
    return entry;
}

std::unique_ptr<PageEngine> Open(const std::string& kind, const std::string& path,
                                 const std::string& password, HRESULT* hr) {
    auto open = reinterpret_cast<OpenEngineFn>(LoadPlugin(kind, kOpenEngineSymbol));
    if (!open) {
        *hr = KIV_E_ENGINE;
        return nullptr;
    }
    *hr = KIV_E_UNSUPPORTED;
    return std::unique_ptr<PageEngine>(open(path, password, hr));
}

// The LibreOffice glue; null when its plug-in cannot be loaded.
const OfficeGlue* Glue() {
    using GlueFn = const OfficeGlue* (*)();
    auto glue = reinterpret_cast<GlueFn>(LoadPlugin("office", kOfficeGlueSymbol));
    return glue ? glue() : nullptr;
}

} // namespace

std::unique_ptr<PageEngine> OpenPdf(const std::string& path, const std::string& password,
                                    HRESULT* hr) {
    return Open("pdf", path, password, hr);
}

std::unique_ptr<PageEngine> OpenDjvu(const std::string& path, HRESULT* hr) {
    return Open("djvu", path, std::string(), hr);
}

std::unique_ptr<PageEngine> OpenXps(const std::string& path, HRESULT* hr) {
    return Open("xps", path, std::string(), hr);
}

PrintPageFn LoadPrinting() {
    return reinterpret_cast<PrintPageFn>(LoadPlugin("print", kPrintPageSymbol));
}

// Without the glue an office document is answered as without LibreOffice.
std::string FindOfficeProgram() {
    const OfficeGlue* glue = Glue();
    return glue ? glue->findOfficeProgram() : std::string();
}

HRESULT ConvertToPdf(const std::string& source, LONG format, const std::string& workDir,
                     const std::atomic<bool>& stop, std::chrono::milliseconds limit,
                     std::string* pdfPath) {
    const OfficeGlue* glue = Glue();
    return glue ? glue->convertToPdf(source, format, workDir, stop, limit, pdfPath) : KIV_E_ENGINE;
}

HRESULT ConvertBookToDocx(const std::string& source, const std::string& workDir,
                          const std::atomic<bool>& stop, std::string* docxPath) {
    const OfficeGlue* glue = Glue();
    return glue ? glue->convertBookToDocx(source, workDir, stop, docxPath) : KIV_E_ENGINE;
}

bool IsWebDocument(LONG format) {
    const OfficeGlue* glue = Glue();
    return glue && glue->isWebDocument(format);
}

HRESULT WebDocumentToHtml(const std::string& source, LONG format, const std::string& workDir,
                          std::string* htmlPath) {
    const OfficeGlue* glue = Glue();
    return glue ? glue->webDocumentToHtml(source, format, workDir, htmlPath) : KIV_E_ENGINE;
}

HRESULT CheckWebDocument(const std::string& source, LONG format) {
    const OfficeGlue* glue = Glue();
    return glue ? glue->checkWebDocument(source, format) : KIV_E_ENGINE;
}

bool BookConverterAvailable() {
    const OfficeGlue* glue = Glue();
    return glue && glue->bookConverterAvailable();
}

} // namespace officefile

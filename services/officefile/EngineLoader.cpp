// The factories of the plug-in engines: each loads its plug-in on the first document of its
// format and keeps it loaded (its engines' code must outlive them).
#include "platform/com/Registration.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace officefile {
namespace {

std::mutex g_mutex;
std::map<std::string, OpenEngineFn, std::less<>>& Loaded() {
    static std::map<std::string, OpenEngineFn, std::less<>> loaded;
    return loaded;
}

const char kAnchor = 0; // an address inside whatever holds this code

std::filesystem::path EngineFolder() {
    if (const char* folder = std::getenv(kEngineFolderVariable); folder && *folder)
        return folder;
    return std::filesystem::path(com::ModulePathOf(&kAnchor)).parent_path() / kEngineFolderName;
}

// The plug-in's factory, or null after saying why on the error stream. A failure is not kept:
// a plug-in put in place later is found on the next document.
OpenEngineFn LoadEngine(const std::string& kind) {
    std::lock_guard lock(g_mutex);
    if (auto it = Loaded().find(kind); it != Loaded().end())
        return it->second;
    const std::string file = (EngineFolder() / ("officefile_" + kind + ".so")).string();
    auto refuse = [&](const std::string& why) -> OpenEngineFn {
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
    auto open = reinterpret_cast<OpenEngineFn>(::dlsym(handle, kOpenEngineSymbol));
    const EnginePluginInfo* about = info ? info() : nullptr;
    if (!about || !open || about->abi != kEnginePluginAbi || !about->kind || about->kind != kind) {
        ::dlclose(handle);
        return refuse(file + ": not a " + kind + " engine of this build");
    }
    Loaded().emplace(kind, open);
    return open;
}

std::unique_ptr<PageEngine> Open(const std::string& kind, const std::string& path,
                                 const std::string& password, HRESULT* hr) {
    OpenEngineFn open = LoadEngine(kind);
    if (!open) {
        *hr = KIV_E_ENGINE;
        return nullptr;
    }
    *hr = KIV_E_UNSUPPORTED;
    return std::unique_ptr<PageEngine>(open(path, password, hr));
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

} // namespace officefile

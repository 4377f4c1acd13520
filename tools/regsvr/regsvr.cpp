// regsvr [-u] MODULE...: registers (or with -u unregisters) each in-process server module in
// the registry store named by FOLIOPORT_REGISTRY, as an installer would.
#include "platform/com/Activation.h"
#include "platform/com/FailedCall.h"
#include "platform/com/Module.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

enum Exit { kOk = 0, kCallFailed = 1, kUsage = 2, kNotLoaded = 3, kNoEntry = 4 };

void Usage() {
    std::fprintf(stderr, "usage: regsvr [-u] MODULE...\n"
                         "  Registers each in-process server module (-u: unregisters it) in the\n"
                         "  registry store named by FOLIOPORT_REGISTRY.\n");
}

int Process(const char* arg, bool unregister) {
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    // An absolute path: the module records where it was loaded from, and a bare name would
    // make the loader search the library path instead.
    char resolved[PATH_MAX];
    struct stat st;
    if (::stat(arg, &st) != 0 || !S_ISREG(st.st_mode) || !::realpath(arg, resolved)) {
        std::fprintf(stderr, "regsvr: %s: module not found\n", arg);
        return kNotLoaded;
    }
    void* handle = ::dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "regsvr: %s: cannot load the module: %s\n", arg, why ? why : "");
        return kNotLoaded;
    }
    auto entry = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, entryName));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s: the module has no %s entry point\n", arg, entryName);
        return kNoEntry;
    }
    HRESULT hr = entry();
    if (FAILED(hr)) {
        std::fprintf(stderr, "regsvr: %s: %s failed: %s\n", arg, entryName,
                     com::HResultText(hr).c_str());
        return kCallFailed;
    }
    std::printf("regsvr: %s: %s succeeded\n", resolved, entryName);
    // The module stays loaded until exit: objects it made during registration may live on.
    return kOk;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::vector<const char*> modules;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argv[i], "-u") == 0) {
            unregister = true;
        } else if (options &&
                   (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)) {
            Usage();
            return kOk;
        } else if (options && argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "regsvr: unknown option %s\n", argv[i]);
            Usage();
            return kUsage;
        } else {
            modules.push_back(argv[i]);
        }
    }
    if (modules.empty()) {
        Usage();
        return kUsage;
    }
    CoInitialize(nullptr);
    int result = kOk;
    for (const char* m : modules) {
        int r = Process(m, unregister);
        if (r != kOk && result == kOk)
            result = r; // go on with the others; the first failure decides the exit code
    }
    CoUninitialize();
    return result;
}

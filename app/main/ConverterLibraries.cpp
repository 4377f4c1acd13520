/*
 * Copies the converter modules from the stored folder to a per-user folder at start and registers
 * the copies, then at exit removes the copies and registers the stored modules again. Both
 * directions build the same two path arrays from one table, so an index means the same library in
 * each. The scan for the other modules leaves out the table's names, so no library is registered
 * by both routes. Each registration goes through one function that loads a module and calls its
 * exported entry.
 */
#include "app/main/ConverterLibraries.h"

#include "platform/com/Activation.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct LibraryNames {
    const char* stored;
    const char* working;
};

// Our build names the stored copy as the module itself; the three others are not part of
// this system and are skipped while their stored copy is absent.
constexpr std::array<LibraryNames, kConverterLibraryCount> kLibraries{{
    {"fb2porter.so", "fb2porter.so"},
    {"htmlporter.so", "htmlporter.so"},
    {"odtporter.so", "odtporter.so"},
    {"txtporter.so", "txtporter.so"},
}};

using RegisterFn = HRESULT (*)();

bool IsConverterLibrary(const std::string& fileName) {
    for (const auto& l : kLibraries)
        if (fileName == l.stored)
            return true;
    return false;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

std::string ProgramModulesFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("FOLIOPORT_MODULES"); env && *env)
        return env;
    fs::path exe = Application->ExeName();
    std::error_code ec;
    // Resolves the ".." even when the folder does not exist: /opt/app/bin/prog gives
    // /opt/app/modules. If that fails, the unresolved path is used.
    fs::path folder = fs::weakly_canonical(exe.parent_path() / ".." / "modules", ec);
    return (ec ? exe.parent_path() / ".." / "modules" : folder).string();
}

// XDG_DATA_HOME comes first, then HOME, then the system's temporary folder. With only HOME=/home/u
// the result is /home/u/.local/share/Dravemont/Temp. A failed creation is not reported here;
// PrepareConverterLibraries finds out by testing the folder.
std::string ConverterWorkingFolder() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    fs::path folder = base / "Dravemont" / "Temp";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

// Both arrays are filled in full whatever the flag says; it picks only which folder is returned
// for the caller to test.
std::string BuildConverterLibraryPaths(TConverterLibraryPaths& stored,
                                       TConverterLibraryPaths& working, bool workingFolder) {
    const std::string storedFolder = ProgramModulesFolder();
    const std::string workFolder = ConverterWorkingFolder();
    for (int i = 0; i < kConverterLibraryCount; ++i) {
        stored[i] = (fs::path(storedFolder) / kLibraries[i].stored).string();
        working[i] = (fs::path(workFolder) / kLibraries[i].working).string();
    }
    return workingFolder ? workFolder : storedFolder;
}

long RegisterServerModule(const std::string& path) {
    // The module stays loaded: objects it made while registering may outlive the call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves all symbols at load, so a missing dependency shows up here and not in the
    // middle of a later call.
    if (!handle)
        return E_FAIL;
    auto entry = reinterpret_cast<RegisterFn>(::dlsym(handle, "DllRegisterServer"));
    if (!entry)
        return S_OK; // loads but registers nothing: kept, as a library without the export
    return entry();
}

namespace {

// COM up and the paths filled in; false when either is missing and there is nothing to do.
bool PrepareConverterLibraries(TConverterLibraryPaths& stored, TConverterLibraryPaths& working,
                               bool workingFolder) {
    if (FAILED(OleInitialize(nullptr)))
        return false;
    const std::string folder = BuildConverterLibraryPaths(stored, working, workingFolder);
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

} // namespace

void RegisterConverterLibraries() {
    TConverterLibraryPaths stored, working;
    if (!PrepareConverterLibraries(stored, working, true))
        return;
    std::error_code ec;
    for (int i = 0; i < kConverterLibraryCount; ++i) {
        if (!Exists(stored[i]))
            continue;
        // Copy through a fresh file: a loaded working copy must never be written in place.
        const std::string partial = working[i] + ".new";
        fs::remove(partial, ec);
        // The rename swaps the directory entry, so a process that has the old file mapped keeps
        // its old contents. This rename overload returns nothing, hence the comma expression that
        // tests ec. On any failure the partial file goes and the next library is tried.
        if (!fs::copy_file(stored[i], partial, fs::copy_options::overwrite_existing, ec) ||
            (fs::rename(partial, working[i], ec), ec)) {
            fs::remove(partial, ec);
            continue;
        }
        if (RegisterServerModule(working[i]) != S_OK)
            fs::remove(working[i], ec);
    }
}

void RestoreConverterLibraries() {
    TConverterLibraryPaths stored, working;
    if (!PrepareConverterLibraries(stored, working, false))
        return;
    std::error_code ec;
    for (int i = 0; i < kConverterLibraryCount; ++i) {
        if (!Exists(stored[i]))
            continue;
        // The file may still be loaded; unlinking it removes only the name, and the mapping lives
        // on. A working copy that is not there is no error.
        fs::remove(working[i], ec);
        RegisterServerModule(stored[i]);
    }
    OleUninitialize();
}

std::vector<std::string> RegisterServiceModules() {
    std::vector<std::string> failed;
    std::error_code ec;
    const fs::path folder = ProgramModulesFolder();
    std::vector<fs::path> modules;
    // With the error_code forms a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".so" && it->is_regular_file(ec) &&
            !IsConverterLibrary(p.filename().string()))
            modules.push_back(p);
    }
    // Directory order is unspecified, so sorting keeps the order of registration and of the
    // failure list the same from run to run.
    std::sort(modules.begin(), modules.end());
    for (const fs::path& p : modules)
        if (RegisterServerModule(fs::absolute(p).string()) != S_OK)
            failed.push_back(p.string());
    return failed;
}

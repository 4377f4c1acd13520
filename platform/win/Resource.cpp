/*
 * Keeps tables of embedded resources per loaded module and answers Win32-style lookups from them.
 * Modules register their entry arrays on load and drop them on unload; FindResource searches the
 * arrays of one module under the registry's lock and hands out a pointer to the matching entry as
 * the handle. LoadResource and SizeofResource read that entry directly, without the lock, so a
 * handle is good only while its module stays loaded. Module identity rests on dladdr, whose load
 * base is the registry's key.
 */
#include "platform/win/Resource.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

namespace {

// Borrows the module's own array; nothing is copied, so the table must be unregistered before the
// module is unmapped.
struct Table {
    const win::ResourceEntry* entries;
    size_t count;
};

// Never destroyed: modules unregister from their own destructors, possibly late at exit.
struct Registry {
    std::mutex mutex;
    std::map<HMODULE, std::vector<Table>> modules;
};

// Built on first use, so a module may register from a static constructor whatever the order of
// initialization.
Registry& Tables() {
    static Registry* registry = new Registry;
    return *registry;
}

// AT_ENTRY from the auxiliary vector is the program's entry point, an address inside the program
// itself, and dladdr turns it into the load base.
HMODULE ProgramModule() {
    static const HMODULE program = win::ModuleFromAddress(
        reinterpret_cast<const void*>(static_cast<uintptr_t>(getauxval(AT_ENTRY))));
    return program;
}

// A requested type or name: a number (from MAKEINTRESOURCE or "#n") or a string.
struct Id {
    bool isNumber = false;
    WORD number = 0;
    std::string_view text;
};

Id ParseId(LPCSTR p) {
    Id id;
    if (IS_INTRESOURCE(p)) {
        id.isNumber = true;
        id.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
        return id;
    }
    id.text = p;
    // "#201" becomes number 201; a lone "#", "#12a" and "#70000" (above 65535) stay text.
    if (id.text.size() > 1 && id.text.front() == '#') {
        unsigned long v = 0;
        const std::string_view digits = id.text.substr(1);
        // At most five digits, so `v` cannot exceed 99999 and the sum cannot overflow; "#000201"
        // is therefore text.
        if (digits.size() <= 5 && std::all_of(digits.begin(), digits.end(),
                                              [](char c) { return c >= '0' && c <= '9'; })) {
            for (char c : digits)
                v = v * 10 + static_cast<unsigned long>(c - '0');
            if (v <= 0xFFFF) {
                id.isNumber = true;
                id.number = static_cast<WORD>(v);
            }
        }
    }
    return id;
}

// The kinds have to agree first: a number does not match an entry that has a string, even if its
// unused id is equal.
bool Matches(const Id& id, const char* text, WORD number) {
    if (id.isNumber)
        return !text && number == id.number;
    return text && text::EqualsNoCase(id.text, text);
}

// The base of the loaded object containing `address`, with its file name.
bool Lookup(const void* address, Dl_info& info) {
    return address && dladdr(address, &info) != 0 && info.dli_fbase;
}

struct FindByName {
    std::string_view wanted;
    HMODULE found = nullptr;
};

// Callback for dl_iterate_phdr: 0 goes on to the next object, 1 stops the walk with `found` set.
int VisitObject(dl_phdr_info* info, size_t, void* data) {
    auto* find = static_cast<FindByName*>(data);
    std::string path = info->dlpi_name ? info->dlpi_name : "";
    // The loader reports the program itself with an empty name, so its path is taken from /proc.
    if (path.empty()) {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
            return 0;
        path.assign(buf, static_cast<size_t>(n));
    }
    const size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    if (path != find->wanted && base != find->wanted)
        return 0;
    // dlpi_addr is an offset, not the base, and is 0 for a program linked at a fixed address;
    // adding the first loadable segment's p_vaddr gives a mapped address that dladdr can resolve.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            find->found = win::ModuleFromAddress(
                reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
            return find->found ? 1 : 0;
        }
    }
    return 0;
}

const win::ResourceEntry* Entry(HRSRC resource) {
    return reinterpret_cast<const win::ResourceEntry*>(resource);
}

} // namespace

HMODULE GetModuleHandle(const char* moduleName) {
    if (!moduleName)
        return ProgramModule();
    FindByName find{moduleName};
    dl_iterate_phdr(VisitObject, &find);
    if (!find.found)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return find.found;
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
    const std::string path = win::ModuleFileName(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A 10-character path needs 11 bytes. With size 10, nine characters and the NUL are stored and
    // 10 is returned; with size 11 the result is also 10, so callers tell the cases apart by
    // comparing it with size.
    if (path.size() + 1 > size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module)
        module = ProgramModule();
    const Id wantedType = ParseId(type);
    const Id wantedName = ParseId(name);
    Registry& tables = Tables();
    // Held for the whole search, since a registration could reallocate the vector. The pointer
    // returned aims at the module's entry, not at the vector, so it stays good after the lock is
    // released.
    std::lock_guard lock(tables.mutex);
    const auto it = tables.modules.find(module);
    if (it == tables.modules.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    bool typeFound = false;
    for (const Table& table : it->second) {
        for (size_t i = 0; i < table.count; ++i) {
            const win::ResourceEntry& e = table.entries[i];
            if (!Matches(wantedType, e.type, e.typeId))
                continue;
            typeFound = true;
            if (Matches(wantedName, e.name, e.nameId))
                return reinterpret_cast<HRSRC>(const_cast<win::ResourceEntry*>(&e));
        }
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<unsigned char*>(Entry(resource)->begin);
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(Entry(resource)->end - Entry(resource)->begin);
}

BOOL FreeResource(HGLOBAL) {
    // FALSE is the Win32 answer for success here.
    return FALSE;
}

namespace win {

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info;
    return Lookup(address, info) ? info.dli_fbase : nullptr;
}

std::string ModuleFileName(HMODULE module) {
    if (!module)
        module = ProgramModule();
    Dl_info info;
    // An address inside a module is not enough; it has to be the base itself.
    if (!Lookup(module, info) || info.dli_fbase != module)
        return {};
    if (module == ProgramModule() || !info.dli_fname || !*info.dli_fname) {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved))
        return resolved;
    return info.dli_fname;
}

std::string_view ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC r = FindResource(module, name, type);
    if (!r)
        return {};
    return std::string_view(static_cast<const char*>(LockResource(LoadResource(module, r))),
                            SizeofResource(module, r));
}

void RegisterResources(const void* anchor, const ResourceEntry* entries, size_t count) {
    // Resolve outside our lock: dladdr takes the loader's lock, which a dlopen running
    // this very registration already holds.
    const HMODULE module = ModuleFromAddress(anchor);
    if (!module)
        return;
    Registry& tables = Tables();
    std::lock_guard lock(tables.mutex);
    tables.modules[module].push_back(Table{entries, count});
}

void UnregisterResources(const ResourceEntry* entries) {
    Registry& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (auto it = tables.modules.begin(); it != tables.modules.end(); ++it) {
        auto& list = it->second;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const Table& t) { return t.entries == entries; });
        if (found == list.end())
            continue;
        list.erase(found);
        // An empty list left behind would make FindResource report a missing type instead of a
        // module without resources. Erasing `it` does not upset the loop because the function
        // returns at once.
        if (list.empty())
            tables.modules.erase(it);
        return;
    }
}

} // namespace win

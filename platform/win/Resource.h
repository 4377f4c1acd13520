// Modules and their embedded resources.
//
// An HMODULE is the load address of a program or shared object (what dladdr calls its
// base). Files are embedded into the program or module that uses them at build time with
// folioport_embed_resources() (cmake/Resources.cmake); each module's resources register
// into that module's own table when it is loaded and leave it when it is unloaded, so a
// module looking up ThisModule() finds its own resources and never the program's.
//
// Resource types and names are either strings (compared without case, "Document",
// "CRPT") or numbers made with MAKEINTRESOURCE (201, RT_RCDATA). A string "#201" means
// the number 201. Failed calls answer null and set GetLastError().
#pragma once

#include "platform/win/LastError.h"
#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

using HINSTANCE = void*;
using HMODULE = void*;
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

inline LPSTR MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCSTR p) {
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}

// Numbered resource types. In folioport_embed_resources the keywords CURSOR, BITMAP, ICON,
// MENU, DIALOG, STRING, RCDATA, GROUP_CURSOR, GROUP_ICON, VERSION, HTML and MANIFEST
// (upper case) stand for these numbers.
inline const LPCSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCE(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCE(10);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCE(14);
inline const LPCSTR RT_VERSION = MAKEINTRESOURCE(16);
inline const LPCSTR RT_HTML = MAKEINTRESOURCE(23);
inline const LPCSTR RT_MANIFEST = MAKEINTRESOURCE(24);

// null: the program. Otherwise the loaded module whose file name (or full path) is
// `moduleName`; null with ERROR_MOD_NOT_FOUND when none is loaded.
HMODULE GetModuleHandle(const char* moduleName);
// The module's absolute path (null module: the program). Answers the length copied without
// the NUL; a buffer too small gets the path cut to fit, answers `size` and sets
// ERROR_INSUFFICIENT_BUFFER; an unknown module answers 0 (ERROR_MOD_NOT_FOUND).
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

// null module: the program. Errors: ERROR_RESOURCE_DATA_NOT_FOUND (the module has no
// resources), ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The bytes stay valid while the module is loaded; they are read-only.
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data); // nothing to free

namespace win {

// The module that contains `address`, or null.
HMODULE ModuleFromAddress(const void* address);
// The module's absolute path; empty for an unknown module.
std::string ModuleFileName(HMODULE module);
// A resource's bytes; a null data() when it is missing (GetLastError tells why).
std::string_view ResourceBytes(HMODULE module, LPCSTR name, LPCSTR type);

// One embedded resource, as the generated tables describe it. A null `type` or `name`
// means the number in `typeId` / `nameId`.
struct ResourceEntry {
    const char* type;
    WORD typeId;
    const char* name;
    WORD nameId;
    const unsigned char* begin;
    const unsigned char* end;
};
// Called by the generated tables when their module loads and unloads. `anchor` is any
// address inside the module.
void RegisterResources(const void* anchor, const ResourceEntry* entries, size_t count);
void UnregisterResources(const ResourceEntry* entries);

} // namespace win

// The module the calling code is part of. Defined per translation unit on purpose: the
// anchor lives in whichever program or module this code is compiled into.
static inline HMODULE ThisModule() {
    static const char anchor = 0;
    return win::ModuleFromAddress(&anchor);
}

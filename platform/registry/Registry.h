// The registry store: a Win32-shaped API over `.reg` text hives, one file per hive.
//
// Storage
//   Hives live in the folder $FOLIOPORT_REGISTRY (read on every call that starts from a
//   predefined key; default $XDG_CONFIG_HOME/folioport/registry, XDG default ~/.config):
//     HKEY_LOCAL_MACHINE -> HKLM.reg, HKEY_CURRENT_USER -> HKCU.reg, HKEY_USERS -> HKU.reg.
//   HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes.
//   Every write takes an flock on <hive>.lock, re-reads the hive, applies the change and
//   replaces the file atomically (temp file, fsync, rename), so concurrent processes never
//   lose each other's values; readers always see one whole version of the file.
//   A damaged hive file is reported through the report handler (stderr by default), renamed
//   aside to <hive>.reg.damaged-<UTC time> and the call answers ERROR_BADDB; the next call
//   starts from an empty hive.
//
// Names and data
//   Key and value names are UTF-8. They compare case-insensitively (ASCII letters) and keep
//   the spelling they were created with. A value name of nullptr or "" is the default value.
//   Key paths use '\' as separator; an empty piece ("a\\\\b", leading '\') is
//   ERROR_BAD_PATHNAME, one trailing '\' is ignored. Names may not contain CR or LF.
//   REG_SZ and REG_EXPAND_SZ data are UTF-8 bytes. RegSetValueEx stores the text up to the
//   first NUL within cbData (a missing terminator is fine); RegQueryValueEx returns the text
//   WITH its terminating NUL, and the size it reports counts that NUL.
//   REG_MULTI_SZ data is a list of NUL-terminated UTF-8 strings followed by one more NUL.
//   REG_DWORD is 4 bytes little-endian (native). Other types keep their bytes as given.
//   Name lengths (cchName / cchClass) are counted in bytes; on input they give the buffer
//   size including the NUL, on output the length without it.
//
// Handles and access
//   An HKEY names a key by path; when the key is deleted (by any process) calls on it answer
//   ERROR_KEY_DELETED. The access mask is checked as on Win32: setting or deleting values
//   needs KEY_SET_VALUE, reading values KEY_QUERY_VALUE, enumerating subkeys
//   KEY_ENUMERATE_SUB_KEYS, creating subkeys KEY_CREATE_SUB_KEY; denied calls answer
//   ERROR_ACCESS_DENIED. Predefined keys have full access and need no closing.
//   RegDeleteKey removes a key that has no subkeys (ERROR_ACCESS_DENIED otherwise, as on
//   Win32); RegDeleteTree removes a whole subtree. Volatile keys are kept like any other.
//   All functions are thread-safe.
#pragma once

#include "platform/win/WinTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;

#define FOLIOPORT_PREDEFINED_KEY(v) (reinterpret_cast<HKEY>(static_cast<uintptr_t>(v)))
inline const HKEY HKEY_CLASSES_ROOT = FOLIOPORT_PREDEFINED_KEY(0x80000000u);
inline const HKEY HKEY_CURRENT_USER = FOLIOPORT_PREDEFINED_KEY(0x80000001u);
inline const HKEY HKEY_LOCAL_MACHINE = FOLIOPORT_PREDEFINED_KEY(0x80000002u);
inline const HKEY HKEY_USERS = FOLIOPORT_PREDEFINED_KEY(0x80000003u);

// Access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100; // accepted and ignored
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200; // accepted and ignored
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// RegCreateKeyEx options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits, as on Win32 (bytes here).
inline constexpr DWORD REG_MAX_KEY_NAME = 255;
inline constexpr DWORD REG_MAX_VALUE_NAME = 16383;

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, HKEY* result);
LONG RegOpenKey(HKEY key, const char* subKey, HKEY* result); // KEY_ALL_ACCESS
// `cls` and `security` are ignored. `disposition` may be null.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* cls, DWORD options,
                    REGSAM samDesired, void* security, HKEY* result, DWORD* disposition);
LONG RegCreateKey(HKEY key, const char* subKey, HKEY* result); // KEY_ALL_ACCESS
LONG RegCloseKey(HKEY key);
// Writes are synchronous; there is nothing left to flush.
LONG RegFlushKey(HKEY key);

// `type`, `data` and `cbData` may each be null. With `data` null the size is returned in
// *cbData; with a buffer too small the call answers ERROR_MORE_DATA and sets *cbData to the
// size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* cbData);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD cbData);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes `subKey` (which must have no subkeys); "" deletes the key `key` names itself.
LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes `subKey` with everything below it; with `subKey` null or "" deletes the subkeys
// and values of `key` but keeps the key.
LONG RegDeleteTree(HKEY key, const char* subKey);

// Subkeys enumerate in case-insensitive name order; values in the order they were created.
// `reserved`, `cls`, `cchClass` and `lastWriteTime` may be null (no class, zero time).
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* cls,
                  DWORD* cchClass, FILETIME* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* cbData);
// Every out-parameter may be null. Lengths are in bytes without the NUL.
LONG RegQueryInfoKey(HKEY key, char* cls, DWORD* cchClass, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime);

namespace registry {

// Receives every problem the store reports (damaged hive, failed write). The default
// handler prints to stderr. Passing an empty function restores it. Returns the previous one.
using ReportHandler = std::function<void(const std::string& message)>;
ReportHandler SetReportHandler(ReportHandler handler);

// The folder the hives of predefined keys are in right now.
std::string StoreFolder();

// A small owner of an open key for code and tests that want values, not buffers.
class Key {
public:
    Key() = default;
    explicit Key(HKEY adopted) : key_(adopted) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    Key(Key&& other) noexcept : key_(other.Release()) {}
    Key& operator=(Key&& other) noexcept;
    ~Key() { Close(); }

    // Answer the Win32 code; on success this object holds the new key.
    LONG Open(HKEY parent, std::string_view subKey, REGSAM access = KEY_READ);
    LONG Create(HKEY parent, std::string_view subKey, REGSAM access = KEY_ALL_ACCESS);
    void Close();
    HKEY Release();
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

    LONG SetString(std::string_view name, std::string_view value, DWORD type = REG_SZ);
    LONG SetDword(std::string_view name, DWORD value);
    LONG SetBinary(std::string_view name, const void* data, size_t size);
    LONG SetMultiString(std::string_view name, const std::vector<std::string>& values);
    // Each answers ERROR_SUCCESS and fills `out` only when the value exists with a fitting
    // type (REG_SZ or REG_EXPAND_SZ for strings); a wrong type answers ERROR_INVALID_DATA.
    LONG GetString(std::string_view name, std::string& out) const;
    LONG GetDword(std::string_view name, DWORD& out) const;
    LONG GetBinary(std::string_view name, std::vector<BYTE>& out, DWORD* type = nullptr) const;
    LONG GetMultiString(std::string_view name, std::vector<std::string>& out) const;
    LONG DeleteValue(std::string_view name);

    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

private:
    HKEY key_ = nullptr;
};

} // namespace registry

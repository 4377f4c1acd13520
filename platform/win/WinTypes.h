// The basic Windows scalar types and result codes that every layer speaks.
// Narrow strings are UTF-8; wide characters are UTF-16 (char16_t), never wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using INT = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using HANDLE = void*;
// Pointer-sized fields stay pointer-sized.
using UINT_PTR = uintptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using SCODE = int32_t;
using LCID = uint32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using DATE = double;
using VARIANT_BOOL = int16_t;

#ifndef TRUE
// BOOL is a 32-bit integer, so a true result need not equal TRUE; test it against FALSE or zero.
#define TRUE 1
#define FALSE 0
#endif

// All 16 bits are set, unlike TRUE, which is 1; a VARIANT_BOOL holding this does not compare equal
// to TRUE.
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// 0x12345678 gives 0x5678 here and 0x1234 from HIWORD; on a 64-bit build both drop bits 32 and up.
inline constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// MAKELONG(0x5678, 0x1234) is 0x12345678. The high half is widened before the shift, because a
// WORD promotes to int and could shift into the sign bit.
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) {
    return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
}

// Win32 error codes (LONG results of the registry and file calls).
inline constexpr LONG ERROR_SUCCESS = 0;
// These are signed LONGs while GetLastError answers an unsigned DWORD; the values are small and
// positive, so they convert unchanged.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_WRITE_FAULT = 29;
inline constexpr LONG ERROR_READ_FAULT = 30;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
// GetModuleFileName sets this for a null or zero-sized buffer as well as for one too small.
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_MOD_NOT_FOUND = 126;
inline constexpr LONG ERROR_PROC_NOT_FOUND = 127;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;
// FindResource picks among these three by how far its search got: no table for the module, no such
// type, or the type without the name.
inline constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// HRESULT values.
#define FOLIOPORT_HR(v) static_cast<HRESULT>(static_cast<uint32_t>(v))
inline constexpr HRESULT S_OK = 0;
// Also a success: SUCCEEDED(S_FALSE) is true, so a comparison with S_OK is a narrower test.
inline constexpr HRESULT S_FALSE = 1;
// The failure values have the top bit set and so exceed INT32_MAX; going through uint32_t makes
// them negative as HRESULTs, which is what FAILED looks at. E_FAIL, for one, is -2147467259.
inline constexpr HRESULT E_NOTIMPL = FOLIOPORT_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = FOLIOPORT_HR(0x80004002);
inline constexpr HRESULT E_POINTER = FOLIOPORT_HR(0x80004003);
inline constexpr HRESULT E_ABORT = FOLIOPORT_HR(0x80004004);
inline constexpr HRESULT E_FAIL = FOLIOPORT_HR(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = FOLIOPORT_HR(0x8000FFFF);
// This and the next three equal HRESULT_FROM_WIN32 of 5, 6, 14 and 87, so a wrapped Win32 error
// compares equal to them.
inline constexpr HRESULT E_ACCESSDENIED = FOLIOPORT_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = FOLIOPORT_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = FOLIOPORT_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = FOLIOPORT_HR(0x80070057);
inline constexpr HRESULT CO_E_NOTINITIALIZED = FOLIOPORT_HR(0x800401F0);
inline constexpr HRESULT CO_E_DLLNOTFOUND = FOLIOPORT_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = FOLIOPORT_HR(0x800401F9);
inline constexpr HRESULT CO_E_CLASSSTRING = FOLIOPORT_HR(0x800401F3);
inline constexpr HRESULT CO_E_APPNOTFOUND = FOLIOPORT_HR(0x800401F5);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = FOLIOPORT_HR(0x80040154);
inline constexpr HRESULT REGDB_E_READREGDB = FOLIOPORT_HR(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = FOLIOPORT_HR(0x80040151);
inline constexpr HRESULT REGDB_E_IIDNOTREG = FOLIOPORT_HR(0x80040155);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = FOLIOPORT_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = FOLIOPORT_HR(0x80040111);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = FOLIOPORT_HR(0x80040200);
// Has the same value as SELFREG_E_CLASS, 0x80040201, so the two cannot be told apart by number and
// cannot both be cases of one switch.
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = FOLIOPORT_HR(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = FOLIOPORT_HR(0x80040202);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = FOLIOPORT_HR(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = FOLIOPORT_HR(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = FOLIOPORT_HR(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = FOLIOPORT_HR(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = FOLIOPORT_HR(0x80020006);
inline constexpr HRESULT DISP_E_BADVARTYPE = FOLIOPORT_HR(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = FOLIOPORT_HR(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = FOLIOPORT_HR(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = FOLIOPORT_HR(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = FOLIOPORT_HR(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = FOLIOPORT_HR(0x8002000F);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = FOLIOPORT_HR(0x8002802B);
inline constexpr HRESULT SELFREG_E_CLASS = FOLIOPORT_HR(0x80040201);
inline constexpr HRESULT RPC_E_CHANGED_MODE = FOLIOPORT_HR(0x80010106);
// Differs from HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), which is 0x80070002; likewise
// STG_E_ACCESSDENIED is not E_ACCESSDENIED.
inline constexpr HRESULT STG_E_FILENOTFOUND = FOLIOPORT_HR(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = FOLIOPORT_HR(0x80030005);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// 2 becomes 0x80070002. Zero has to pass through, or success would turn into 0x80070000, a
// failure; a negative value passes too, so a failed HRESULT is not wrapped twice.
inline constexpr HRESULT HRESULT_FROM_WIN32(LONG err) {
    return err <= 0 ? static_cast<HRESULT>(err)
                    : static_cast<HRESULT>((static_cast<uint32_t>(err) & 0xFFFF) | 0x80070000u);
}

// 100-nanosecond intervals since 1601-01-01 UTC.
struct FILETIME {
    // Rejoin as (high << 32) | low, with high widened to 64 bits first; 1970-01-01 is high
    // 0x019DB1DE, low 0xD53E8000. Two DWORDs need just 4-byte alignment, so do not read the struct
    // through a ULONGLONG pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

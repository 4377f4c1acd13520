// GUIDs: the 128-bit identifiers of classes, interfaces and type libraries, parsed from and
// printed as "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#pragma once

#include "platform/text/Text.h"
#include "platform/win/WinTypes.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
inline bool operator<(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) < 0;
}

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

namespace com {

// Parses "{8-4-4-4-12}" (braces required, hex digits of either case); nullopt otherwise.
constexpr std::optional<GUID> ParseGuid(std::string_view s) {
    if (s.size() != 38 || s.front() != '{' || s.back() != '}')
        return std::nullopt;
    constexpr int dashes[] = {9, 14, 19, 24};
    for (int d : dashes)
        if (s[d] != '-')
            return std::nullopt;
    auto hex = [&](int from, int count, bool& ok) -> uint64_t {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) {
            int h = text::HexDigit(s[from + i]);
            if (h < 0) {
                ok = false;
                return 0;
            }
            v = (v << 4) | static_cast<uint64_t>(h);
        }
        return v;
    };
    bool ok = true;
    GUID g{};
    g.Data1 = static_cast<uint32_t>(hex(1, 8, ok));
    g.Data2 = static_cast<uint16_t>(hex(10, 4, ok));
    g.Data3 = static_cast<uint16_t>(hex(15, 4, ok));
    g.Data4[0] = static_cast<uint8_t>(hex(20, 2, ok));
    g.Data4[1] = static_cast<uint8_t>(hex(22, 2, ok));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<uint8_t>(hex(25 + 2 * i, 2, ok));
    if (!ok)
        return std::nullopt;
    return g;
}

// A GUID constant from its registry spelling, checked at compile time:
//   inline constexpr CLSID CLSID_Foo = com::MakeGuid("{...}");
consteval GUID MakeGuid(std::string_view s) {
    auto g = ParseGuid(s);
    if (!g)
        throw "malformed GUID literal"; // a compile error in a constant expression
    return *g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case as the registry spells it.
std::string GuidToString(REFGUID g);
std::u16string GuidToString16(REFGUID g);

} // namespace com

// Defines a GUID constant the way Windows headers spell one.
#define FOLIOPORT_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                     \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// Wide-string forms of the system calls. A string that is not a braced GUID answers
// CO_E_CLASSSTRING (CLSIDFromString also accepts a registered ProgID, as the system does).
HRESULT IIDFromString(LPCOLESTR s, IID* iid);
HRESULT CLSIDFromString(LPCOLESTR s, CLSID* clsid);
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId); // CoTaskMemFree the result
// Writes the 39 characters (with NUL) into `buffer`; answers the count or 0 when too small.
int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cchMax);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* s); // CoTaskMemFree the result
HRESULT StringFromIID(REFIID iid, LPOLESTR* s);
HRESULT CoCreateGuid(GUID* g);

template <> struct std::hash<GUID> {
    size_t operator()(const GUID& g) const noexcept {
        uint64_t a, b;
        std::memcpy(&a, &g, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
        return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};

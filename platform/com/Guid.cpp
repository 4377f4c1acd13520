/*
 * Converts GUIDs to and from their braced text of 38 characters and makes new random ones.
 * GuidToString does the formatting; the wide functions widen its result, then copy it into the
 * caller's buffer or a CoTaskMemAlloc block. In the other direction ParseWide narrows the text and
 * leaves the check of its form to com::ParseGuid. Text without an opening brace goes from
 * CLSIDFromString to CLSIDFromProgID instead.
 */
#include "platform/com/Guid.h"

#include "platform/com/Activation.h"
#include "platform/text/Text.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace com {

std::string GuidToString(REFGUID g) {
    // The text takes 38 characters and the NUL one more, so 39 of the 40 bytes are used.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::u16string GuidToString16(REFGUID g) {
    std::string s = GuidToString(g);
    return std::u16string(s.begin(), s.end());
}

} // namespace com

namespace {

std::optional<GUID> ParseWide(LPCOLESTR s) {
    std::u16string_view w(s);
    if (w.size() != 38)
        return std::nullopt;
    std::string ascii;
    for (char16_t c : w) {
        // Refused before the cast, which keeps only the low byte: U+0141 would become 0x41, 'A',
        // and pass as a hex digit.
        if (c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c);
    }
    return com::ParseGuid(ascii);
}

// The caller owns the block and frees it with CoTaskMemFree. On failure `*out` is not written.
HRESULT TaskString(const std::u16string& s, LPOLESTR* out) {
    if (!out)
        return E_INVALIDARG;
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (!p)
        return E_OUTOFMEMORY;
    std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    *out = p;
    return S_OK;
}

} // namespace

HRESULT IIDFromString(LPCOLESTR s, IID* iid) {
    if (!iid)
        return E_INVALIDARG;
    if (!s) {
        *iid = IID_NULL;
        return S_OK;
    }
    auto g = ParseWide(s);
    if (!g)
        return E_INVALIDARG;
    *iid = *g;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR s, CLSID* clsid) {
    if (!clsid)
        return E_INVALIDARG;
    if (!s) {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    if (s[0] == u'{') {
        auto g = ParseWide(s);
        if (!g)
            return CO_E_CLASSSTRING;
        *clsid = *g;
        return S_OK;
    }
    // Not braced: the system also takes a registered ProgID here.
    return CLSIDFromProgID(s, clsid) == S_OK ? S_OK : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int cchMax) {
    std::u16string s = com::GuidToString16(g);
    // `cchMax` counts characters, not bytes, and includes the NUL: 39 is enough, 38 answers 0 with
    // nothing written.
    if (!buffer || cchMax < static_cast<int>(s.size() + 1))
        return 0;
    std::memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(OLECHAR));
    return static_cast<int>(s.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* s) {
    return TaskString(com::GuidToString16(clsid), s);
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* s) {
    return TaskString(com::GuidToString16(iid), s);
}

HRESULT CoCreateGuid(GUID* g) {
    if (!g)
        return E_INVALIDARG;
    uint8_t bytes[16];
    bool ok = false;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A short read counts as a failure too; the fallback then overwrites all 16 bytes.
        ok = ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
        ::close(fd);
    }
    if (!ok) {
        std::random_device rd;
        for (auto& b : bytes)
            b = static_cast<uint8_t>(rd());
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // Forces the top two bits to 10: 0xFF becomes 0xBF, so the fourth printed group starts with 8,
    // 9, A or B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::memcpy(&g->Data1, bytes, 4);
    std::memcpy(&g->Data2, bytes + 4, 2);
    std::memcpy(&g->Data3, bytes + 6, 2);
    std::memcpy(g->Data4, bytes + 8, 8);
    return S_OK;
}

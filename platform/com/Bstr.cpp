/*
 * Allocates, measures and frees length-prefixed UTF-16 strings on the C heap. The allocating
 * functions end in AllocBytes, which writes the prefix; the length functions read it back, and
 * SysFreeString steps back over it to find the block. Lengths therefore come from the prefix and
 * not from a search for NUL, so text may contain NULs. Pointers not made here must not be passed
 * to these functions.
 */
#include "platform/com/Bstr.h"

#include "platform/text/Text.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Layout: [uint32 byte length][text][two NUL bytes]; the BSTR points at the text.
BSTR AllocBytes(const void* src, size_t bytes) {
    // Keeps the length within the 32-bit prefix and leaves room for the 6 bytes added below. For
    // "abc" the text is 6 bytes, the block 12 and the prefix 6.
    if (bytes > std::numeric_limits<uint32_t>::max() - 16)
        return nullptr;
    auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + bytes + 2));
    if (!block)
        return nullptr;
    uint32_t len = static_cast<uint32_t>(bytes);
    std::memcpy(block, &len, sizeof len);
    char* text = block + sizeof(uint32_t);
    // Without a source the text is zeroed, ready for the caller to fill.
    if (src)
        std::memcpy(text, src, bytes);
    else
        std::memset(text, 0, bytes);
    text[bytes] = 0;
    text[bytes + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

char* BlockOf(BSTR s) {
    return reinterpret_cast<char*>(s) - sizeof(uint32_t);
}

} // namespace

BSTR SysAllocString(LPCOLESTR s) {
    if (!s)
        return nullptr;
    return SysAllocStringLen(s, static_cast<UINT>(std::char_traits<char16_t>::length(s)));
}

BSTR SysAllocStringLen(const OLECHAR* s, UINT len) {
    return AllocBytes(s, static_cast<size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR s, UINT bytes) {
    return AllocBytes(s, bytes);
}

void SysFreeString(BSTR s) {
    if (s)
        std::free(BlockOf(s));
}

UINT SysStringByteLen(BSTR s) {
    if (!s)
        return 0;
    uint32_t len;
    std::memcpy(&len, BlockOf(s), sizeof len);
    return len;
}

UINT SysStringLen(BSTR s) {
    // Rounds down for an odd byte length: 5 bytes count as 2 characters.
    return SysStringByteLen(s) / sizeof(OLECHAR);
}

INT SysReAllocStringLen(BSTR* s, const OLECHAR* src, UINT len) {
    if (!s)
        return FALSE;
    BSTR fresh = SysAllocStringLen(src, len); // src may point into *s: copy first
    // On failure the old string stays in place and still belongs to the caller.
    if (!fresh)
        return FALSE;
    SysFreeString(*s);
    *s = fresh;
    return TRUE;
}

INT SysReAllocString(BSTR* s, LPCOLESTR src) {
    // A null source gives an allocated empty string, not a null BSTR.
    if (!src)
        return SysReAllocStringLen(s, nullptr, 0);
    return SysReAllocStringLen(s, src, static_cast<UINT>(std::char_traits<char16_t>::length(src)));
}

namespace com {

BSTR AllocBstr(std::u16string_view s) {
    return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

BSTR AllocBstrUtf8(std::string_view utf8) {
    return AllocBstr(text::Utf8ToUtf16(utf8));
}

std::u16string_view BstrView(BSTR s) {
    if (!s)
        return {};
    // The view borrows the BSTR's memory and ends with it.
    return std::u16string_view(s, SysStringLen(s));
}

std::string BstrToUtf8(BSTR s) {
    return text::Utf16ToUtf8(BstrView(s));
}

HRESULT Bstr::CopyTo(BSTR* out) const {
    if (!out)
        return E_POINTER;
    *out = Copy();
    // A null source copies to null and succeeds; only a non-null source with no copy means that
    // memory ran out.
    if (s_ && !*out)
        return E_OUTOFMEMORY;
    return S_OK;
}

} // namespace com

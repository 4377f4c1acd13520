// BSTR: a UTF-16 string with a 32-bit byte-length prefix and a NUL after the text; a null
// BSTR is an empty string. Com::Bstr owns one.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <string_view>

using BSTR = OLECHAR*;

BSTR SysAllocString(LPCOLESTR s);
BSTR SysAllocStringLen(const OLECHAR* s, UINT len); // s may be null: uninitialised text
BSTR SysAllocStringByteLen(LPCSTR s, UINT bytes);   // s may be null
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
INT SysReAllocString(BSTR* s, LPCOLESTR src);
INT SysReAllocStringLen(BSTR* s, const OLECHAR* src, UINT len);

namespace com {

// Allocation from the strings this code base uses.
BSTR AllocBstr(std::u16string_view s);
BSTR AllocBstrUtf8(std::string_view utf8);
// Contents of a BSTR (null gives empty).
std::u16string_view BstrView(BSTR s);
std::string BstrToUtf8(BSTR s);

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    Bstr(LPCOLESTR s) : s_(SysAllocString(s)) {}
    Bstr(std::u16string_view s) : s_(AllocBstr(s)) {}
    explicit Bstr(std::string_view utf8) : s_(AllocBstrUtf8(utf8)) {}
    explicit Bstr(const char* utf8) : s_(AllocBstrUtf8(utf8 ? utf8 : "")) {}
    Bstr(const Bstr& o) : s_(o.s_ ? SysAllocStringLen(o.s_, SysStringLen(o.s_)) : nullptr) {}
    Bstr(Bstr&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    ~Bstr() { SysFreeString(s_); }
    Bstr& operator=(const Bstr& o) {
        if (this != &o) {
            Bstr copy(o);
            swap(copy);
        }
        return *this;
    }
    Bstr& operator=(Bstr&& o) noexcept {
        swap(o);
        return *this;
    }
    Bstr& operator=(LPCOLESTR s) {
        Bstr copy(s);
        swap(copy);
        return *this;
    }

    void swap(Bstr& o) noexcept { std::swap(s_, o.s_); }
    // Takes ownership of `s`.
    void Attach(BSTR s) {
        SysFreeString(s_);
        s_ = s;
    }
    BSTR Detach() {
        BSTR s = s_;
        s_ = nullptr;
        return s;
    }
    void Empty() { Attach(nullptr); }
    // Frees the current text and hands out the slot for an [out] BSTR* argument.
    BSTR* operator&() {
        Empty();
        return &s_;
    }
    BSTR Copy() const { return s_ ? SysAllocStringLen(s_, SysStringLen(s_)) : nullptr; }
    HRESULT CopyTo(BSTR* out) const;

    operator BSTR() const { return s_; }
    BSTR Get() const { return s_; }
    UINT Length() const { return SysStringLen(s_); }
    bool IsEmpty() const { return Length() == 0; }
    std::u16string_view View() const { return BstrView(s_); }
    std::u16string Str() const { return std::u16string(View()); }
    std::string Utf8() const { return BstrToUtf8(s_); }

    friend bool operator==(const Bstr& a, const Bstr& b) { return a.View() == b.View(); }
    friend bool operator==(const Bstr& a, std::u16string_view b) { return a.View() == b; }

private:
    BSTR s_ = nullptr;
};

} // namespace com

using CComBSTR = com::Bstr;

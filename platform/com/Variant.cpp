/*
 * Implements the lifetime and conversion rules of VARIANT: clearing, deep copying, following
 * by-reference values and changing type. A type change first takes an owned, dereferenced copy of
 * the source, then either moves that copy out or runs it through Convert, and replaces the
 * destination only once the result is complete. Numeric conversions meet in one long double, read
 * by NumberOf and range-checked by StoreNumber, while text output goes through ToText. Ownership
 * follows the type tag, so a variant must be initialised before it is cleared or used as a
 * destination.
 */
#include "platform/com/Variant.h"

#include "platform/com/Interfaces.h"
#include "platform/com/SafeArray.h"
#include "platform/text/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// By-reference variants borrow their storage, so even VT_BYREF | VT_BSTR owns nothing. An array is
// owned whatever its element type, which is why VT_ARRAY | VT_I4 gives false although a plain
// VT_I4 gives true.
bool OwnsNothing(VARTYPE vt) {
    return (vt & VT_BYREF) ||
           (!(vt & VT_ARRAY) && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH);
}

std::u16string_view Trim(std::u16string_view s) {
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole-string decimal number in the C locale (leading '+' allowed); nullopt otherwise.
std::optional<double> ParseNumber(std::u16string_view s) {
    s = Trim(s);
    // The length cap bounds the work on huge strings; longer text counts as not a number.
    if (s.empty() || s.size() > 400)
        return std::nullopt;
    std::string ascii;
    for (char16_t c : s) {
        // Rejecting non-ASCII first keeps the narrowing below exact; otherwise a wide character
        // could be cut down to something that looks like a digit.
        if (c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c);
    }
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    // from_chars accepts a leading '-' but no '+', so the plus sign is skipped by hand.
    if (*begin == '+')
        ++begin;
    if (begin == end || *begin == '+')
        return std::nullopt;
    double d = 0;
    auto [ptr, ec] = std::from_chars(begin, end, d, std::chars_format::general);
    // Tested before the range error: "1e999" is consumed whole and goes on to give infinity, while
    // "1e999x" stops early and is no number at all.
    if (ptr != end)
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    if (ec != std::errc())
        return std::nullopt;
    return d;
}

// The general format takes `digits` as significant digits and drops trailing zeros, so with 15
// digits 0.1 + 0.2 prints as "0.3" and 1e20 as "1E+20". ToText passes 7 for float and 15 for
// double to hide binary rounding noise.
std::u16string FormatDouble(double d, int digits) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, digits);
    std::u16string out;
    for (const char* p = buf; p < ptr; ++p)
        out += static_cast<char16_t>(*p == 'e' ? 'E' : *p);
    return out;
}

std::u16string FormatInt(long long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

std::u16string FormatUInt(unsigned long long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

// Up to four decimals, without trailing zeros: 12345 is "1.2345", 50000 is "5".
std::u16string FormatCurrency(long long scaled) {
    // Negating in unsigned arithmetic keeps the most negative 64-bit value defined, where a signed
    // negation would overflow.
    unsigned long long magnitude =
        scaled < 0 ? 0ull - static_cast<unsigned long long>(scaled) : scaled;
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%s%llu.%04u", scaled < 0 ? "-" : "", magnitude / 10000,
                          static_cast<unsigned>(magnitude % 10000));
    // The fraction always has four digits, so this loop stops at the point at the latest and
    // cannot eat zeros of the whole part: 100000 prints "10.0000", shrinks to "10." and then loses
    // the point.
    while (n > 0 && buf[n - 1] == '0')
        --n;
    if (n > 0 && buf[n - 1] == '.')
        --n;
    return std::u16string(buf, buf + n);
}

// Asks an automation object for its value property.
HRESULT ValueProperty(IUnknown* unk, VARIANT* out) {
    if (!unk)
        return DISP_E_TYPEMISMATCH;
    IDispatch* disp = nullptr;
    // `out` is still uninitialised on these early returns, so callers may clear it only after
    // success.
    if (FAILED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) || !disp)
        return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(out);
    HRESULT hr = disp->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                              &none, out, nullptr, nullptr);
    // The reference came from QueryInterface and is dropped on both outcomes. On success the
    // caller owns what is in `out` and must clear it.
    disp->Release();
    // Whatever Invoke reported, the caller sees a type mismatch, as if the object had no value
    // property.
    if (FAILED(hr)) {
        VariantClear(out);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// The numeric value of a plain (not by-reference) variant; long double holds every 64-bit
// integer exactly.
HRESULT NumberOf(const VARIANT& v, VARTYPE target, long double& out) {
    // `target` matters only for text, where "True" and "False" count as numbers just for VT_BOOL.
    // Types not listed, such as VT_NULL, VT_ERROR and VT_DATE, are refused.
    switch (v.vt) {
    case VT_EMPTY:
        out = 0;
        return S_OK;
    case VT_I1:
        out = v.cVal;
        return S_OK;
    case VT_UI1:
        out = v.bVal;
        return S_OK;
    case VT_I2:
        out = v.iVal;
        return S_OK;
    case VT_UI2:
        out = v.uiVal;
        return S_OK;
    case VT_I4:
        out = v.lVal;
        return S_OK;
    case VT_INT:
        out = v.intVal;
        return S_OK;
    case VT_UI4:
        out = v.ulVal;
        return S_OK;
    case VT_UINT:
        out = v.uintVal;
        return S_OK;
    case VT_I8:
        out = v.llVal;
        return S_OK;
    case VT_UI8:
        out = v.ullVal;
        return S_OK;
    case VT_R4:
        out = v.fltVal;
        return S_OK;
    case VT_R8:
        out = v.dblVal;
        return S_OK;
    case VT_CY:
        out = static_cast<long double>(v.cyVal.int64) / 10000;
        return S_OK;
    case VT_BOOL:
        // True is -1 as a number, matching the all-bits-set VARIANT_TRUE, so a true boolean
        // becomes -1 in VT_I4.
        out = v.boolVal ? -1 : 0;
        return S_OK;
    case VT_BSTR: {
        std::u16string_view s = Trim(com::BstrView(v.bstrVal));
        if (target == VT_BOOL) {
            if (text::EqualsNoCase(s, u"True")) {
                out = -1;
                return S_OK;
            }
            if (text::EqualsNoCase(s, u"False")) {
                out = 0;
                return S_OK;
            }
        }
        auto d = ParseNumber(s);
        if (!d)
            return DISP_E_TYPEMISMATCH;
        // Infinity arises from an out-of-range parse or from text such as "inf", which from_chars
        // accepts; both are reported as overflow. "nan" parses as well and is refused below.
        if (std::isinf(*d))
            return DISP_E_OVERFLOW;
        if (std::isnan(*d))
            return DISP_E_TYPEMISMATCH;
        out = *d;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

template <typename T> HRESULT ToInteger(long double n, T& out) {
    long double r = std::nearbyintl(n); // half to even, as the system rounds
    // Rounding comes before the range test, so 32767.4 fits VT_I2 as 32767 but 32767.5 rounds to
    // 32768 and overflows. The negated condition also catches NaN, for which both comparisons are
    // false; casting it would be undefined.
    if (!(r >= static_cast<long double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<long double>(std::numeric_limits<T>::max())))
        return DISP_E_OVERFLOW;
    out = static_cast<T>(r);
    return S_OK;
}

// The tag is set before the value is checked, so on failure `out` claims a type without holding a
// valid value. Convert therefore passes a temporary.
HRESULT StoreNumber(long double n, VARTYPE vt, VARIANT& out) {
    out.vt = vt;
    switch (vt) {
    case VT_I1:
        return ToInteger(n, out.cVal);
    case VT_UI1:
        return ToInteger(n, out.bVal);
    case VT_I2:
        return ToInteger(n, out.iVal);
    case VT_UI2:
        return ToInteger(n, out.uiVal);
    case VT_I4:
        return ToInteger(n, out.lVal);
    case VT_INT:
        return ToInteger(n, out.intVal);
    case VT_UI4:
        return ToInteger(n, out.ulVal);
    case VT_UINT:
        return ToInteger(n, out.uintVal);
    case VT_I8:
        return ToInteger(n, out.llVal);
    case VT_UI8:
        return ToInteger(n, out.ullVal);
    case VT_R4:
        // Checked before the cast, since a finite value beyond the float range has no defined
        // conversion. An infinite double is refused here too.
        if (std::fabs(n) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(n);
        return S_OK;
    case VT_R8:
        out.dblVal = static_cast<double>(n);
        return S_OK;
    case VT_CY:
        // Scaled first, then rounded, which keeps four decimals: 1.23456 becomes 12345.6, is
        // stored as 12346 and reads back as 1.2346.
        return ToInteger(n * 10000, out.cyVal.int64);
    case VT_BOOL:
        // No rounding takes place here, so 0.5 is true although it would become 0 as an integer.
        out.boolVal = n != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::u16string& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_I1:
        out = FormatInt(v.cVal);
        return S_OK;
    case VT_UI1:
        out = FormatInt(v.bVal);
        return S_OK;
    case VT_I2:
        out = FormatInt(v.iVal);
        return S_OK;
    case VT_UI2:
        out = FormatInt(v.uiVal);
        return S_OK;
    case VT_I4:
        out = FormatInt(v.lVal);
        return S_OK;
    case VT_INT:
        out = FormatInt(v.intVal);
        return S_OK;
    case VT_UI4:
        out = FormatUInt(v.ulVal);
        return S_OK;
    case VT_UINT:
        out = FormatUInt(v.uintVal);
        return S_OK;
    case VT_I8:
        out = FormatInt(v.llVal);
        return S_OK;
    case VT_UI8:
        out = FormatUInt(v.ullVal);
        return S_OK;
    case VT_R4:
        out = FormatDouble(v.fltVal, 7);
        return S_OK;
    case VT_R8:
        out = FormatDouble(v.dblVal, 15);
        return S_OK;
    case VT_CY:
        out = FormatCurrency(v.cyVal.int64);
        return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            out = v.boolVal ? u"True" : u"False";
        else
            out = v.boolVal ? u"-1" : u"0";
        return S_OK;
    // VariantChangeType handles text to text itself, so this case serves an object whose value
    // property is a string.
    case VT_BSTR:
        out = com::BstrView(v.bstrVal);
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Must list the same types as StoreNumber. A type added only there is never reached, and one added
// only here ends in DISP_E_BADVARTYPE.
bool IsNumericTarget(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

// Converts a dereferenced variant into a new one that owns its contents; `src` keeps its own.
// `out` stays VT_EMPTY on every failure, so callers need not clear it then. The order of the tests
// matters: objects are replaced by their value before the rules for the target type apply.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out, int depth) {
    VariantInit(&out);
    if ((src.vt | vt) & VT_ARRAY)
        return DISP_E_TYPEMISMATCH; // arrays only "convert" to their own type

    if ((src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) && vt != VT_DISPATCH && vt != VT_UNKNOWN &&
        vt != VT_EMPTY) {
        // The value property is followed one level only. If it yields another object, the nested
        // call has depth 1 and fails, so objects that return themselves cannot recurse forever.
        if ((flags & VARIANT_NOVALUEPROP) || depth > 0)
            return DISP_E_TYPEMISMATCH;
        VARIANT value;
        HRESULT hr = ValueProperty(src.punkVal, &value);
        if (FAILED(hr))
            return hr;
        hr = Convert(value, flags, vt, out, depth + 1);
        // Safe to drop now, because the nested result holds its own string or reference and shares
        // nothing with `value`.
        VariantClear(&value);
        return hr;
    }
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_NULL) {
        if (src.vt != VT_NULL && src.vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    }
    // Null converts to VT_EMPTY or VT_NULL, both handled above, and to nothing else; in particular
    // it does not become 0 or "".
    if (src.vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        std::u16string s;
        HRESULT hr = ToText(src, flags, s);
        if (FAILED(hr))
            return hr;
        out.bstrVal = com::AllocBstr(s);
        if (!out.bstrVal)
            return E_OUTOFMEMORY;
        // Tagged only after the allocation succeeded, so running out of memory leaves `out` empty.
        out.vt = VT_BSTR;
        return S_OK;
    }
    if (IsNumericTarget(vt)) {
        long double n = 0;
        HRESULT hr = NumberOf(src, vt, n);
        if (FAILED(hr))
            return hr;
        VARIANT tmp;
        VariantInit(&tmp);
        hr = StoreNumber(n, vt, tmp);
        if (FAILED(hr))
            return hr;
        out = tmp;
        return S_OK;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        void* p = nullptr;
        // A null object pointer is legal and converts to a null pointer of the other interface
        // type. Otherwise the reference added by QueryInterface passes to `out`.
        if (src.punkVal) {
            HRESULT hr =
                src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
            if (FAILED(hr))
                return hr;
        }
        out.vt = vt;
        out.punkVal = nullptr;
        // `p` must be cast back to the very interface that was requested, because a void pointer
        // carries no adjustment between interface types.
        if (vt == VT_UNKNOWN)
            out.punkVal = static_cast<IUnknown*>(p);
        else
            out.pdispVal = static_cast<IDispatch*>(p);
        return S_OK;
    }
    if (vt == VT_ERROR) {
        if (src.vt != VT_ERROR)
            return DISP_E_TYPEMISMATCH;
        out = src;
        return S_OK;
    }
    return DISP_E_BADVARTYPE;
}

} // namespace

void VariantInit(VARIANT* v) {
    if (!v)
        return;
    // Clears the whole structure, reserved words included, so every pointer member reads as null.
    // It frees nothing, so using it on a variant that owns something leaks.
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // Arrays come first because their tag is combined with an element type and would match no case
    // of the switch.
    if (!OwnsNothing(v->vt) && (v->vt & VT_ARRAY)) {
        HRESULT hr = SafeArrayDestroy(v->parray);
        // The variant keeps its tag and array when destruction fails, so the caller still holds
        // it.
        if (FAILED(hr))
            return hr;
    } else if (!OwnsNothing(v->vt)) {
        switch (v->vt) {
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        case VT_UNKNOWN:
            if (v->punkVal)
                v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal)
                v->pdispVal->Release();
            break;
        default:
            break;
        }
    }
    // Resetting the tag makes a second clear harmless. For by-reference variants this only forgets
    // the pointer.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src)
        return E_INVALIDARG;
    if (dst == src)
        return S_OK;
    // The duplicate is built completely before `dst` is touched, so a failed allocation leaves
    // `dst` as it was. A by-reference source keeps this bitwise copy and goes on pointing at the
    // same storage.
    VARIANT copy = *src;
    if ((src->vt & VT_ARRAY) && !(src->vt & VT_BYREF)) {
        HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
        if (FAILED(hr))
            return hr;
    } else if (!(src->vt & VT_BYREF)) {
        switch (src->vt) {
        case VT_BSTR:
            if (src->bstrVal) {
                // Copying by byte length keeps embedded nulls and an odd trailing byte, which a
                // null-terminated copy would lose.
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                                     SysStringByteLen(src->bstrVal));
                if (!copy.bstrVal)
                    return E_OUTOFMEMORY;
            }
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (src->punkVal)
                src->punkVal->AddRef();
            break;
        default:
            break;
        }
    }
    VariantClear(dst);
    *dst = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src) {
    if (!dst || !src)
        return E_INVALIDARG;
    if (!(src->vt & VT_BYREF))
        return VariantCopy(dst, src);
    if (!src->byref)
        return E_INVALIDARG;
    VARTYPE base = src->vt & VT_TYPEMASK;
    // `plain` only borrows the pointed-to value and must never be cleared; VariantCopy makes the
    // owned duplicate.
    VARIANT plain;
    VariantInit(&plain);
    if (src->vt & VT_ARRAY) {
        // Only the by-reference bit is dropped, so the element type survives: VT_ARRAY | VT_BYREF
        // | VT_I4 becomes VT_ARRAY | VT_I4.
        plain.vt = static_cast<VARTYPE>(src->vt & ~VT_BYREF);
        plain.parray = *src->pparray;
        return VariantCopy(dst, &plain);
    }
    switch (base) {
    case VT_VARIANT:
        // The inner variant may itself be by reference, so the recursion follows the chain down to
        // a plain value.
        return VariantCopyInd(dst, src->pvarVal);
    case VT_I1:
        plain.cVal = *src->pcVal;
        break;
    case VT_UI1:
        plain.bVal = *src->pbVal;
        break;
    case VT_I2:
        plain.iVal = *src->piVal;
        break;
    case VT_UI2:
        plain.uiVal = *src->puiVal;
        break;
    case VT_I4:
        plain.lVal = *src->plVal;
        break;
    case VT_INT:
        plain.intVal = *src->pintVal;
        break;
    case VT_UI4:
        plain.ulVal = *src->pulVal;
        break;
    case VT_UINT:
        plain.uintVal = *src->puintVal;
        break;
    case VT_I8:
    case VT_UI8:
        // Signed and unsigned 64-bit values share the same eight bytes, so one copy serves both,
        // and the tag set at the end tells them apart.
        plain.llVal = *src->pllVal;
        break;
    case VT_R4:
        plain.fltVal = *src->pfltVal;
        break;
    case VT_R8:
    case VT_DATE:
        plain.dblVal = *src->pdblVal;
        break;
    case VT_BOOL:
        plain.boolVal = *src->pboolVal;
        break;
    case VT_ERROR:
        plain.scode = *src->pscode;
        break;
    case VT_BSTR:
        plain.bstrVal = *src->pbstrVal;
        break;
    case VT_UNKNOWN:
        plain.punkVal = *src->ppunkVal;
        break;
    case VT_DISPATCH:
        plain.pdispVal = *src->ppdispVal;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    plain.vt = base;
    return VariantCopy(dst, &plain); // copies the BSTR / adds the reference
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt) {
    if (!dst || !src)
        return E_INVALIDARG;
    if (vt & VT_BYREF)
        return DISP_E_BADVARTYPE;
    VARIANT plain;
    VariantInit(&plain);
    // From here on work is done on an owned, dereferenced copy, so VT_BYREF | VT_I4 to VT_I4
    // counts as a change to the same type.
    HRESULT hr = VariantCopyInd(&plain, src);
    if (FAILED(hr))
        return hr;
    VARIANT out;
    if (plain.vt == vt) {
        // Ownership moves by bitwise copy, and `plain` is reset so that only `out` refers to the
        // contents. Arrays can succeed only this way, since Convert refuses them.
        out = plain; // already owned by us
        VariantInit(&plain);
        hr = S_OK;
    } else {
        hr = Convert(plain, flags, vt, out, 0);
        VariantClear(&plain);
    }
    if (FAILED(hr))
        return hr;
    VariantClear(dst); // also when dst == src: its contents were copied above
    *dst = out;
    return S_OK;
}

// The locale is ignored; results are the same for every LCID.
HRESULT VariantChangeTypeEx(VARIANT* dst, const VARIANT* src, LCID, USHORT flags, VARTYPE vt) {
    return VariantChangeType(dst, src, flags, vt);
}

namespace com {

// A null pointer still gives VT_DISPATCH, not VT_EMPTY. The caller keeps its own reference, and
// the destructor releases the one added here.
Variant::Variant(IDispatch* p) : Variant() {
    vt = VT_DISPATCH;
    pdispVal = p;
    if (p)
        p->AddRef();
}

std::u16string Variant::ToString16() const {
    // Text is read directly, which spares the duplicate BSTR that a conversion would allocate.
    if (vt == VT_BSTR)
        return std::u16string(BstrView(bstrVal));
    VARIANT tmp;
    VariantInit(&tmp);
    // Values without a text form, such as VT_NULL or an array, end here as "". An object is asked
    // for its value property, so this can call into foreign code.
    if (FAILED(VariantChangeType(&tmp, this, VARIANT_ALPHABOOL, VT_BSTR)))
        return {};
    // The characters must be copied out before `tmp` is cleared, because the view points into its
    // BSTR.
    std::u16string s(BstrView(tmp.bstrVal));
    VariantClear(&tmp);
    return s;
}

std::string Variant::ToUtf8() const {
    return text::Utf16ToUtf8(ToString16());
}

} // namespace com

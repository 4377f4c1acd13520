// VARIANT: the tagged value of automation calls. com::Variant owns one.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/Unknown.h"

#include <string>
#include <string_view>

struct IDispatch;
struct SAFEARRAY;

// Currency: a 64-bit integer holding the value times 10000.
union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
};

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Flags of VariantChangeType.
inline constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
inline constexpr USHORT VARIANT_ALPHABOOL = 0x02; // VT_BOOL to text as "True"/"False"

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        CY cyVal;
        SAFEARRAY* parray;
        SAFEARRAY** pparray;
        CY* pcyVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        CHAR* pcVal;
        USHORT* puiVal;
        ULONG* pulVal;
        INT* pintVal;
        UINT* puintVal;
        LONGLONG* pllVal;
        PVOID byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

inline VARTYPE& V_VT(VARIANT* v) {
    return v->vt;
}
#define V_BSTR(v) ((v)->bstrVal)
#define V_I4(v) ((v)->lVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)

void VariantInit(VARIANT* v);
// Frees what the variant owns (BSTR, interface reference) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Deep copy: a new BSTR, an added reference; `dst` is cleared first.
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// Like VariantCopy, but copies what a VT_BYREF variant points to.
HRESULT VariantCopyInd(VARIANT* dst, const VARIANT* src);
// Converts `src` into `vt` and stores it in `dst` (which may be `src`). Text is formatted
// and parsed in the C locale; numbers out of the target range give DISP_E_OVERFLOW, text that
// is not a number DISP_E_TYPEMISMATCH; `dst` is untouched on failure.
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt);
HRESULT VariantChangeTypeEx(VARIANT* dst, const VARIANT* src, LCID lcid, USHORT flags, VARTYPE vt);

namespace com {

// Owns one VARIANT; converts from the usual scalar types.
class Variant : public VARIANT {
public:
    Variant() { VariantInit(this); }
    Variant(const VARIANT& v) {
        VariantInit(this);
        VariantCopy(this, &v);
    }
    Variant(const Variant& v) : Variant(static_cast<const VARIANT&>(v)) {}
    Variant(Variant&& v) noexcept {
        *static_cast<VARIANT*>(this) = v;
        v.vt = VT_EMPTY;
    }
    Variant(int v) : Variant() { vt = VT_I4, lVal = v; }
    Variant(long long v) : Variant() { vt = VT_I8, llVal = v; }
    // `long` is 64 bits here: VT_I4 when it fits, as code written for 32-bit longs expects.
    Variant(long v) : Variant() {
        if (v >= INT32_MIN && v <= INT32_MAX)
            vt = VT_I4, lVal = static_cast<LONG>(v);
        else
            vt = VT_I8, llVal = v;
    }
    Variant(SHORT v) : Variant() { vt = VT_I2, iVal = v; }
    Variant(BYTE v) : Variant() { vt = VT_UI1, bVal = v; }
    Variant(UINT v) : Variant() { vt = VT_UI4, ulVal = v; }
    Variant(double v) : Variant() { vt = VT_R8, dblVal = v; }
    Variant(bool v) : Variant() { vt = VT_BOOL, boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; }
    Variant(LPCOLESTR s) : Variant() { vt = VT_BSTR, bstrVal = SysAllocString(s); }
    Variant(std::u16string_view s) : Variant() { vt = VT_BSTR, bstrVal = AllocBstr(s); }
    explicit Variant(std::string_view utf8) : Variant() {
        vt = VT_BSTR, bstrVal = AllocBstrUtf8(utf8);
    }
    explicit Variant(const char* utf8) : Variant(std::string_view(utf8 ? utf8 : "")) {}
    Variant(const Bstr& s) : Variant() { vt = VT_BSTR, bstrVal = s.Copy(); }
    Variant(IUnknown* p) : Variant() {
        vt = VT_UNKNOWN, punkVal = p;
        if (p)
            p->AddRef();
    }
    Variant(IDispatch* p);
    ~Variant() { VariantClear(this); }

    Variant& operator=(const VARIANT& v) {
        if (&v != this)
            VariantCopy(this, &v);
        return *this;
    }
    Variant& operator=(const Variant& v) { return *this = static_cast<const VARIANT&>(v); }
    Variant& operator=(Variant&& v) noexcept {
        if (&v != this) {
            VariantClear(this);
            *static_cast<VARIANT*>(this) = v;
            v.vt = VT_EMPTY;
        }
        return *this;
    }

    void Clear() { VariantClear(this); }
    // Takes over `v`'s contents (v becomes VT_EMPTY).
    void Attach(VARIANT* v) {
        VariantClear(this);
        *static_cast<VARIANT*>(this) = *v;
        v->vt = VT_EMPTY;
    }
    // Hands the contents to `v` (which is overwritten without being cleared).
    void Detach(VARIANT* v) {
        *v = *this;
        vt = VT_EMPTY;
    }
    HRESULT CopyTo(VARIANT* v) const { return VariantCopy(v, this); }
    HRESULT ChangeType(VARTYPE to, const VARIANT* src = nullptr) {
        return VariantChangeType(this, src ? src : this, 0, to);
    }
    // The value as text (VT_EMPTY gives ""); nullopt-like failure gives "".
    std::u16string ToString16() const;
    std::string ToUtf8() const;
};

} // namespace com

using CComVariant = com::Variant;

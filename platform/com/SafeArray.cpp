/*
 * Implements SAFEARRAY on two heap blocks: one holds a private header, the structure and its
 * bounds, the other the elements. Callers get a pointer to the structure, behind the header, so
 * the type is read and the block freed through HeaderOf. Element access goes from
 * SafeArrayPtrOfIndex, which turns indexes into an address, to CopyElement, which duplicates
 * strings, references and variants. Releasing goes by the feature flags, copying by the stored
 * type, and both are set together at creation. The lock count only holds off SafeArrayDestroy; it
 * does not guard the elements against access.
 */
#include "platform/com/SafeArray.h"

#include "platform/com/Interfaces.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// What the array stores in front of the structure: its element type.
struct Header {
    VARTYPE vt;
    // Fills the header up to 8 bytes so that the SAFEARRAY behind it, which contains a pointer,
    // stays aligned.
    uint16_t pad[3];
};

// Zero means the type cannot be an element, and SafeArrayCreate refuses it on that basis. For
// types that own nothing this is also the number of bytes CopyElement copies.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Flags only the types whose elements own something. ClearElements relies on them, so a new owning
// type needs a flag here, a branch there and a case in CopyElement.
USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

// Valid only for arrays made by SafeArrayCreate, which places the header directly before the
// structure.
Header* HeaderOf(SAFEARRAY* psa) {
    return reinterpret_cast<Header*>(psa) - 1;
}

// Bounds of dimension d (1-based, in creation order).
SAFEARRAYBOUND& Bound(SAFEARRAY* psa, UINT d) {
    // With three dimensions, d = 1 is rgsabound[2] and d = 3 is rgsabound[0].
    return psa->rgsabound[psa->cDims - d];
}

// Zero as soon as one dimension is empty. The product cannot overflow, because SafeArrayCreate
// checked it.
size_t Count(SAFEARRAY* psa) {
    size_t n = 1;
    for (UINT d = 0; d < psa->cDims; ++d)
        n *= psa->rgsabound[d].cElements;
    return n;
}

// Releases what the elements own and zeroes them.
void ClearElements(SAFEARRAY* psa) {
    size_t n = Count(psa);
    char* p = static_cast<char*>(psa->pvData);
    for (size_t i = 0; i < n; ++i, p += psa->cbElements) {
        if (psa->fFeatures & FADF_BSTR) {
            SysFreeString(*reinterpret_cast<BSTR*>(p));
        } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (auto* unk = *reinterpret_cast<IUnknown**>(p))
                unk->Release();
        } else if (psa->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(p));
        }
    }
    // All-zero bytes are the empty state of each element type: a null string, a null pointer or a
    // VT_EMPTY variant.
    std::memset(psa->pvData, 0, n * psa->cbElements);
}

// The destination must already hold a valid value, if only an empty one, because for owning types
// its old content is released.
HRESULT CopyElement(VARTYPE vt, void* dst, const void* src) {
    switch (vt) {
    case VT_BSTR: {
        BSTR s = *static_cast<const BSTR*>(src);
        // Copies by byte length, so embedded zeros and odd lengths survive.
        BSTR copy =
            s ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), SysStringByteLen(s)) : nullptr;
        if (s && !copy)
            return E_OUTOFMEMORY;
        // The old string goes only after the copy exists: a failed allocation leaves the
        // destination as it was, and copying an element onto itself works.
        SysFreeString(*static_cast<BSTR*>(dst));
        *static_cast<BSTR*>(dst) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* p = *static_cast<IUnknown* const*>(src);
        // AddRef comes before Release because both slots may hold the same object; the other order
        // could destroy it on its last reference.
        if (p)
            p->AddRef();
        if (auto* old = *static_cast<IUnknown**>(dst))
            old->Release();
        *static_cast<IUnknown**>(dst) = p;
        return S_OK;
    }
    case VT_VARIANT:
        return VariantCopy(static_cast<VARIANT*>(dst), static_cast<const VARIANT*>(src));
    default:
        std::memcpy(dst, src, ElementSize(vt));
        return S_OK;
    }
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
    ULONG size = ElementSize(vt);
    if (!size || cDims == 0 || cDims > 64 || !bounds)
        return nullptr;
    size_t count = 1;
    // Dividing the limit instead of multiplying keeps the test itself from overflowing. Bounds of
    // 3 and 5 with 4-byte elements give a count of 3, then 15, or 60 bytes. An empty dimension
    // skips the division and makes the count zero.
    for (UINT d = 0; d < cDims; ++d) {
        ULONG n = bounds[d].cElements;
        if (n && count > std::numeric_limits<size_t>::max() / 2 / size / n)
            return nullptr;
        count *= n;
    }
    // SAFEARRAY already contains one bound, so three dimensions add two more.
    size_t header = sizeof(Header) + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<char*>(std::calloc(1, header));
    if (!block)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + sizeof(Header));
    HeaderOf(psa)->vt = vt;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesOf(vt) | FADF_HAVEVARTYPE;
    psa->cbElements = size;
    // Stores the bounds in reverse, through the same mapping that later reads them.
    for (UINT d = 1; d <= cDims; ++d)
        Bound(psa, d) = bounds[d - 1];
    // An empty array still gets room for one element, since calloc of zero bytes may return null
    // and look like a failure. The zeroed memory makes each element start empty.
    psa->pvData = std::calloc(count ? count : 1, size);
    if (!psa->pvData) {
        std::free(block);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    // The structure lists the count before the lower bound, the opposite of the parameter order.
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    // Elements are released while pvData and the flags still exist; then the data goes, then the
    // block from its header on.
    ClearElements(psa);
    std::free(psa->pvData);
    std::free(HeaderOf(psa));
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa ? psa->cDims : 0;
}
UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
    if (!psa || !vt)
        return E_INVALIDARG;
    *vt = HeaderOf(psa)->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lbound) {
    if (!psa || !lbound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *lbound = Bound(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* ubound) {
    if (!psa || !ubound)
        return E_INVALIDARG;
    if (nDim < 1 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // The sum is done in 64 bits because it mixes signed and unsigned 32-bit values. Lower bound 1
    // with 3 elements gives 3; an empty dimension gives one less than its lower bound.
    const SAFEARRAYBOUND& b = Bound(psa, nDim);
    *ubound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    // Refusing here keeps the unsigned count from wrapping round, which would leave the array
    // locked.
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// Takes a lock with the pointer, so each successful call needs a SafeArrayUnaccessData before the
// array can be destroyed.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
    if (!psa || !data)
        return E_INVALIDARG;
    ++psa->cLocks;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element) {
    if (!psa || !indices || !element)
        return E_INVALIDARG;
    // The stride is the number of elements one step in the current dimension skips. For sizes 3
    // and 4 with zero lower bounds, indexes {2, 1} give 2 * 1 + 1 * 3 = 5, which is byte 20 for
    // 4-byte elements.
    size_t offset = 0, stride = 1;
    for (UINT d = 1; d <= psa->cDims; ++d) {
        const SAFEARRAYBOUND& b = Bound(psa, d);
        // Widened first, so an index far from the lower bound cannot overflow. An empty dimension
        // rejects every index.
        int64_t i = static_cast<int64_t>(indices[d - 1]) - b.lLbound;
        if (i < 0 || i >= static_cast<int64_t>(b.cElements))
            return DISP_E_BADINDEX;
        offset += static_cast<size_t>(i) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value) {
    if (!value)
        return E_INVALIDARG;
    void* element = nullptr;
    // A bad index returns before the caller's memory is touched.
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr))
        return hr;
    VARTYPE vt = HeaderOf(psa)->vt;
    // The destination is uninitialised memory of the caller: start it empty.
    if (vt == VT_VARIANT)
        VariantInit(static_cast<VARIANT*>(value));
    else if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)
        *static_cast<void**>(value) = nullptr;
    return CopyElement(vt, value, element);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) {
    if (!value)
        return E_INVALIDARG;
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr))
        return hr;
    VARTYPE vt = HeaderOf(psa)->vt;
    // A BSTR or an interface is given as the pointer itself, other types by address.
    if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH)
        return CopyElement(vt, element, &value);
    return CopyElement(vt, element, value);
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!psa)
        return S_OK;
    // Back in creation order, because SafeArrayCreate reverses the bounds again.
    std::vector<SAFEARRAYBOUND> bounds(psa->cDims);
    for (UINT d = 1; d <= psa->cDims; ++d)
        bounds[d - 1] = Bound(psa, d);
    VARTYPE vt = HeaderOf(psa)->vt;
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds.data());
    if (!copy)
        return E_OUTOFMEMORY;
    size_t n = Count(psa);
    const char* src = static_cast<const char*>(psa->pvData);
    char* dst = static_cast<char*>(copy->pvData);
    // Both arrays have the same bounds and so the same layout; a linear walk needs no index
    // vectors.
    for (size_t i = 0; i < n; ++i) {
        HRESULT hr = CopyElement(vt, dst + i * psa->cbElements, src + i * psa->cbElements);
        if (FAILED(hr)) {
            // Works on a half-filled copy: elements not reached are still zero, and a new array
            // has no locks.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

// SAFEARRAY: a self-describing array of automation values with per-dimension bounds.
//
// Dimensions are numbered from 1 as SafeArrayCreate received them; the first dimension
// varies fastest in memory (pixel bytes, then x, then y for an image array). Index vectors
// of Get/PutElement list the indexes in that same order. As on the system, the structure
// keeps rgsabound in reverse order (rgsabound[0] is the last dimension). Elements of type
// VT_BSTR, VT_VARIANT, VT_UNKNOWN and VT_DISPATCH are owned by the array.
#pragma once

#include "platform/com/Variant.h"

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1]; // cDims entries
};
using LPSAFEARRAY = SAFEARRAY*;

inline constexpr USHORT FADF_BSTR = 0x100;
inline constexpr USHORT FADF_UNKNOWN = 0x200;
inline constexpr USHORT FADF_DISPATCH = 0x400;
inline constexpr USHORT FADF_VARIANT = 0x800;
inline constexpr USHORT FADF_HAVEVARTYPE = 0x80;

inline constexpr HRESULT DISP_E_ARRAYISLOCKED = FOLIOPORT_HR(0x8002000D);

// Null for an element type it cannot hold, no dimensions or a size that does not fit.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
// DISP_E_ARRAYISLOCKED while data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt);
// nDim counts from 1; DISP_E_BADINDEX outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* lbound);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* ubound);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element);
// Copies the element out (a new BSTR, an added reference, a variant copy) / in (the same,
// replacing what was there). DISP_E_BADINDEX outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value);
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);

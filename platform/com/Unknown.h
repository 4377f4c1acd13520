// IUnknown, the root of every COM interface. Interfaces are abstract structs whose static
// member `Iid` names their interface identifier, so ComPtr and the QueryInterface tables
// find it from the type.
#pragma once

#include "platform/com/Guid.h"
#include "platform/win/WinTypes.h"

#include <type_traits>

// Calls are plain C++ virtual calls here; the macro keeps declarations in the familiar shape.
#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE

inline constexpr IID IID_IUnknown = com::MakeGuid("{00000000-0000-0000-C000-000000000046}");

struct IUnknown {
    static constexpr IID Iid = IID_IUnknown;
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default; // lifetime goes through Release
};
using LPUNKNOWN = IUnknown*;

// The interface identifier of an interface type, like the compiler extension it stands in for.
template <typename I> constexpr const IID& IidOf() {
    return I::Iid;
}

// The usual out-parameter pair for QueryInterface-shaped calls.
#define IID_PPV_ARGS(pp)                                                                           \
    IidOf<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(),                      \
        reinterpret_cast<void**>(pp)

namespace com {

// QueryInterface of a hand-counted object that has one interface, I, besides IUnknown.
template <typename I> HRESULT QueryOne(I* self, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IidOf<I>())
        return E_NOINTERFACE;
    *ppv = self;
    self->AddRef();
    return S_OK;
}

} // namespace com

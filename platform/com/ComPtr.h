// ComPtr<T>: holds one counted reference to a COM interface.
#pragma once

#include "platform/com/Unknown.h"

#include <cstddef>
#include <utility>

namespace com {

// A non-null p_ stands for exactly one reference, which Reset gives back. Construction and
// assignment from a raw pointer add a reference; Attach and Detach move one without touching the
// count.
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(T* p) : p_(p) { AddRefIf(); }
    ComPtr(const ComPtr& o) : p_(o.p_) { AddRefIf(); }
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <typename U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& o) : p_(o.Get()) { AddRefIf(); }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) {
        // The new reference is taken before the old one is released, when the temporary dies.
        // Self-assignment therefore cannot drop the count to zero on the way.
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) {
        ComPtr(p).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }
    void Reset() {
        // The member is cleared before Release, because the object's destructor may reach this
        // same pointer again and must find it empty.
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Takes over a reference the caller already holds.
    void Attach(T* p) {
        Reset();
        p_ = p;
    }
    // The caller becomes responsible for the Release.
    T* Detach() { return std::exchange(p_, nullptr); }
    // Releases the current pointer and hands out the slot for an [out] argument.
    T** operator&() {
        // Without this, a callee writing through the slot would overwrite a held reference and
        // leak it. It also means that taking the address of a ComPtr empties it; use
        // std::addressof to get the address of the ComPtr itself.
        Reset();
        return &p_;
    }
    // `&*this` calls the operator above, so the current reference is released here too.
    T** ReleaseAndGetAddressOf() { return &*this; }
    void** ReleaseAndGetVoidAddress() { return reinterpret_cast<void**>(&*this); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    // Lends the pointer without adding a reference, so the result must not outlive the last
    // holder.
    operator T*() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Hands out a new reference.
    HRESULT CopyTo(T** out) const {
        if (!out)
            return E_POINTER;
        *out = p_;
        // An empty pointer hands out null and still succeeds.
        AddRefIf();
        return S_OK;
    }
    template <typename U> HRESULT As(ComPtr<U>& out) const {
        out.Reset();
        if (!p_)
            return E_POINTER;
        // QueryInterface adds the reference that `out` then owns.
        return p_->QueryInterface(IidOf<U>(), reinterpret_cast<void**>(&out));
    }
    template <typename U> ComPtr<U> As() const {
        ComPtr<U> out;
        // The result code is dropped, so an unsupported interface shows only as an empty pointer.
        As(out);
        return out;
    }
    HRESULT QueryInterface(REFIID iid, void** ppv) const {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        return p_ ? p_->QueryInterface(iid, ppv) : E_POINTER;
    }
    // Whether both point at the same object (compared through IUnknown).
    bool IsEqualObject(IUnknown* other) const;

private:
    void AddRefIf() const {
        if (p_)
            p_->AddRef();
    }
    T* p_ = nullptr;
};

template <typename T> bool ComPtr<T>::IsEqualObject(IUnknown* other) const {
    if (!p_ && !other)
        return true;
    if (!p_ || !other)
        return false;
    // One object may expose different addresses for different interfaces, so comparing raw
    // pointers is not enough. COM requires a query for IUnknown to give the same pointer each time
    // for one object.
    ComPtr<IUnknown> a, b;
    p_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
    return a.Get() == b.Get();
}

// A new reference on `p` for an [out] interface argument.
template <typename T> T* AddRefed(T* p) {
    // Null passes through, so an empty result can be handed out the same way.
    if (p)
        p->AddRef();
    return p;
}

} // namespace com

template <typename T> using CComPtr = com::ComPtr<T>;

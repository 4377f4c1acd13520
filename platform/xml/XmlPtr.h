// Intrusive reference-counted handle, shaped like the smart pointers that wrap COM
// interfaces: it converts to the raw pointer, converts between related classes by a checked
// cast (a null handle when the object is not of that class), and raises E_POINTER when a
// null handle is dereferenced.
#pragma once

#include "platform/xml/XmlError.h"

#include <atomic>
#include <cstddef>
#include <utility>

namespace xml {

// Base of every reference-counted object of the layer.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    ULONG AddRef() noexcept { return ++refs_; }
    ULONG Release() noexcept {
        ULONG left = --refs_;
        if (left == 0)
            LastRelease();
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    // Deletes the object; the DOM node proxies override it to free detached libxml2 trees.
    virtual void LastRelease() noexcept { delete this; }

private:
    std::atomic<ULONG> refs_{0};
};

template <typename T> class Ptr {
public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    // Adds a reference, as assigning a raw interface to a smart pointer does.
    Ptr(T* p) noexcept : p_(p) {
        if (p_)
            p_->AddRef();
    }
    Ptr(const Ptr& o) noexcept : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Up-casts and checked down-casts (the QueryInterface of the wrapped objects).
    template <typename U> Ptr(const Ptr<U>& o) noexcept : Ptr(dynamic_cast<T*>(o.get())) {}
    ~Ptr() { reset(); }

    Ptr& operator=(const Ptr& o) noexcept {
        Ptr(o).swap(*this);
        return *this;
    }
    Ptr& operator=(Ptr&& o) noexcept {
        Ptr(std::move(o)).swap(*this);
        return *this;
    }
    Ptr& operator=(T* p) noexcept {
        Ptr(p).swap(*this);
        return *this;
    }
    Ptr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    void reset() noexcept {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    void Release() noexcept { reset(); }
    void swap(Ptr& o) noexcept { std::swap(p_, o.p_); }
    T* get() const noexcept { return p_; }
    // Hands the reference over to the caller.
    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    // Takes over a reference without adding one.
    void Attach(T* p) noexcept {
        reset();
        p_ = p;
    }

    operator T*() const noexcept { return p_; }
    T* operator->() const {
        if (!p_)
            ThrowXmlError(E_POINTER, "null XML object dereferenced");
        return p_;
    }
    T& operator*() const { return *operator->(); }

    // Lists iterate through their handle, so `for (auto& n : node->childNodes())` keeps the
    // list alive for the loop (iterating `*node->childNodes()` would not).
    template <typename U = T> auto begin() const -> decltype(std::declval<U&>().begin()) {
        return operator->()->begin();
    }
    template <typename U = T> auto end() const -> decltype(std::declval<U&>().end()) {
        return operator->()->end();
    }

private:
    T* p_ = nullptr;
};

} // namespace xml

// Helpers for implementing COM objects: reference counting, QueryInterface tables and
// aggregation.
//
//   class CFoo : public com::ObjectRoot, public IFoo, public IConnectionPointContainer {
//   public:
//       BEGIN_COM_MAP(CFoo)
//           COM_INTERFACE_ENTRY(IFoo)
//           COM_INTERFACE_ENTRY2(IDispatch, IFoo)  // IDispatch reached through IFoo
//           COM_INTERFACE_ENTRY(IConnectionPointContainer)
//       END_COM_MAP()
//       HRESULT FinalConstruct();   // optional: a failure fails the creation
//       void FinalRelease();        // optional: before the object is destroyed
//       ...
//   };
//
// The most-derived class is com::Object<CFoo>, which implements IUnknown: by itself, or,
// when aggregated, delegating to the outer unknown while the outer holds the inner
// (non-delegating) unknown. Create objects with com::Object<CFoo>::CreateInstance (what class
// factories call) or com::MakeObject<CFoo>(args...). Reference counts are atomic.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <new>
#include <utility>

namespace com {

class ServerModule;

// One row of a QueryInterface table: the interface id and how to reach that interface
// from the object.
struct InterfaceEntry {
    const IID* iid;
    void* (*cast)(void* object);
};

template <typename T, typename I> void* CastTo(void* object) {
    return static_cast<I*>(static_cast<T*>(object));
}
// Reaches I through an intermediate base B (for interfaces inherited along several paths).
template <typename T, typename B, typename I> void* CastThrough(void* object) {
    return static_cast<I*>(static_cast<B*>(static_cast<T*>(object)));
}

// State shared by every implemented object; see com::Object.
class ObjectRoot {
public:
    ObjectRoot() = default;
    ObjectRoot(const ObjectRoot&) = delete;
    ObjectRoot& operator=(const ObjectRoot&) = delete;

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    static constexpr bool kAggregatable = true;

    // The module that created the object (null for objects made with MakeObject).
    ServerModule* Module() const { return module_; }
    // The outer unknown when aggregated, else null.
    IUnknown* OuterUnknown() const { return outer_; }

protected:
    template <typename> friend class Object;
    std::atomic<ULONG> refs_{0};
    IUnknown* outer_ = nullptr; // not counted: the outer owns us
    ServerModule* module_ = nullptr;
};

// Walks a table ending with {nullptr, nullptr}.
HRESULT QueryFromTable(void* object, const InterfaceEntry* table, REFIID iid, void** ppv);

// Module lock helpers (defined in Module.cpp; a null module is fine).
void LockModule(ServerModule* module);
void UnlockModule(ServerModule* module);

template <typename T> class Object final : public T {
public:
    template <typename... Args>
    explicit Object(ServerModule* module, IUnknown* outer, Args&&... args)
        : T(std::forward<Args>(args)...), inner_(this) {
        this->module_ = module;
        this->outer_ = outer;
        LockModule(module);
    }
    ~Object() { UnlockModule(this->module_); }

    // The class-factory entry point: creates the object, runs FinalConstruct and answers
    // `iid`. With an outer unknown, `iid` must be IID_IUnknown and the inner unknown is
    // returned.
    template <typename... Args>
    static HRESULT CreateInstance(ServerModule* module, IUnknown* outer, REFIID iid, void** ppv,
                                  Args&&... args) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer && (!T::kAggregatable || iid != IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        HRESULT hr = S_OK;
        Object* obj = Construct(module, outer, hr, std::forward<Args>(args)...);
        if (!obj)
            return hr;
        hr = obj->inner_.QueryInterface(iid, ppv);
        obj->inner_.Release(); // destroys the object when the query failed
        return hr;
    }

    // A standalone object (not aggregated, not counted by a module); null on failure.
    template <typename... Args> static ComPtr<T> Make(Args&&... args) {
        HRESULT hr = S_OK;
        Object* obj = Construct(nullptr, nullptr, hr, std::forward<Args>(args)...);
        ComPtr<T> out;
        if (obj)
            out.Attach(static_cast<T*>(obj)); // takes the construction reference
        return out;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        return this->outer_ ? this->outer_->QueryInterface(iid, ppv)
                            : inner_.QueryInterface(iid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return this->outer_ ? this->outer_->AddRef() : inner_.AddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override {
        return this->outer_ ? this->outer_->Release() : inner_.Release();
    }

private:
    // The object with one reference and FinalConstruct done, or null with `hr` set.
    template <typename... Args>
    static Object* Construct(ServerModule* module, IUnknown* outer, HRESULT& hr, Args&&... args) {
        Object* obj = nullptr;
        try {
            obj = new Object(module, outer, std::forward<Args>(args)...);
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
            return nullptr;
        } catch (...) { // no exception crosses a COM boundary
            hr = E_FAIL;
            return nullptr;
        }
        obj->refs_ = 1; // keeps the object alive through FinalConstruct
        try {
            hr = obj->T::FinalConstruct();
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
            hr = E_FAIL;
        }
        if (FAILED(hr)) {
            obj->inner_.Release();
            return nullptr;
        }
        return obj;
    }

    // The non-delegating unknown: owns the object's count.
    struct Inner final : IUnknown {
        explicit Inner(Object* o) : owner(o) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
            if (!ppv)
                return E_POINTER;
            *ppv = nullptr;
            if (iid == IID_IUnknown) {
                // Aggregated: the inner unknown itself. Alone: the first table entry, the
                // object's one identity.
                *ppv = owner->outer_ ? static_cast<IUnknown*>(this)
                                     : static_cast<IUnknown*>(
                                           T::ComInterfaceMap()[0].cast(static_cast<T*>(owner)));
                AddRef();
                return S_OK;
            }
            HRESULT hr = QueryFromTable(static_cast<T*>(owner), T::ComInterfaceMap(), iid, ppv);
            if (SUCCEEDED(hr))
                static_cast<IUnknown*>(*ppv)->AddRef();
            return hr;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++owner->refs_; }
        ULONG STDMETHODCALLTYPE Release() override {
            ULONG left = --owner->refs_;
            if (left == 0) {
                owner->refs_ = 0x40000000; // stray AddRef/Release pairs in FinalRelease
                owner->T::FinalRelease();
                delete owner;
            }
            return left;
        }
        Object* owner;
    };
    Inner inner_;
};

// Creates a standalone (not aggregated, not module-counted) object; null on failure.
template <typename T, typename... Args> ComPtr<T> MakeObject(Args&&... args) {
    return Object<T>::Make(std::forward<Args>(args)...);
}

} // namespace com

// The object's interfaces; the first entry is its identity (what IID_IUnknown answers).
// Also makes QueryInterface, AddRef and Release unambiguous names on the class.
#define BEGIN_COM_MAP(Class)                                                                       \
public:                                                                                            \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override = 0;                         \
    ULONG STDMETHODCALLTYPE AddRef() override = 0;                                                 \
    ULONG STDMETHODCALLTYPE Release() override = 0;                                                \
    using ComMapClass = Class;                                                                     \
    /* The object's identity: the outer unknown when aggregated, else its own. */                  \
    IUnknown* ControllingUnknown() {                                                               \
        return outer_ ? outer_ : static_cast<IUnknown*>(ComInterfaceMap()[0].cast(this));          \
    }                                                                                              \
    static const ::com::InterfaceEntry* ComInterfaceMap() {                                        \
        static const ::com::InterfaceEntry entries[] = {
#define COM_INTERFACE_ENTRY(I) {&I::Iid, &::com::CastTo<ComMapClass, I>},
// Interface I reached through the base B that T derives from (IDispatch through IFoo).
#define COM_INTERFACE_ENTRY2(I, B) {&I::Iid, &::com::CastThrough<ComMapClass, B, I>},
// An interface id answered by the implementation of I (an interface that shares I's layout).
#define COM_INTERFACE_ENTRY_IID(iid, I) {&(iid), &::com::CastTo<ComMapClass, I>},
#define END_COM_MAP()                                                                              \
    { nullptr, nullptr }                                                                           \
    }                                                                                              \
    ;                                                                                              \
    return entries;                                                                                \
    }

#define DECLARE_NOT_AGGREGATABLE() static constexpr bool kAggregatable = false;

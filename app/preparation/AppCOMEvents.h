// Sinks of the outside services' events: a minimal IDispatch whose Invoke hands each event
// of the service's dispinterface to one bound handler. An event without a bound handler is
// accepted and ignored.
//
// Use on one thread: create (the owner holds the first reference), bind the handlers,
// Connect(source); at the end ClearHandlers, Disconnect, Release.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"
#include "platform/vcl/Classes.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/interfaces/OfficeFile.h"

#include <atomic>
#include <functional>

// The services' event dispinterfaces, as a type-library import declares them.
struct _IKivOfficeUniversalConverterEvents : IDispatch {
    static constexpr IID Iid = DIID__IKivOfficeUniversalConverterEvents;
};
struct _IKivOfficeFileEvents : IDispatch {
    static constexpr IID Iid = DIID__IKivOfficeFileEvents;
};

template <typename TEvents, typename TSource> class IEventsBase : public TEvents {
public:
    IEventsBase() = default;
    IEventsBase(const IEventsBase&) = delete;
    IEventsBase& operator=(const IEventsBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (iid == IidOf<TEvents>() || iid == IID_IDispatch || iid == IID_IUnknown) {
            *ppv = static_cast<TEvents*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }

    // Connects this sink to the source's point for TEvents; true when Advise answered S_OK.
    virtual bool Advise(IUnknown* source) {
        com::ComPtr<IConnectionPoint> point = FindPoint(source);
        if (!point)
            return false;
        DWORD cookie = 0;
        if (point->Advise(static_cast<TEvents*>(this), &cookie) != S_OK)
            return false;
        cookie_ = cookie;
        return true;
    }
    virtual void Unadvise(IUnknown* source) {
        if (com::ComPtr<IConnectionPoint> point = FindPoint(source))
            point->Unadvise(cookie_);
    }

    virtual ~IEventsBase() = default;

    DWORD Cookie() const { return cookie_; }

protected:
    // Connect and Disconnect of the derived sinks: they keep the source while connected.
    bool ConnectSource(TSource* source) {
        if (!source || source_)
            return false;
        if (!Advise(source))
            return false;
        source_ = source;
        return true;
    }
    void DisconnectSource() {
        if (!source_)
            return;
        Unadvise(source_);
        source_ = nullptr;
    }
    bool Connected() const { return source_ != nullptr; }

private:
    static com::ComPtr<IConnectionPoint> FindPoint(IUnknown* source) {
        if (!source)
            return nullptr;
        com::ComPtr<IConnectionPointContainer> container;
        if (source->QueryInterface(IID_PPV_ARGS(&container)) != S_OK || !container)
            return nullptr;
        com::ComPtr<IConnectionPoint> point;
        if (container->FindConnectionPoint(IidOf<TEvents>(), &point) != S_OK)
            return nullptr;
        return point;
    }

    // The event source may add and drop references from its own threads.
    std::atomic<ULONG> refs_{0};
    DWORD cookie_ = 0;
    com::ComPtr<TSource> source_;
};

namespace AppCOMEvents {

// Argument slot `n` of an event (the n-th entry of rgvarg, which holds the declared arguments
// last first) as a 32-bit word, taken as it stands; 0 when the event carried fewer arguments.
LONG ArgSlot(const DISPPARAMS* params, UINT n);

// The batch conversion service's events, delivered on the thread that connected the sink.
class CDocConverterEvents final
    : public IEventsBase<_IKivOfficeUniversalConverterEvents, IKivOfficeUniversalConverter> {
public:
    using TValueEvent = std::function<void(TObject* Sender, int value)>;
    using TPairEvent = std::function<void(TObject* Sender, int first, int second)>;
    using TEvent = std::function<void(TObject* Sender)>;

    explicit CDocConverterEvents(TObject* owner) : owner_(owner) {}

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* argErr) override;

    // True when the sink was not connected and the source accepted it.
    bool Connect(IKivOfficeUniversalConverter* source) { return ConnectSource(source); }
    void Disconnect() { DisconnectSource(); }
    bool IsConnected() const { return Connected(); }
    void ClearHandlers();

    TObject* Owner() const { return owner_; }

    TValueEvent OnProcess;                 // (overall progress 0..1000000)
    TPairEvent OnErrorWide;                // raw words of slots 0 and 1 (the program binds none)
    TPairEvent OnError;                    // (error code, document id)
    TValueEvent OnDestinationFileStart;    // (document id)
    TValueEvent OnDestinationFileComplete; // (document id)
    TPairEvent OnProcessFile;              // (document id, progress 0..1000000)
    TEvent OnComplete;

private:
    TObject* owner_;
};

// One office-file object's events, delivered on the thread that connected the sink.
class CDocFileEvents final : public IEventsBase<_IKivOfficeFileEvents, IKivOfficeFile> {
public:
    using TValueEvent = std::function<void(int Sender, int value)>;
    using TProgressEvent = std::function<void(int Sender, int id, int progress, short* cancel)>;
    using TEvent = std::function<void(int Sender)>;

    explicit CDocFileEvents(int owner) : owner_(owner) {}

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                     UINT* argErr) override;

    bool Connect(IKivOfficeFile* source) { return ConnectSource(source); }
    void Disconnect() { DisconnectSource(); }
    bool IsConnected() const { return Connected(); }
    void ClearHandlers();

    int Owner() const { return owner_; }

    TValueEvent OnError;                // (error code)
    TProgressEvent OnProgressParseFile; // (id, progress 0..1000000, cancel flag)
    TValueEvent OnProgressParsePage;    // (value of the event)
    TEvent OnCompleteParseFile;
    TEvent OnCompleteParsePage;

private:
    int owner_;
};

} // namespace AppCOMEvents

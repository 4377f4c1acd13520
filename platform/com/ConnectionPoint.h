// Connection points with per-apartment delivery.
//
// A connection remembers the apartment of the thread that called Advise. Firing calls a sink
// directly when it is made on that apartment's thread (or the sink's thread has no
// apartment), and otherwise posts the call to the sink's apartment with the sink held and
// the arguments copied; the source never waits for a sink. A posted call whose connection
// was unadvised before it ran is skipped.
//
//   class CFoo : public com::ObjectRoot, public IFoo, public com::ConnectionPointContainerImpl {
//       CFoo() { events_ = AddConnectionPoint(DIID__IFooEvents); }
//       ... events_->FireDispatch(1, {com::Variant(42)});
//   };
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Interfaces.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace com {

class Variant;

// Lives inside its container object and is counted through it.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* owner, REFIID iid);
    ~ConnectionPoint();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** cpc) override;
    // The sink must answer the connection interface (else CONNECT_E_CANNOTCONNECT).
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** e) override;

    const IID& Iid() const { return iid_; }
    size_t ConnectionCount() const;

    // Calls `call` with each sink (the pointer answered for the connection interface) in
    // the sink's apartment. `call` is copied for every posted delivery, so it must capture
    // its arguments by value.
    // Answers the number of sinks called or queued.
    size_t Fire(const std::function<void(IUnknown* sink)>& call);
    template <typename I> size_t FireTo(const std::function<void(I* sink)>& call) {
        return Fire([call](IUnknown* sink) { call(static_cast<I*>(sink)); });
    }
    // An event of a dispinterface: IDispatch::Invoke(id) with `args` in natural order (the
    // runtime reverses them as automation passes them). By-reference arguments reach a sink
    // called at once as they are; a queued call gets its own copy of the value behind them.
    size_t FireDispatch(DISPID id, const std::vector<Variant>& args);

private:
    size_t Deliver(const std::function<void(IUnknown*)>& direct,
                   const std::function<void(IUnknown*)>& posted);

    struct Connection {
        DWORD cookie;
        ComPtr<IUnknown> sink;
        ApartmentId apartment;
    };
    struct State {
        std::mutex mutex;
        std::vector<Connection> connections;
        DWORD nextCookie = 1;
        bool Connected(DWORD cookie);
    };

    IConnectionPointContainer* owner_; // not counted: it owns us
    IID iid_;
    std::shared_ptr<State> state_;
};

// IConnectionPointContainer for an object; add the points in the constructor.
class ConnectionPointContainerImpl : public IConnectionPointContainer {
public:
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** e) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override;

protected:
    ConnectionPointContainerImpl() = default;
    ~ConnectionPointContainerImpl();
    ConnectionPointContainerImpl(const ConnectionPointContainerImpl&) = delete;
    ConnectionPointContainerImpl& operator=(const ConnectionPointContainerImpl&) = delete;

    ConnectionPoint* AddConnectionPoint(REFIID iid);
    ConnectionPoint* FindPoint(REFIID iid) const;

private:
    std::vector<std::unique_ptr<ConnectionPoint>> points_;
};

// Client side: connects `sink` to the source's point for `iid`.
HRESULT Advise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie);
HRESULT Unadvise(IUnknown* source, REFIID iid, DWORD cookie);

} // namespace com

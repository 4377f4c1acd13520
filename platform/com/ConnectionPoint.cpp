/*
 * Keeps the sinks connected to a COM event source and delivers events to each in its own
 * apartment. Advise stores a sink with a cookie and an apartment; Fire and FireDispatch both go
 * through Deliver, which copies the list and then calls or posts. The list lives in a shared State
 * guarded by a mutex, which posted calls keep alive and check again before they run. Sinks are
 * called with that mutex free, because their code may come back into Advise or Unadvise. The
 * enumerators walk snapshots, and the free functions at the end find the point for a client.
 */
#include "platform/com/ConnectionPoint.h"

#include "platform/com/Object.h"
#include "platform/com/Variant.h"

#include <algorithm>

namespace com {
namespace {

// An enumerator over a snapshot taken when it was made; `Out` turns a stored item into
// what Next hands out, with its reference added.
template <typename Interface, typename Element, typename Item, Element (*Out)(const Item&)>
class Enumerator : public ObjectRoot, public Interface {
public:
    BEGIN_COM_MAP(Enumerator)
    COM_INTERFACE_ENTRY(Interface)
    END_COM_MAP()

    explicit Enumerator(std::vector<Item> items, size_t pos = 0)
        : items_(std::move(items)), pos_(pos) {}

    // On failure *e is left as it was, so the callers null it first.
    static HRESULT Create(std::vector<Item> items, Interface** e) {
        auto obj = MakeObject<Enumerator>(std::move(items));
        if (!obj)
            return E_OUTOFMEMORY;
        *e = obj.Detach();
        return S_OK;
    }

    // Answers S_FALSE when fewer than `count` items were left: Next(5) with 3 left fills three
    // slots and sets *fetched to 3. `fetched` may be null only for at most one item, where the
    // return code alone tells whether it came. The references in `out` belong to the caller.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Element* out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        ULONG n = 0;
        std::lock_guard lock(mutex_);
        while (n < count && pos_ < items_.size())
            out[n++] = Out(items_[pos_++]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        std::lock_guard lock(mutex_);
        size_t left = items_.size() - pos_;
        // The step is clamped so pos_ never passes the end, which the subtraction above relies on:
        // Skip(5) with 2 left moves by 2 and answers S_FALSE.
        pos_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        std::lock_guard lock(mutex_);
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface** e) override {
        if (!e)
            return E_POINTER;
        std::lock_guard lock(mutex_);
        // Items and position are copied under one lock, so the copy starts exactly where this
        // enumerator stands; afterwards the two move independently.
        auto copy = MakeObject<Enumerator>(items_, pos_);
        if (!copy)
            return E_OUTOFMEMORY;
        *e = copy.Detach();
        return S_OK;
    }

private:
    std::mutex mutex_;
    std::vector<Item> items_;
    size_t pos_;
};

struct ConnectionItem {
    ComPtr<IUnknown> unk;
    DWORD cookie;
};

CONNECTDATA OutConnection(const ConnectionItem& item) {
    return {AddRefed(item.unk.Get()), item.cookie};
}

IConnectionPoint* OutPoint(const ComPtr<IConnectionPoint>& item) {
    return AddRefed(item.Get());
}

using EnumConnectionsImpl =
    Enumerator<IEnumConnections, CONNECTDATA, ConnectionItem, &OutConnection>;
using EnumPoints =
    Enumerator<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>, &OutPoint>;

} // namespace

// Takes the mutex itself, so it must not be called with the mutex held. The mutex is free again on
// return, which lets the sink called next use Advise or Unadvise.
bool ConnectionPoint::State::Connected(DWORD cookie) {
    std::lock_guard lock(mutex);
    return std::any_of(connections.begin(), connections.end(),
                       [cookie](const Connection& c) { return c.cookie == cookie; });
}

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* owner, REFIID iid)
    : owner_(owner), iid_(iid), state_(std::make_shared<State>()) {}

ConnectionPoint::~ConnectionPoint() {
    // Filled under the lock but released after it, as a sink's last Release can run code of its
    // own. Emptying the list also makes calls still queued skip their sinks, since they hold the
    // state and no longer find their cookie in it.
    std::vector<Connection> gone;
    {
        std::lock_guard lock(state_->mutex);
        gone.swap(state_->connections);
    }
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** ppv) {
    return QueryOne<IConnectionPoint>(this, iid, ppv);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** cpc) {
    if (!cpc)
        return E_POINTER;
    *cpc = AddRefed(owner_);
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    ComPtr<IUnknown> typed;
    // Done before the lock is taken, because QueryInterface runs the sink's code. The pointer kept
    // is the one answered for iid_, which is what lets firing cast it to the event interface.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&typed))) || !typed)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(state_->mutex);
    DWORD c = state_->nextCookie++;
    // Cookie 0 is what a failed Advise leaves in *cookie, so the counter skips it when it wraps:
    // after 0xFFFFFFFF comes 0, which is dropped for 1.
    if (c == 0)
        c = state_->nextCookie++;
    state_->connections.push_back({c, std::move(typed), CurrentApartment()});
    *cookie = c;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    ComPtr<IUnknown> released; // released outside the lock
    {
        std::lock_guard lock(state_->mutex);
        auto& list = state_->connections;
        auto it = std::find_if(list.begin(), list.end(),
                               [cookie](const Connection& c) { return c.cookie == cookie; });
        // A cookie works once; a second Unadvise with it ends here.
        if (it == list.end())
            return CONNECT_E_NOCONNECTION;
        released = std::move(it->sink);
        list.erase(it);
    }
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** e) {
    if (!e)
        return E_POINTER;
    *e = nullptr;
    // The snapshot holds its own references, so a sink unadvised later still comes out of the
    // enumerator.
    std::vector<ConnectionItem> items;
    {
        std::lock_guard lock(state_->mutex);
        for (const Connection& c : state_->connections)
            items.push_back({c.sink, c.cookie});
    }
    return EnumConnectionsImpl::Create(std::move(items), e);
}

size_t ConnectionPoint::ConnectionCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections.size();
}

// One callable serves both paths here; FireDispatch passes two, because by-reference arguments
// need other treatment when queued.
size_t ConnectionPoint::Fire(const std::function<void(IUnknown* sink)>& call) {
    return Deliver(call, call);
}

size_t ConnectionPoint::Deliver(const std::function<void(IUnknown*)>& direct,
                                const std::function<void(IUnknown*)>& posted) {
    // A copy, so sinks can connect and disconnect while it is walked; it also holds a reference to
    // each sink. A sink added during this firing is not in it and gets no call.
    std::vector<Connection> targets;
    {
        std::lock_guard lock(state_->mutex);
        targets = state_->connections;
    }
    ApartmentId here = CurrentApartment();
    for (Connection& c : targets) {
        if (c.apartment == kNoApartment || c.apartment == here) {
            if (state_->Connected(c.cookie)) // an earlier sink may have unadvised this one
                direct(c.sink.Get());
            continue;
        }
        // The lambda owns what it touches, the state included, and does not use `this`, so it can
        // run after the connection point is destroyed.
        PostToApartment(c.apartment,
                        [state = state_, cookie = c.cookie, sink = c.sink, call = posted]() {
                            if (state->Connected(cookie))
                                call(sink.Get());
                        });
    }
    return targets.size();
}

namespace {

// The cast holds only when the connection interface derives from IDispatch, so FireDispatch is for
// points of such interfaces. The sink's answer and result are dropped, so a failing sink does not
// keep the others from being called.
void InvokeSink(IUnknown* sink, DISPID id, std::vector<VARIANT>& reversed) {
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                      static_cast<UINT>(reversed.size()), 0};
    Variant result;
    static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                          &params, &result, nullptr, nullptr);
}

} // namespace

size_t ConnectionPoint::FireDispatch(DISPID id, const std::vector<Variant>& args) {
    // Called at once: every sink gets its own copy; by-reference arguments still point at
    // the caller's variables, so an [in, out] flag reaches the source.
    auto direct = [id, &args](IUnknown* sink) {
        // Reverse iteration gives the order automation expects: (1, 2, 3) goes out as 3, 2, 1.
        // Holding `args` by reference works because Deliver runs this lambda before it returns.
        std::vector<Variant> copies(args.rbegin(), args.rend());
        std::vector<VARIANT> reversed(copies.begin(), copies.end()); // views, not owners
        InvokeSink(sink, id, reversed);
    };
    // Queued: the caller's variables are gone by then, so by-reference arguments point into
    // values the queued call owns.
    std::vector<Variant> owned;
    // For each argument the type it refers to, or 0 when it was passed by value: VT_BYREF |
    // VT_BOOL (0x400B) is kept as VT_BOOL (0x000B).
    std::vector<VARTYPE> byref;
    for (const Variant& a : args) {
        owned.emplace_back();
        VariantCopyInd(&owned.back(), &a);
        byref.push_back((a.vt & VT_BYREF) ? static_cast<VARTYPE>(a.vt & ~VT_BYREF) : 0);
    }
    auto posted = [id, owned, byref](IUnknown* sink) {
        // Fresh values for each delivery, so what one sink writes through a reference is not seen
        // by the next. They must outlive `reversed`, whose entries are shallow copies that point
        // into them.
        std::vector<Variant> values = owned;
        std::vector<VARIANT> reversed;
        // Counts down with an unsigned index: for three arguments i is 2, 1, 0, and for none the
        // body does not run.
        for (size_t i = values.size(); i-- > 0;) {
            VARIANT v = values[i];
            if (byref[i]) {
                v.vt = byref[i] | VT_BYREF;
                // A reference to a variant needs the address of the whole VARIANT. Other types get
                // that of the value inside it, where llVal shares its address with members such as
                // lVal and bstrVal.
                v.byref = byref[i] == VT_VARIANT ? static_cast<void*>(&values[i])
                                                 : static_cast<void*>(&values[i].llVal);
            }
            reversed.push_back(v);
        }
        InvokeSink(sink, id, reversed);
    };
    return Deliver(direct, posted);
}

ConnectionPointContainerImpl::~ConnectionPointContainerImpl() = default;

// An interface gets at most one point, so adding it twice answers the first. The pointer stays
// valid as points_ grows, because the vector holds pointers and not the points themselves.
ConnectionPoint* ConnectionPointContainerImpl::AddConnectionPoint(REFIID iid) {
    if (ConnectionPoint* existing = FindPoint(iid))
        return existing;
    points_.push_back(std::make_unique<ConnectionPoint>(this, iid));
    return points_.back().get();
}

// points_ is read without a lock, so adding must be finished before other threads can reach the
// object.
ConnectionPoint* ConnectionPointContainerImpl::FindPoint(REFIID iid) const {
    for (const auto& p : points_)
        if (p->Iid() == iid)
            return p.get();
    return nullptr;
}

HRESULT ConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** e) {
    if (!e)
        return E_POINTER;
    *e = nullptr;
    // References to a point are counted on the container, so these items keep the whole object
    // alive.
    std::vector<ComPtr<IConnectionPoint>> items;
    for (const auto& p : points_)
        items.emplace_back(p.get());
    return EnumPoints::Create(std::move(items), e);
}

HRESULT ConnectionPointContainerImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** cp) {
    if (!cp)
        return E_POINTER;
    *cp = nullptr;
    ConnectionPoint* p = FindPoint(iid);
    if (!p)
        return CONNECT_E_NOCONNECTION;
    *cp = AddRefed<IConnectionPoint>(p);
    return S_OK;
}

namespace {

// The source's connection point for the outgoing interface `iid`.
HRESULT PointOf(IUnknown* source, REFIID iid, ComPtr<IConnectionPoint>& cp) {
    ComPtr<IConnectionPointContainer> cpc;
    HRESULT hr =
        source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr))
        return hr;
    return cpc->FindConnectionPoint(iid, &cp);
}

} // namespace

// The point is let go on return. The cookie means something only to that point, so Unadvise must
// be given the same source and iid to find it again.
HRESULT Advise(IUnknown* source, IUnknown* sink, REFIID iid, DWORD* cookie) {
    if (!source || !sink || !cookie)
        return E_POINTER;
    ComPtr<IConnectionPoint> cp;
    HRESULT hr = PointOf(source, iid, cp);
    return FAILED(hr) ? hr : cp->Advise(sink, cookie);
}

HRESULT Unadvise(IUnknown* source, REFIID iid, DWORD cookie) {
    if (!source)
        return E_POINTER;
    ComPtr<IConnectionPoint> cp;
    HRESULT hr = PointOf(source, iid, cp);
    return FAILED(hr) ? hr : cp->Unadvise(cookie);
}

} // namespace com

/*
 * Keeps one queue of calls per apartment and lets other threads add to it while the owning thread
 * runs it. A process-wide table maps ids to shared Apartment objects; the owner also holds its
 * apartment in thread-local state. PostToApartment finds the apartment by id, queues the call and
 * then wakes the owner, which runs it from PumpApartment. Where both locks are held, the
 * apartment's mutex is taken before the table's, and new code must keep that order. Queued calls
 * and handlers run outside these locks, because they may come back into this code.
 */
#include "platform/com/Apartment.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace com {
namespace {

struct Apartment {
    ApartmentId id;
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    // Shared so that a posting thread can go on using the handler after dropping the lock, even if
    // it is replaced or cleared meanwhile.
    std::shared_ptr<std::function<void()>> wake;
};

std::mutex& TableMutex() {
    static auto* m = new std::mutex; // outlives every thread's exit clean-up
    return *m;
}
std::unordered_map<ApartmentId, std::shared_ptr<Apartment>>& Table() {
    static auto* t = new std::unordered_map<ApartmentId, std::shared_ptr<Apartment>>;
    return *t;
}
// Starts at 1 because 0 is kNoApartment.
std::atomic<ApartmentId> g_nextId{1};

std::mutex g_hookMutex;
ApartmentCreatedHook& Hook() {
    static auto* h = new ApartmentCreatedHook;
    return *h;
}

std::shared_ptr<Apartment> Find(ApartmentId id) {
    std::lock_guard lock(TableMutex());
    auto it = Table().find(id);
    return it == Table().end() ? nullptr : it->second;
}

void Destroy(const std::shared_ptr<Apartment>& apt) {
    {
        // Leaving the table comes before emptying the queue. PostToApartment checks the table
        // while holding the apartment's mutex, so a call is either queued in time to be swapped
        // out below or refused.
        std::lock_guard lock(TableMutex());
        Table().erase(apt->id);
    }
    std::deque<std::function<void()>> dropped;
    std::shared_ptr<std::function<void()>> wake;
    {
        std::lock_guard lock(apt->mutex);
        dropped.swap(apt->queue);
        wake.swap(apt->wake);
    }
    // `dropped` and `wake` are destroyed here, outside every lock: releasing a held sink may
    // call back into COM.
}

// The calling thread's apartment; ends it if the thread exits without CoUninitialize.
struct ThreadState {
    std::shared_ptr<Apartment> apartment;
    ~ThreadState() {
        if (apartment)
            Destroy(std::exchange(apartment, nullptr));
    }
};
thread_local ThreadState t_state;

} // namespace

ApartmentId CurrentApartment() {
    return t_state.apartment ? t_state.apartment->id : kNoApartment;
}

bool PostToApartment(ApartmentId id, std::function<void()> call) {
    std::shared_ptr<Apartment> apt = id == kNoApartment ? nullptr : Find(id);
    if (!apt)
        return false; // `call` dies with this frame
    std::shared_ptr<std::function<void()>> wake;
    {
        std::lock_guard lock(apt->mutex);
        // The apartment may have ended between Find and here: it has left the table then.
        {
            // Finding the id here proves that Destroy has not yet emptied the queue, since it must
            // first wait for the apartment's mutex held by this thread.
            std::lock_guard tableLock(TableMutex());
            if (!Table().count(id))
                return false;
        }
        apt->queue.push_back(std::move(call));
        wake = apt->wake;
    }
    // Called with no lock held, so the handler may itself post, pump or set a new handler.
    if (wake && *wake)
        (*wake)();
    return true;
}

size_t PumpApartment() {
    // This copy keeps the apartment and its mutex alive if a call below uninitialises COM on the
    // thread.
    std::shared_ptr<Apartment> apt = t_state.apartment;
    if (!apt)
        return 0;
    size_t budget;
    {
        std::lock_guard lock(apt->mutex);
        // The limit is fixed at entry so that calls which keep posting cannot hold the thread
        // here. With 3 waiting, a fourth posted by the first call is left for the next pump.
        budget = apt->queue.size();
    }
    size_t ran = 0;
    while (ran < budget) {
        std::function<void()> call;
        {
            std::lock_guard lock(apt->mutex);
            // A call that pumps again may have emptied the queue before `ran` reaches the limit.
            // If the first of 3 calls does so, the inner pump runs 2 and this one answers 1.
            if (apt->queue.empty())
                break;
            call = std::move(apt->queue.front());
            apt->queue.pop_front();
        }
        ++ran;
        try {
            if (call)
                call();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "folioport: a queued COM call threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "folioport: a queued COM call threw\n");
        }
        // Also true when the call ended the apartment and started another: the new one is a
        // different object, and its calls are not part of this pump.
        if (t_state.apartment != apt)
            break; // the call ended the apartment
    }
    return ran;
}

size_t PendingApartmentCalls(ApartmentId id) {
    std::shared_ptr<Apartment> apt = Find(id);
    if (!apt)
        return 0;
    std::lock_guard lock(apt->mutex);
    return apt->queue.size();
}

bool SetApartmentWakeHandler(ApartmentId id, std::function<void()> wake) {
    std::shared_ptr<Apartment> apt = Find(id);
    if (!apt)
        return false;
    // Declared outside the locked block so that the old handler, and whatever it captured, is
    // destroyed after the mutex is released.
    std::shared_ptr<std::function<void()>> old;
    {
        std::lock_guard lock(apt->mutex);
        old = std::move(apt->wake);
        if (wake)
            apt->wake = std::make_shared<std::function<void()>>(std::move(wake));
    }
    return true;
}

ApartmentCreatedHook SetApartmentCreatedHook(ApartmentCreatedHook hook) {
    std::lock_guard lock(g_hookMutex);
    return std::exchange(Hook(), std::move(hook));
}

namespace detail {

ApartmentId EnterApartment() {
    if (t_state.apartment)
        return t_state.apartment->id;
    auto apt = std::make_shared<Apartment>();
    apt->id = g_nextId++;
    {
        std::lock_guard lock(TableMutex());
        Table()[apt->id] = apt;
    }
    // The table entry and the thread state are both in place before the hook runs, so the hook can
    // use the id at once, for example to set a wake handler.
    t_state.apartment = apt;
    ApartmentCreatedHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        // Copied so that the hook runs without g_hookMutex and may replace itself.
        hook = Hook();
    }
    if (hook)
        hook(apt->id);
    return apt->id;
}

void LeaveApartment() {
    // The thread state is cleared first, so code run while pending calls are destroyed sees a
    // thread with no apartment.
    if (auto apt = std::exchange(t_state.apartment, nullptr))
        Destroy(apt);
}

} // namespace detail
} // namespace com

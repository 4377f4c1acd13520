// Apartments: the per-thread queues of calls that COM delivers to a thread.
//
// CoInitialize / CoInitializeEx(COINIT_APARTMENTTHREADED) / OleInitialize make the calling
// thread's queue its apartment (a fresh id, never reused); the last CoUninitialize ends it,
// destroying the calls still pending there (which releases what they hold) on that thread.
// A thread that never initialised COM, or initialised it multithreaded, has no apartment
// (id 0): calls meant for it are made directly on whichever thread makes them.
//
// Calls queued for an apartment run, in the order they were posted, only when its thread
// pumps: PumpApartment() here, which the class library's message loops call (the UI
// thread's Qt loop from the wake handler, Application->ProcessMessages() on a worker).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace com {

using ApartmentId = uint64_t;
inline constexpr ApartmentId kNoApartment = 0;

// The calling thread's apartment, or kNoApartment.
ApartmentId CurrentApartment();

// Queues `call` for the apartment's thread. Answers false when the apartment does not exist
// (any more); the call is then destroyed at once on the calling thread, never run. After
// queueing, the apartment's wake handler, if any, is called on the posting thread (once per
// post; a handler should coalesce, e.g. by posting one Qt event while none is pending).
bool PostToApartment(ApartmentId apartment, std::function<void()> call);

// Runs the calls pending for the calling thread's apartment when it was entered, in order
// (a call that pumps again runs the next ones itself); calls posted meanwhile wait for the
// next pump. Answers how many ran (0 without an apartment). An exception escaping a call is
// reported on stderr and the pump goes on.
size_t PumpApartment();

// Number of calls waiting for the apartment.
size_t PendingApartmentCalls(ApartmentId apartment);

// Sets (or, with an empty function, clears) the apartment's wake handler. It is dropped when
// the apartment ends. Answers false when the apartment does not exist.
bool SetApartmentWakeHandler(ApartmentId apartment, std::function<void()> wake);

// Called on the initialising thread each time an apartment is created (after the thread's
// first CoInitialize), so a thread's event loop can install its wake handler. Answers the
// previous hook.
using ApartmentCreatedHook = std::function<void(ApartmentId)>;
ApartmentCreatedHook SetApartmentCreatedHook(ApartmentCreatedHook hook);

namespace detail {
// Used by CoInitializeEx / CoUninitialize.
ApartmentId EnterApartment();
void LeaveApartment();
} // namespace detail

} // namespace com

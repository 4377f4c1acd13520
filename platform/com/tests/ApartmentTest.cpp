/*
 * Checks how events and posted calls travel between threads. Advising ties a sink to the apartment
 * of the advising thread: an event fired on that thread calls the sink at once, while one fired
 * elsewhere is queued until the thread pumps. The tests hold a sink, fire from a joined worker
 * thread, and compare what arrived before and after PumpApartment. Others cover what happens to
 * queued calls when the connection, the apartment or the thread ends, and how initialization
 * nests. The rest check the enumerators of connection points and by-reference event arguments.
 */
#include "platform/com/tests/TempStore.h"
#include "platform/com/tests/TestServer.h"

#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// An event sink that records the values it receives and the thread they arrive on.
class Sink : public com::ObjectRoot, public com::SinkDispatch {
public:
    // The event interface id is answered with the IDispatch pointer. A connection point looks for
    // that id when a sink is advised, and turns away one that lacks it.
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__ITestEvents, IDispatch)
    END_COM_MAP()

    explicit Sink(std::atomic<int>* alive = nullptr) : alive_(alive) {
        if (alive_)
            ++*alive_;
    }
    // Together with the constructor this keeps the number of living sinks, so a test can see when
    // the last reference went. The counter must outlive the sink.
    ~Sink() {
        if (alive_)
            --*alive_;
    }

    // The argument is read only when the id matches. A wrong id and an argument that does not
    // convert to a LONG give the same error, and nothing is recorded.
    HRESULT OnEvent(DISPID id, com::DispArgs& args) override {
        LONG v = 0;
        if (id != DISPID_OnValue || FAILED(args.GetLong(0, v)))
            return DISP_E_MEMBERNOTFOUND;
        std::lock_guard lock(mutex);
        values.push_back(v);
        threads.push_back(std::this_thread::get_id());
        return S_OK;
    }

    // Returns a copy made under the lock, so the caller can examine it while another thread
    // delivers events.
    std::vector<LONG> Values() {
        std::lock_guard lock(mutex);
        return values;
    }

    std::mutex mutex;
    std::vector<LONG> values;
    // Entry i is the thread that delivered values[i]. Tests read it without the lock, once
    // delivery has ended.
    std::vector<std::thread::id> threads;

private:
    // Optional and not owned; null means that nobody counts.
    std::atomic<int>* alive_;
};

class Apartments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        // The handle is not kept and never closed, so the module stays loaded for the rest of the
        // process.
        void* module = ::dlopen(TEST_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr);
        auto reg = reinterpret_cast<DllRegisterServerFn>(::dlsym(module, "DllRegisterServer"));
        ASSERT_EQ(reg(), S_OK);
        ASSERT_EQ(com::CreateInstance(CLSID_TestObject, source_), S_OK);
    }
    void TearDown() override {
        // The object is released while the thread is still initialized.
        source_.Reset();
        CoUninitialize();
    }

    // Fires from a thread that never initializes an apartment. The join means that the values are
    // all fired when this returns, and it keeps the captured references valid.
    void FireFromWorker(std::vector<LONG> values) {
        std::thread worker([&] {
            for (LONG v : values)
                source_->Fire(v);
        });
        worker.join();
    }

    TempStore store_;
    com::ComPtr<ITestObject> source_;
};

TEST_F(Apartments, WorkerEventsWaitForThePumpAndKeepTheirOrder) {
    auto sink = com::MakeObject<Sink>();
    DWORD cookie = 0;
    ASSERT_EQ(com::Advise(source_.Get(), sink.Get(), DIID__ITestEvents, &cookie), S_OK);

    FireFromWorker({1, 2, 3, 4, 5});
    EXPECT_TRUE(sink->Values().empty()); // nothing before the advising thread pumps
    EXPECT_EQ(com::PendingApartmentCalls(com::CurrentApartment()), 5u);
    // The result is the number of calls taken from the queue, five here, so a second pump returns
    // 0.
    EXPECT_EQ(com::PumpApartment(), 5u);
    EXPECT_EQ(sink->Values(), (std::vector<LONG>{1, 2, 3, 4, 5}));
    for (auto id : sink->threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(com::PumpApartment(), 0u);

    // Fired on the advising thread: called at once.
    source_->Fire(6);
    EXPECT_EQ(sink->Values().back(), 6);
    EXPECT_EQ(com::PendingApartmentCalls(com::CurrentApartment()), 0u);
    EXPECT_EQ(com::Unadvise(source_.Get(), DIID__ITestEvents, cookie), S_OK);
    // The cookie died with the first Unadvise.
    EXPECT_EQ(com::Unadvise(source_.Get(), DIID__ITestEvents, cookie), CONNECT_E_NOCONNECTION);
}

TEST_F(Apartments, SinkOnAnotherThreadIsCalledWhenThatThreadPumps) {
    std::mutex m;
    std::condition_variable cv;
    // Steps of the handshake between the two threads, guarded by m. It forces the order advise,
    // fire, pump.
    enum { Starting, Advised, Fired, Done } stage = Starting;
    com::ComPtr<Sink> sink;
    size_t pumped = 0;
    std::vector<LONG> seenBeforePump;
    std::thread::id listenerId;

    std::thread listener([&] {
        listenerId = std::this_thread::get_id();
        CoInitialize(nullptr);
        auto s = com::MakeObject<Sink>();
        DWORD cookie = 0;
        com::Advise(source_.Get(), s.Get(), DIID__ITestEvents, &cookie);
        {
            std::unique_lock lock(m);
            // A second reference keeps the sink alive after the listener has let go of its own, so
            // the main thread can read the results.
            sink = s;
            stage = Advised;
            cv.notify_all();
            // Waiting gives up the mutex so the main thread can move on. Testing the stage covers
            // both a false wakeup and a signal sent before the wait began.
            cv.wait(lock, [&] { return stage == Fired; });
        }
        seenBeforePump = s->Values();
        // Must come before Unadvise, or the three queued calls would be skipped instead of
        // delivered.
        pumped = com::PumpApartment();
        com::Unadvise(source_.Get(), DIID__ITestEvents, cookie);
        s.Reset();
        CoUninitialize();
        std::lock_guard lock(m);
        stage = Done;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return stage == Advised; });
    }
    for (LONG v : {10, 20, 30})
        source_->Fire(v); // from this (another) apartment: queued for the listener
    {
        std::lock_guard lock(m);
        stage = Fired;
        cv.notify_all();
    }
    // After the join the listener's plain variables can be read without the lock.
    listener.join();
    EXPECT_TRUE(seenBeforePump.empty());
    EXPECT_EQ(pumped, 3u);
    EXPECT_EQ(sink->Values(), (std::vector<LONG>{10, 20, 30}));
    for (auto id : sink->threads)
        EXPECT_EQ(id, listenerId);
}

TEST_F(Apartments, UnadvisedConnectionSkipsItsQueuedCalls) {
    auto sink = com::MakeObject<Sink>();
    DWORD cookie = 0;
    ASSERT_EQ(com::Advise(source_.Get(), sink.Get(), DIID__ITestEvents, &cookie), S_OK);
    FireFromWorker({1, 2});
    ASSERT_EQ(com::Unadvise(source_.Get(), DIID__ITestEvents, cookie), S_OK);
    // The two calls still leave the queue and count as pumped, but each finds its connection gone
    // and does not reach the sink.
    EXPECT_EQ(com::PumpApartment(), 2u);
    EXPECT_TRUE(sink->Values().empty());
}

TEST_F(Apartments, UninitializeDropsPendingCallsAndReleasesTheirReferences) {
    std::atomic<int> alive{0};
    std::thread owner([&] {
        CoInitialize(nullptr);
        DWORD cookie = 0;
        {
            auto sink = com::MakeObject<Sink>(&alive);
            com::Advise(source_.Get(), sink.Get(), DIID__ITestEvents, &cookie);
        } // now held by the connection only
        std::thread worker([&] {
            for (LONG v : {1, 2, 3})
                source_->Fire(v);
        });
        worker.join();
        // Drops the connection's reference, so from here on the three queued calls alone keep the
        // sink alive.
        com::Unadvise(source_.Get(), DIID__ITestEvents, cookie);
        EXPECT_EQ(alive, 1); // the queued calls hold the sink
        EXPECT_EQ(com::PendingApartmentCalls(com::CurrentApartment()), 3u);
        // Saved now, because the thread has no current apartment after CoUninitialize.
        com::ApartmentId apartment = com::CurrentApartment();
        CoUninitialize();
        // The queue was emptied without running the calls, and their references went with them.
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(com::PendingApartmentCalls(apartment), 0u);
        EXPECT_EQ(com::CurrentApartment(), com::kNoApartment);
        // Posting to an ended apartment drops the call at once.
        EXPECT_FALSE(com::PostToApartment(apartment, [] { ADD_FAILURE(); }));
    });
    owner.join();
}

TEST_F(Apartments, ThreadExitWithoutUninitializeReleasesQueuedCalls) {
    std::atomic<int> alive{0};
    // No CoUninitialize on purpose. The local sink reference ends with the lambda, so the queued
    // call holds the last one, and thread exit has to release it before the join returns.
    std::thread owner([&] {
        CoInitialize(nullptr);
        DWORD cookie = 0;
        auto sink = com::MakeObject<Sink>(&alive);
        com::Advise(source_.Get(), sink.Get(), DIID__ITestEvents, &cookie);
        std::thread([&] { source_->Fire(1); }).join();
        com::Unadvise(source_.Get(), DIID__ITestEvents, cookie);
    });
    owner.join();
    EXPECT_EQ(alive, 0);
}

TEST_F(Apartments, WakeHandlerRunsOnThePostingThread) {
    const com::ApartmentId here = com::CurrentApartment();
    ASSERT_NE(here, com::kNoApartment);
    std::atomic<int> wakes{0};
    std::thread::id wakeThread;
    // The handler writes to locals of this test, which is why it is removed again at the end.
    ASSERT_TRUE(com::SetApartmentWakeHandler(here, [&] {
        wakeThread = std::this_thread::get_id();
        ++wakes;
    }));
    std::thread::id poster;
    std::vector<int> ran;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        EXPECT_TRUE(com::PostToApartment(here, [&] { ran.push_back(1); }));
        // The outer pump runs calls 1 and 2. Call 2 pumps again and runs call 3 inside itself, so
        // the order stays 1, 2, 3 while the outer pump counts only 2.
        EXPECT_TRUE(com::PostToApartment(here, [&] {
            ran.push_back(2);
            com::PumpApartment(); // nested pump runs the next call in order
        }));
        EXPECT_TRUE(com::PostToApartment(here, [&] { ran.push_back(3); }));
    });
    t.join();
    // One wake for each post, even though the queue was not empty at the second and third.
    EXPECT_EQ(wakes, 3);
    EXPECT_EQ(wakeThread, poster);
    EXPECT_EQ(com::PumpApartment(), 2u); // the third ran inside the second
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(com::SetApartmentWakeHandler(here, nullptr));
}

TEST(ApartmentInit, NestingAndModels) {
    // A fresh thread is used because the checks need one that has no apartment yet.
    std::thread([] {
        EXPECT_EQ(com::CurrentApartment(), com::kNoApartment);
        EXPECT_EQ(com::PumpApartment(), 0u);
        com::ApartmentId created = com::kNoApartment;
        // The hook refers to a local variable, so the previous one is restored right after the
        // single initialization it watches.
        auto previous = com::SetApartmentCreatedHook([&](com::ApartmentId id) { created = id; });
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        com::SetApartmentCreatedHook(previous);
        com::ApartmentId id = com::CurrentApartment();
        EXPECT_NE(id, com::kNoApartment);
        EXPECT_EQ(created, id);
        // S_FALSE marks a nested initialization. It still counts and needs its own
        // OleUninitialize.
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        // A refused change of model does not count. The depth goes 1, 2, stays 2, then 1 after
        // OleUninitialize, where the apartment survives, and 0 after CoUninitialize.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        OleUninitialize();
        EXPECT_EQ(com::CurrentApartment(), id);
        CoUninitialize();
        EXPECT_EQ(com::CurrentApartment(), com::kNoApartment);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(com::CurrentApartment(), com::kNoApartment); // free-threaded: no queue
        CoUninitialize();
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_NE(com::CurrentApartment(), id); // ids are never reused
        CoUninitialize();
    }).join();
}

TEST_F(Apartments, ConnectionPointsAreEnumerable) {
    auto cpc = source_.As<IConnectionPointContainer>();
    ASSERT_TRUE(cpc);
    com::ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
    IConnectionPoint* got[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist, so the call fills two slots and returns S_FALSE.
    EXPECT_EQ(points->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    IID iid;
    got[1]->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IID_IPropertyNotifySink);
    com::ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(got[0]->GetConnectionPointContainer(&back), S_OK);
    EXPECT_TRUE(back.IsEqualObject(source_.Get()));
    // Next hands out references that the caller owns, and raw pointers do not release themselves.
    got[0]->Release();
    got[1]->Release();

    com::ComPtr<IConnectionPoint> cp;
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__ITestEvents, &cp), S_OK);
    EXPECT_EQ(cpc->FindConnectionPoint(IID_ITestObject, &cp), CONNECT_E_NOCONNECTION);
    // The failed lookup used the same pointer, so it is fetched again before use.
    ASSERT_EQ(cpc->FindConnectionPoint(DIID__ITestEvents, &cp), S_OK);
    // A sink without the event interface cannot connect.
    struct Plain : com::ObjectRoot, IClassFactory {
        BEGIN_COM_MAP(Plain)
        COM_INTERFACE_ENTRY(IClassFactory)
        END_COM_MAP()
        HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    };
    auto plain = com::MakeObject<Plain>();
    DWORD cookie = 0;
    EXPECT_EQ(cp->Advise(plain.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    auto sink = com::MakeObject<Sink>();
    ASSERT_EQ(cp->Advise(sink.Get(), &cookie), S_OK);
    com::ComPtr<IEnumConnections> conns;
    ASSERT_EQ(cp->EnumConnections(&conns), S_OK);
    CONNECTDATA data{};
    // The count may be null when a single item is requested.
    ASSERT_EQ(conns->Next(1, &data, nullptr), S_OK);
    EXPECT_EQ(data.dwCookie, cookie);
    // The sink pointer in CONNECTDATA is a reference owned by the caller.
    data.pUnk->Release();
    // The connection point keeps its container alive.
    cpc.Reset();
    source_.Reset();
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
}

TEST_F(Apartments, EnumeratorsSkipResetAndClone) {
    auto cpc = source_.As<IConnectionPointContainer>();
    ASSERT_TRUE(cpc);
    com::ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(cpc->EnumConnectionPoints(&points), S_OK);
    // The position goes from 0 to 2, the end; Reset returns it to 0 and the next Skip moves it to
    // 1, where the copy is made.
    EXPECT_EQ(points->Skip(2), S_OK);
    EXPECT_EQ(points->Skip(1), S_FALSE); // past the end
    EXPECT_EQ(points->Reset(), S_OK);
    EXPECT_EQ(points->Skip(1), S_OK);
    com::ComPtr<IEnumConnectionPoints> copy;
    ASSERT_EQ(points->Clone(&copy), S_OK);
    EXPECT_EQ(points->Skip(5), S_FALSE);
    // The copy goes on from where the original stood.
    IConnectionPoint* got = nullptr;
    ASSERT_EQ(copy->Next(1, &got, nullptr), S_OK);
    IID iid;
    got->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IID_IPropertyNotifySink);
    got->Release();
    // The copy had one item left after position 1, and moving the original to the end did not
    // change that.
    EXPECT_EQ(copy->Next(1, &got, nullptr), S_FALSE);
    EXPECT_EQ(copy->Next(2, &got, nullptr), E_POINTER); // more than one needs a count
}

// A source built in the test itself, firing an event with an [in, out] argument.
inline constexpr IID DIID_ByRefEvents = com::MakeGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

class ByRefSource : public com::ObjectRoot, public com::ConnectionPointContainerImpl {
public:
    BEGIN_COM_MAP(ByRefSource)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()
    ByRefSource() { point = AddConnectionPoint(DIID_ByRefEvents); }
    // Set once in the constructor and used to fire directly; this class does not release it.
    com::ConnectionPoint* point;
};

class CancelSink : public com::ObjectRoot, public com::SinkDispatch {
public:
    BEGIN_COM_MAP(CancelSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID_ByRefEvents, IDispatch)
    END_COM_MAP()
    HRESULT OnEvent(DISPID, com::DispArgs& args) override {
        VARIANT* percent = args.At(0);
        VARIANT* cancel = args.At(1);
        if (args.Count() != 2 || percent->vt != VT_I4 || cancel->vt != (VT_I2 | VT_BYREF))
            return DISP_E_TYPEMISMATCH;
        // Recorded only after the type check, so a value in seen proves that the arguments arrived
        // intact. The answer is the value plus one, 5 giving 6.
        seen.push_back(percent->lVal);
        *cancel->piVal = static_cast<SHORT>(percent->lVal + 1);
        return S_OK;
    }
    std::vector<LONG> seen;
};

TEST_F(Apartments, ByReferenceArgumentsWriteBackOnlyWhenCalledAtOnce) {
    auto source = com::MakeObject<ByRefSource>();
    auto sink = com::MakeObject<CancelSink>();
    DWORD cookie = 0;
    ASSERT_EQ(com::Advise(source.Get(), sink.Get(), DIID_ByRefEvents, &cookie), S_OK);

    SHORT cancel = 0;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I2 | VT_BYREF;
    ref.piVal = &cancel;
    // Fired on the advising thread, so the sink runs before this returns and writes straight into
    // cancel.
    source->point->FireDispatch(1, {com::Variant(5), com::Variant(ref)});
    EXPECT_EQ(cancel, 6); // the sink's answer reached the source
    EXPECT_EQ(sink->seen, (std::vector<LONG>{5}));

    std::thread([&] {
        SHORT workerCancel = 0; // gone before the sink runs
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_I2 | VT_BYREF;
        r.piVal = &workerCancel;
        // Only queues the call. When the sink later answers 8, workerCancel no longer exists, so
        // the queued call cannot be left pointing at it.
        source->point->FireDispatch(1, {com::Variant(7), com::Variant(r)});
        EXPECT_EQ(workerCancel, 0); // the source never waits for the sink
    }).join();
    EXPECT_EQ(com::PumpApartment(), 1u);
    // The queued call passed the sink's type check too, or the 7 would not be here.
    EXPECT_EQ(sink->seen, (std::vector<LONG>{5, 7}));
    EXPECT_EQ(com::Unadvise(source.Get(), DIID_ByRefEvents, cookie), S_OK);
}

} // namespace

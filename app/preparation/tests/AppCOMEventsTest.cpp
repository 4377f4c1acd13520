// The event sinks against sources made here: the dispatch table, argument handling and the
// connection's lifetime.
#include "app/preparation/AppCOMEvents.h"
#include "app/preparation/tests/PrepareTestSupport.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <vector>

using AppCOMEvents::CDocConverterEvents;
using AppCOMEvents::CDocFileEvents;
using com::ComPtr;
using preptest::FakeOfficeFile;

namespace {

// Builds DISPPARAMS the way automation passes them: the declared arguments last first.
class Args {
public:
    // The vector is filled from reverse iterators, so declared (250000, 7) gives rgvarg[0] = 7 and
    // rgvarg[1] = 250000. The cast hands the com::Variant array over as plain VARIANTs, which
    // relies on both having the same size and layout. An empty list gives a null rgvarg with cArgs
    // 0.
    explicit Args(std::vector<com::Variant> declared) : vars_(declared.rbegin(), declared.rend()) {
        params_.rgvarg = vars_.empty() ? nullptr : reinterpret_cast<VARIANT*>(vars_.data());
        params_.cArgs = static_cast<UINT>(vars_.size());
    }
    DISPPARAMS* Get() { return &params_; }

private:
    // Owns the storage params_.rgvarg points into, so it must not be resized once the constructor
    // has run.
    std::vector<com::Variant> vars_;
    // No named arguments are passed: every argument is found by its position.
    DISPPARAMS params_{nullptr, nullptr, 0, 0};
};

// Takes the Args by reference, so the temporary and the array inside it live until Invoke has
// returned. Result, exception and argument-error pointers are null, so a sink has to work without
// them and can answer only through the HRESULT or a by-reference argument.
HRESULT Call(IDispatch* sink, DISPID id, Args&& args) {
    return sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, args.Get(), nullptr, nullptr, nullptr);
}

// An object with nothing to connect to.
class PlainObject : public com::ObjectRoot, public IKivOfficeFormatChecker {
public:
    // The map lists the format checker and no connection point container, which is what makes
    // Advise fail on this object.
    BEGIN_COM_MAP(PlainObject)
    COM_INTERFACE_ENTRY(IKivOfficeFormatChecker)
    END_COM_MAP()
    DECLARE_NOT_AGGREGATABLE()
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFileFormat(BSTR, LONG*) override { return E_NOTIMPL; }
};

TEST(AppCOMEventsSink, AnswersOnlyItsEventInterfaceIDispatchAndIUnknown) {
    auto* conv = new CDocConverterEvents(nullptr);
    auto* file = new CDocFileEvents(0);
    // A new sink starts with no reference of its own. This AddRef is the one that the last Release
    // of the test takes back to 0.
    conv->AddRef();
    file->AddRef();
    struct Case {
        IUnknown* sink;
        IID own;
    } cases[] = {{conv, DIID__IKivOfficeUniversalConverterEvents},
                 {file, DIID__IKivOfficeFileEvents}};
    for (const Case& c : cases) {
        for (const IID& iid : {c.own, IID_IDispatch, IID_IUnknown}) {
            void* p = nullptr;
            ASSERT_EQ(c.sink->QueryInterface(iid, &p), S_OK);
            EXPECT_NE(p, nullptr);
            // A successful QueryInterface adds a reference. Without this Release the final counts
            // could not reach 0.
            static_cast<IUnknown*>(p)->Release();
        }
        for (const IID& iid :
             {IID_IConnectionPoint, IID_IConnectionPointContainer, IID_IKivOfficeFile,
              DIID__IKivOfficeFileEvents, DIID__IKivOfficeUniversalConverterEvents}) {
            // The list holds both event interfaces, so skipping the sink's own leaves the other
            // sink's event interface among those it must refuse.
            if (iid == c.own)
                continue;
            // Starts non-null so that the check below proves a refused query writes null.
            void* p = reinterpret_cast<void*>(1);
            EXPECT_EQ(c.sink->QueryInterface(iid, &p), E_NOINTERFACE);
            EXPECT_EQ(p, nullptr);
        }
        // 7 is an arbitrary marker: it is still there after the call, so a refusing
        // GetTypeInfoCount leaves the output alone.
        UINT count = 7;
        IDispatch* disp = nullptr;
        c.sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp));
        EXPECT_EQ(disp->GetTypeInfoCount(&count), E_NOTIMPL);
        EXPECT_EQ(count, 7u);
        EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
        disp->Release();
    }
    // 0 here means that each reference taken in the loop was given back and that refused queries
    // added none.
    EXPECT_EQ(conv->Release(), 0u);
    EXPECT_EQ(file->Release(), 0u);
}

TEST(AppCOMEventsSink, ConverterEventsReachTheirHandlersWithTheirArguments) {
    ComPtr<CDocConverterEvents> sink(new CDocConverterEvents(Application));
    std::vector<std::vector<int>> got;
    TObject* sender = nullptr;
    // Puts the event's dispatch id in front of the handler's arguments, so one list checks both
    // routing and order: keep(60, {7, 250000}) stores {60, 7, 250000}.
    auto keep = [&](int tag, std::vector<int> args) {
        args.insert(args.begin(), tag);
        got.push_back(args);
    };
    sink->OnProcess = [&](TObject* s, int v) {
        sender = s;
        keep(10, {v});
    };
    sink->OnComplete = [&](TObject*) { keep(30, {}); };
    sink->OnDestinationFileStart = [&](TObject*, int id) { keep(40, {id}); };
    sink->OnDestinationFileComplete = [&](TObject*, int id) { keep(50, {id}); };
    sink->OnProcessFile = [&](TObject*, int id, int progress) { keep(60, {id, progress}); };
    sink->OnError = [&](TObject*, int code, int id) { keep(800, {code, id}); };

    EXPECT_EQ(Call(sink, 10, Args({com::Variant(420000)})), S_OK);
    EXPECT_EQ(Call(sink, 30, Args({})), S_OK);
    EXPECT_EQ(Call(sink, 40, Args({com::Variant(3)})), S_OK);
    EXPECT_EQ(Call(sink, 50, Args({com::Variant(3)})), S_OK);
    // Declared (progress, id): the handler gets the id first.
    EXPECT_EQ(Call(sink, 60, Args({com::Variant(250000), com::Variant(7)})), S_OK);
    // Fetched by position and coerced: a text and a short still arrive as numbers.
    com::Variant code(com::Bstr(u"-2147220207"));
    // The text -2147220207 is 0x80040511 read as a signed 32-bit number, which is the code
    // expected in the last row below.
    com::Variant id(static_cast<SHORT>(9));
    EXPECT_EQ(Call(sink, 800, Args({code, id})), S_OK);

    const std::vector<std::vector<int>> want = {
        {10, 420000},    {30},
        {40, 3},         {50, 3},
        {60, 7, 250000}, {800, static_cast<int>(0x80040511), 9}};
    EXPECT_EQ(got, want);
    // Handlers receive the object given to the sink's constructor, not the sink itself.
    EXPECT_EQ(sender, Application);

    // Not bound (20 never is) or after ClearHandlers: accepted, nothing called.
    EXPECT_EQ(Call(sink, 20, Args({com::Variant(1), com::Variant(2)})), S_OK);
    sink->ClearHandlers();
    // Two arguments are passed whatever the event declares, so surplus arguments are accepted too.
    for (DISPID d : {10, 20, 30, 40, 50, 60, 800})
        EXPECT_EQ(Call(sink, d, Args({com::Variant(1), com::Variant(2)})), S_OK) << d;
    // An unchanged size shows that none of the calls since the comparison reached a handler.
    EXPECT_EQ(got.size(), want.size());
    // Outside the table.
    for (DISPID d : {0, 1, 11, 61, 799, -1})
        EXPECT_EQ(Call(sink, d, Args({})), E_NOTIMPL) << d;
}

// The 5 given to the constructor comes back as the first argument of each handler. The records
// start with the dispatch id, so {5, 5, 2, 600000, 0} is event 5, constructor value 5, id 2,
// progress 600000 and the cancel flag as it came in.
TEST(AppCOMEventsSink, FileEventsAndTheCancelFlagWrittenBack) {
    ComPtr<CDocFileEvents> sink(new CDocFileEvents(5));
    std::vector<std::vector<int>> got;
    sink->OnError = [&](int s, int code) { got.push_back({0, s, code}); };
    sink->OnCompleteParseFile = [&](int s) { got.push_back({1, s}); };
    // The flag is recorded before it is set, so the rows hold the incoming 0. The written 1 shows
    // up only in the caller's variable.
    sink->OnProgressParseFile = [&](int s, int id, int progress, short* cancel) {
        got.push_back({5, s, id, progress, *cancel});
        *cancel = 1;
    };
    sink->OnProgressParsePage = [&](int, int v) { got.push_back({6, v}); };
    sink->OnCompleteParsePage = [&](int) { got.push_back({7}); };

    EXPECT_EQ(Call(sink, 0, Args({com::Variant(static_cast<int>(KIV_E_ENGINE))})), S_OK);
    EXPECT_EQ(Call(sink, 1, Args({})), S_OK);
    SHORT cancel = 0;
    com::Variant byRef;
    // The variant carries the address of cancel, and the copies made for Args carry the same
    // address, so the sink can write the handler's answer back to this variable.
    byRef.vt = VT_I2 | VT_BYREF;
    byRef.piVal = &cancel;
    EXPECT_EQ(Call(sink, 5, Args({com::Variant(2), com::Variant(600000), byRef})), S_OK);
    byRef.vt = VT_EMPTY; // points at a local
    EXPECT_EQ(cancel, 1);
    // By value: the handler's change stays local.
    EXPECT_EQ(Call(sink, 5, Args({com::Variant(3), com::Variant(700000), com::Variant(0)})), S_OK);
    EXPECT_EQ(Call(sink, 6, Args({com::Variant(4)})), S_OK);
    EXPECT_EQ(Call(sink, 7, Args({})), S_OK);
    const std::vector<std::vector<int>> want = {{0, 5, static_cast<int>(KIV_E_ENGINE)},
                                                {1, 5},
                                                {5, 5, 2, 600000, 0},
                                                {5, 5, 3, 700000, 0},
                                                {6, 4},
                                                {7}};
    EXPECT_EQ(got, want);
    for (DISPID d : {2, 3, 4, 8, 10, 800})
        EXPECT_EQ(Call(sink, d, Args({})), E_NOTIMPL) << d;
}

// A missing argument reads as 0 while those present keep their declared place. The expected list
// is 0, 0 from event 60, then 5, 0 from event 800 (the code is given, the id is not), then 0, 0, 0
// from event 5 and 0 from event 6.
TEST(AppCOMEventsSink, EventsWithFewerArgumentsThanDeclaredPassZeros) {
    ComPtr<CDocConverterEvents> conv(new CDocConverterEvents(nullptr));
    ComPtr<CDocFileEvents> file(new CDocFileEvents(0));
    std::vector<int> got;
    conv->OnProcessFile = [&](TObject*, int id, int progress) {
        got.push_back(id);
        got.push_back(progress);
    };
    conv->OnError = [&](TObject*, int code, int id) {
        got.push_back(code);
        got.push_back(id);
    };
    // The handler dereferences cancel unconditionally, so the sink must pass a valid pointer even
    // when the event brought no flag.
    file->OnProgressParseFile = [&](int, int id, int progress, short* cancel) {
        got.push_back(id);
        got.push_back(progress);
        got.push_back(*cancel);
    };
    file->OnProgressParsePage = [&](int, int v) { got.push_back(v); };
    EXPECT_EQ(Call(conv, 60, Args({})), S_OK);
    EXPECT_EQ(Call(conv, 800, Args({com::Variant(5)})), S_OK);
    EXPECT_EQ(Call(file, 5, Args({})), S_OK);
    // Invoked directly because Call passes a DISPPARAMS, and here there is none at all.
    EXPECT_EQ(file->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(got, (std::vector<int>{0, 0, 5, 0, 0, 0, 0, 0}));
}

TEST(AppCOMEventsSink, ConnectKeepsTheSourceUntilDisconnectAndTheOwnerReleasesLast) {
    ComPtr<FakeOfficeFile> source = com::MakeObject<FakeOfficeFile>();
    auto* sink = new CDocFileEvents(0);
    sink->AddRef(); // the owner's reference
    int completes = 0;
    sink->OnCompleteParseFile = [&](int) { ++completes; };

    EXPECT_FALSE(sink->Connect(nullptr));
    ASSERT_TRUE(sink->Connect(source));
    EXPECT_TRUE(sink->IsConnected());
    EXPECT_NE(sink->Cookie(), 0u);
    EXPECT_EQ(source->Sinks(), 1u);
    // A second Connect advises nothing.
    EXPECT_FALSE(sink->Connect(source));
    EXPECT_EQ(source->Sinks(), 1u);

    // This thread has no apartment: the source calls the sink at once.
    source->FireComplete();
    EXPECT_EQ(completes, 1);
    // The sink stays connected and still receives the event. Only the handler is gone, so the
    // count stays at 1.
    sink->ClearHandlers();
    source->FireComplete();
    EXPECT_EQ(completes, 1);

    sink->Disconnect();
    EXPECT_FALSE(sink->IsConnected());
    EXPECT_EQ(source->Sinks(), 0u);
    sink->Disconnect(); // not connected: nothing
    // Only the owner's reference is left.
    EXPECT_EQ(sink->AddRef(), 2u);
    // AddRef and Release are used as a probe of the count: 2, then 1, then 0. A reference still
    // held by the source would make each one higher. The sink must not be used after the last
    // Release.
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);
}

TEST(AppCOMEventsSink, ConnectFailsWithoutAMatchingConnectionPoint) {
    ComPtr<CDocConverterEvents> conv(new CDocConverterEvents(nullptr));
    ComPtr<FakeOfficeFile> fileSource = com::MakeObject<FakeOfficeFile>();
    ComPtr<PlainObject> plain = com::MakeObject<PlainObject>();
    // A container without the converter's point, and an object without a container.
    EXPECT_FALSE(conv->Advise(static_cast<IKivOfficeFile*>(fileSource.Get())));
    EXPECT_FALSE(conv->Advise(static_cast<IKivOfficeFormatChecker*>(plain.Get())));
    EXPECT_FALSE(conv->IsConnected());
    // A failed Advise must leave no sink behind on the source.
    EXPECT_EQ(fileSource->Sinks(), 0u);
}

} // namespace

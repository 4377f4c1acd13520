/*
 * Checks the cache that keeps COM objects under numeric ids, first through direct calls, then by
 * method name through IDispatch, then from several threads at once. Event sinks serve as the
 * stored objects, since the cache needs nothing from them but reference counting. Each successful
 * GetFile hands the caller a reference that must be released, and the last test relies on this
 * when it compares the final count.
 */
#include "services/officeconverter/OfficeFilesCache.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FilesCache, KeepsReplacesAndDropsObjects) {
    auto cache = com::MakeObject<CKivOfficeFilesCache>();
    auto a = com::MakeObject<testsupport::EventSink>(); // any object will do
    auto b = com::MakeObject<testsupport::EventSink>();
    // Starts as a non-null dummy so that the null check below proves that a failed GetFile clears
    // the pointer.
    IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(cache->GetFile(1, &out), KIVCACHE_E_NOTFOUND);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cache->AddFile(1, nullptr), E_POINTER);

    ASSERT_EQ(cache->AddFile(1, static_cast<IDispatch*>(a.Get())), S_OK);
    ASSERT_EQ(cache->AddFile(2, static_cast<IDispatch*>(b.Get())), S_OK);
    ASSERT_EQ(cache->GetFile(1, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<IDispatch*>(a.Get())));
    out->Release();

    // A second add under the same id replaces the first.
    ASSERT_EQ(cache->AddFile(1, static_cast<IDispatch*>(b.Get())), S_OK);
    ASSERT_EQ(cache->GetFile(1, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(static_cast<IDispatch*>(b.Get())));
    out->Release();

    // Removing an id twice is not a failure: the second call gives S_FALSE, which still passes
    // SUCCEEDED.
    EXPECT_EQ(cache->RemoveFile(1), S_OK);
    EXPECT_EQ(cache->RemoveFile(1), S_FALSE);
    EXPECT_EQ(cache->GetFile(1, &out), KIVCACHE_E_NOTFOUND);
    EXPECT_EQ(cache->GetFile(2, &out), S_OK);
    out->Release();
    EXPECT_EQ(cache->RemoveAll(), S_OK);
    EXPECT_EQ(cache->GetFile(2, &out), KIVCACHE_E_NOTFOUND);
}

TEST(FilesCache, ReachableByName) {
    auto cache = com::MakeObject<CKivOfficeFilesCache>();
    auto a = com::MakeObject<testsupport::EventSink>();
    com::Variant result;
    ASSERT_EQ(com::InvokeByName(cache.Get(), u"AddFile", DISPATCH_METHOD,
                                {com::Variant(5L), com::Variant(static_cast<IDispatch*>(a.Get()))},
                                &result),
              S_OK);
    // AddFile's own HRESULT comes back in the result variant, while a failing GetFile below
    // surfaces as the return value of the invoke itself.
    EXPECT_EQ(result.lVal, S_OK);
    ASSERT_EQ(
        com::InvokeByName(cache.Get(), u"GetFile", DISPATCH_METHOD, {com::Variant(5L)}, &result),
        S_OK);
    EXPECT_EQ(result.vt, VT_UNKNOWN);
    EXPECT_EQ(
        com::InvokeByName(cache.Get(), u"GetFile", DISPATCH_METHOD, {com::Variant(6L)}, &result),
        KIVCACHE_E_NOTFOUND);
}

TEST(FilesCache, ThreadsShareOneCache) {
    auto cache = com::MakeObject<CKivOfficeFilesCache>();
    auto a = com::MakeObject<testsupport::EventSink>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // The ids run from 0 to 15 and are shifted by the thread number, so threads keep
                // meeting on the same entries: thread 1 reaches id 0 at i = 15.
                LONG id = (i + t) % 16;
                cache->AddFile(id, static_cast<IDispatch*>(a.Get()));
                IUnknown* out = nullptr;
                // Another thread may remove the entry between the add and this call, so not
                // finding it is a normal outcome here.
                if (SUCCEEDED(cache->GetFile(id, &out)))
                    out->Release();
                if (i % 7 == 0)
                    cache->RemoveFile(id);
                if (i % 97 == 0)
                    cache->RemoveAll();
            }
        });
    for (auto& t : threads)
        t.join();
    // Runs after the joins, so no thread can add an entry again. AddRef then returns 2, our
    // reference plus the new one; a higher count would mean a leaked reference.
    cache->RemoveAll();
    // Only our own reference is left.
    EXPECT_EQ(a->AddRef(), 2u);
    a->Release();
}

} // namespace

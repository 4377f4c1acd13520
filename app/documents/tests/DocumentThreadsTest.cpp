// Records are shared between the UI thread and worker threads.
#include "app/documents/DocumentList.h"
#include "app/documents/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each worker owns one bit; the UI thread flips another. No change may be lost.
TEST(DocumentThreads, StateBitsAndReferencesFromSeveralThreads) {
    TempFolder dir;
    CDocumentList list;
    TDocumentInfo* r = list.Add(dir.File("shared.pdf"));
    ASSERT_NE(r, nullptr);
    const WORD workerBits[] = {dsPreparing, dsParsed, dsPrinting, dsConverting};
    constexpr int kRounds = 20000;

    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (WORD bit : workerBits) {
        r->AddRef(); // taken for the thread before it starts
        workers.emplace_back([r, bit, &ready] {
            ready.fetch_add(1);
            while (ready.load() < 5) {
            }
            for (int i = 0; i < kRounds; ++i) {
                r->SetStateBits(bit);
                r->SetProgress(i);
                r->AddRef();
                r->ClearStateBits(bit);
                r->Release();
            }
            r->SetStateBits(bit);
            r->Release();
        });
    }
    ready.fetch_add(1);
    while (ready.load() < 5) {
    }
    for (int i = 0; i < kRounds; ++i) {
        r->SetStateBits(dsShown);
        r->ClearStateBits(dsShown);
        (void)r->HasState(dsError);
    }
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(r->State(), dsAdded | dsPreparing | dsParsed | dsPrinting | dsConverting);
    EXPECT_EQ(r->ExtraRefs(), 0);
    EXPECT_EQ(r->Progress(), kRounds - 1);
}

// The list lets go while the threads still work; the last one out deletes the record.
TEST(DocumentThreads, LastReleaseDeletesOnceWhoeverComesLast) {
    TempFolder dir;
    std::string path = dir.File("closing.pdf");
    for (int round = 0; round < 50; ++round) {
        CDocumentList list;
        TDocumentInfo* r = list.Add(path);
        ASSERT_NE(r, nullptr);
        constexpr int kThreads = 3;
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            r->AddRef();
            workers.emplace_back([r, &go] {
                while (!go.load()) {
                }
                if (!r->HasState(dsCancelled))
                    r->SetImageCount(r->ImageCount() + 1);
                r->Release();
            });
        }
        r->SetStateBits(dsCancelled);
        go = true;
        list.Delete(0); // races with the workers' releases
        for (auto& t : workers)
            t.join();
        EXPECT_EQ(list.Count(), 0);
    }
}

} // namespace

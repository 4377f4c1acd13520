// The preparation thread against an office-file object whose parse the test drives.
#include "app/preparation/DocumentPrepare.h"
#include "app/documents/DocumentList.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/tests/PrepareTestSupport.h"
#include "platform/com/FailedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using com::ComPtr;
using preptest::FakeOfficeFile;
using preptest::kEnd;
using preptest::kStart;
using preptest::MessageLog;
using preptest::Msg;

namespace {

using preptest::PumpFor;
using preptest::PumpUntil;

// Fixture for tests that play two parts: the office-file object, by firing its parse events, and
// the main window, by pumping messages until the expected state is reached. Notices end up in
// log_, filed under a window letter ('M' main, 'P' preview) and the document's id. A test first
// waits for the thread to connect, since an event fired earlier has no listener.
class DocumentPrepare : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is global to the program, so it is reset before and after each test. One test
        // sets it.
        ApplicationClosing = false;
        std::string tmpl = (std::filesystem::temp_directory_path() / "appprep-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Taken before any preparation thread exists, as the baseline TearDown waits to return to.
        threads_ = preptest::ThreadCount();
    }
    void TearDown() override {
        // Every thread a test started has ended before its objects go.
        EXPECT_TRUE(PumpUntil([&] { return ended_.load() == started_; }));
        // ended_ is raised from OnTerminate, while the thread still exists. Waiting for the thread
        // count as well lets it finish before the list and the folder go.
        preptest::WaitForThreadCount(threads_);
        EXPECT_EQ(TDocumentPrepare::RunningCount(), 0);
        ApplicationClosing = false;
        list_.Clear();
        std::filesystem::remove_all(dir_);
    }

    // The temporary stream is closed at the end of its statement, so the file exists on disk
    // before the list is given its path.
    TDocumentInfo* AddDocument(const std::string& name) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path) << "x";
        return list_.Add(path);
    }
    // Starts a thread for the record; it frees itself when it ends.
    void Prepare(FakeOfficeFile* file, TDocumentInfo* record) {
        auto* t = new TDocumentPrepare(&log_.notifier);
        t->SetDocument(static_cast<IKivOfficeFile*>(file), record);
        // Set before Start, because a thread may end at once and its end must still be counted.
        // started_ grows only after a successful Start, otherwise TearDown would wait for an end
        // that never comes.
        t->OnTerminate = [this](TObject*) { ++ended_; };
        ASSERT_TRUE(t->Start());
        ++started_;
    }
    bool WaitConnected(FakeOfficeFile* file) {
        return PumpUntil([&] { return file->Sinks() == 1; });
    }
    // The count is the total since the test began, not the number of further ends to wait for.
    bool WaitEnded(int count) {
        return PumpUntil([&] { return ended_.load() >= count; });
    }
    // Keeps only the message codes, in order of arrival, so that whole sequences can be compared.
    std::vector<UINT> Messages(char window, DWORD id) const {
        std::vector<UINT> out;
        for (const Msg& m : log_.Of(window, id))
            out.push_back(m.msg);
        return out;
    }
    // The cancelled bit is set before the list lets go, so a thread still holding the record can
    // see that its document is closed. The caller must not use the record afterwards, so tests
    // copy its Id first.
    void Close(TDocumentInfo* record) {
        record->SetStateBits(dsCancelled);
        list_.Delete(list_.IndexOf(record));
    }

    std::string dir_;
    // Threads send through this log's notifier, so it has to outlive them. TearDown waits for
    // their end for that reason too.
    MessageLog log_;
    CDocumentList list_;
    std::atomic<int> ended_{0};
    int started_ = 0;
    size_t threads_ = 0;
};

TEST_F(DocumentPrepare, NormalParseSendsTheDocumentMessagesInOrder) {
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    file->images = 4;
    TDocumentInfo* r = AddDocument("three.pdf");
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    ASSERT_TRUE(PumpUntil([&] { return log_.Count('M', r->Id, WM_DOCSTATECHANGED) == 1; }));
    EXPECT_TRUE(r->HasState(dsPreparing));
    EXPECT_EQ(file->width, 200);
    EXPECT_EQ(file->height, 400);
    EXPECT_EQ(file->resizeMode, 1);
    // The running thread holds one extra reference on the record, which keeps it alive if the list
    // drops it. It is back to 0 once the thread has ended.
    EXPECT_EQ(r->ExtraRefs(), 1);

    for (LONG page = 0; page < 3; ++page) {
        file->FirePage(page, (page + 1) * kProgressScale / 3);
        // Waits for each page's notice before firing the next page, so the order 0, 1, 2 does not
        // depend on timing. The count is tested first because back() on an empty list is
        // undefined.
        ASSERT_TRUE(PumpUntil([&] {
            return log_.Count('M', r->Id, WM_FIRSTPAGEREADY) > 0 &&
                   log_.Of('M', r->Id, WM_FIRSTPAGEREADY).back().l == page;
        }));
    }
    file->FireComplete();
    ASSERT_TRUE(WaitEnded(1));
    // Delivers the notices posted just before the thread ended.
    PumpFor(20);

    std::vector<Msg> main = log_.Of('M', r->Id);
    // At least six: the start, three parsed pages, the completion and the end. It also guards the
    // indexing from the back below.
    ASSERT_GE(main.size(), 6u);
    EXPECT_EQ(main.front().msg, WM_DOCSTATECHANGED);
    EXPECT_EQ(main.front().l, kStart);
    EXPECT_EQ(main.back().msg, WM_DOCSTATECHANGED);
    EXPECT_EQ(main.back().l, kEnd);
    EXPECT_EQ(main[main.size() - 2].msg, WM_PARSECOMPLETE);
    EXPECT_EQ(main[main.size() - 2].l, 2);
    std::vector<LPARAM> pageValues;
    for (const Msg& m : log_.Of('M', r->Id, WM_PAGEPARSED))
        pageValues.push_back(m.l);
    EXPECT_EQ(pageValues, (std::vector<LPARAM>{0, 1, 2}));
    EXPECT_EQ(log_.Count('M', r->Id, WM_PREPAREERROR), 0u);
    // The preview gets the same notices in the same order.
    EXPECT_EQ(Messages('P', r->Id), Messages('M', r->Id));

    EXPECT_TRUE(r->HasAllStates(dsAdded | dsParsed));
    EXPECT_FALSE(r->HasState(dsPreparing | dsError));
    EXPECT_EQ(r->ImageCount(), 4);
    EXPECT_EQ(r->ExtraRefs(), 0);
    // A parse that completes by itself is not stopped by the thread.
    EXPECT_EQ(file->stops, 0);
}

TEST_F(DocumentPrepare, TheImageCountIsThereWhenThePreparingBitGoes) {
    // The window may ask for the count (image extraction) as soon as a document stops
    // preparing, while a slow count is still under way.
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    file->images = 4;
    // The delay holds the image count open for 300 ms. If the thread cleared the preparing bit
    // before storing the count, the check after the wait would read a count that is not there yet.
    file->imagesDelayMs = 300;
    TDocumentInfo* r = AddDocument("slow.pdf");
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    file->FireComplete();
    ASSERT_TRUE(PumpUntil([&] { return !r->HasState(dsPreparing); }));
    EXPECT_EQ(r->ImageCount(), 4);
    ASSERT_TRUE(WaitEnded(1));
}

TEST_F(DocumentPrepare, ErrorEventStopsParsingAndReportsTheCode) {
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    TDocumentInfo* r = AddDocument("broken.pdf");
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    file->FireError(KIV_E_UNSUPPORTED);
    ASSERT_TRUE(WaitEnded(1));
    PumpFor(20);

    // The whole list is compared, so a page, progress or completion notice after the error would
    // fail here.
    EXPECT_EQ(Messages('M', r->Id),
              (std::vector<UINT>{WM_DOCSTATECHANGED, WM_PREPAREERROR, WM_DOCSTATECHANGED}));
    EXPECT_EQ(log_.Of('M', r->Id, WM_PREPAREERROR).front().l,
              static_cast<LPARAM>(KIV_E_UNSUPPORTED));
    EXPECT_EQ(log_.Of('M', r->Id).back().l, kEnd);
    EXPECT_TRUE(r->HasAllStates(dsError | dsPrepareError));
    EXPECT_FALSE(r->HasState(dsParsed | dsPreparing));
    // On a failed document the progress field holds the error code instead of a position.
    EXPECT_EQ(r->Progress(), KIV_E_UNSUPPORTED);
    // At least once rather than exactly once: the test does not fix how often the thread asks for
    // the stop.
    EXPECT_GE(file->stops, 1);
}

TEST_F(DocumentPrepare, AFailedCallThatIsStoppedMarksTheDocumentFailed) {
    // The handler is shared by the whole program, so the previous one is kept and put back once
    // the thread has ended. Stop makes the failed page count raise com::ComError inside the
    // thread, which must catch it and turn it into a document error.
    auto previous = com::SetFailedCallHandler(
        [](const com::FailedCall&) { return com::FailedCallAnswer::Stop; });
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    file->pageCountResult = E_OUTOFMEMORY;
    TDocumentInfo* r = AddDocument("stuck.pdf");
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    file->FirePage(0, 5000); // the first page asks for the count
    ASSERT_TRUE(WaitEnded(1));
    PumpFor(20);
    com::SetFailedCallHandler(previous);

    // Failed, not left preparing: the tab and the preview say so.
    EXPECT_TRUE(r->HasAllStates(dsError | dsPrepareError));
    EXPECT_FALSE(r->HasState(dsPreparing));
    EXPECT_EQ(r->Progress(), E_OUTOFMEMORY);
    ASSERT_EQ(log_.Count('M', r->Id, WM_PREPAREERROR), 1u);
    EXPECT_EQ(log_.Of('M', r->Id, WM_PREPAREERROR).front().l, static_cast<LPARAM>(E_OUTOFMEMORY));
    EXPECT_GE(file->stops, 1);
}

TEST_F(DocumentPrepare, FailedStartSendsOnlyTheTwoStateNotices) {
    // The image count is a reported call; the thread ends cleanly whatever the answer.
    for (com::FailedCallAnswer answer :
         {com::FailedCallAnswer::Continue, com::FailedCallAnswer::Stop}) {
        int reports = 0;
        auto previous = com::SetFailedCallHandler([&](const com::FailedCall& call) {
            ++reports;
            EXPECT_EQ(call.hr, KIV_E_NOTOPEN);
            return answer;
        });
        ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
        file->startResult = KIV_E_NOTOPEN;
        file->imagesResult = KIV_E_NOTOPEN;
        TDocumentInfo* r = AddDocument("unopened.pdf");
        // ended_ keeps counting over both rounds, so the wait is for one more than before this
        // round.
        const int before = ended_;
        Prepare(file, r);
        ASSERT_TRUE(WaitEnded(before + 1));
        PumpFor(20);
        com::SetFailedCallHandler(previous);

        std::vector<Msg> main = log_.Of('M', r->Id);
        ASSERT_EQ(main.size(), 2u);
        EXPECT_EQ(main[0].l, kStart);
        EXPECT_EQ(main[1].l, kEnd);
        // Only the image count goes through the report. The failed start is answered to the thread
        // as an HRESULT, so it adds no second report.
        EXPECT_EQ(reports, 1);
        // Exact equality: neither parsed, preparing nor any error bit may be left after a failed
        // start.
        EXPECT_EQ(r->State(), dsAdded);
        EXPECT_FALSE(r->IsConvertible());
        EXPECT_EQ(r->ExtraRefs(), 0);
        EXPECT_EQ(TDocumentPrepare::RunningCount(), 0);
    }
}

// Five threads compete for three places. Connected sinks stand for running threads, since a
// waiting thread has not yet connected to its file.
TEST_F(DocumentPrepare, AtMostThreeRunAndEachWaitingOneFollows) {
    std::vector<ComPtr<FakeOfficeFile>> files;
    std::vector<TDocumentInfo*> records;
    for (int i = 0; i < 5; ++i) {
        files.push_back(com::MakeObject<FakeOfficeFile>());
        records.push_back(AddDocument("doc" + std::to_string(i) + ".pdf"));
        Prepare(files.back(), records.back());
    }
    auto connected = [&] {
        int n = 0;
        for (auto& f : files)
            n += f->Sinks() == 1;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return connected() == 3; }));
    // Gives a fourth thread time to get in, if the limit did not hold, before the count is checked
    // again.
    PumpFor(100);
    EXPECT_EQ(connected(), 3);
    EXPECT_EQ(TDocumentPrepare::RunningCount(), 3);

    // Each completed parse lets one waiting thread in.
    int done = 0;
    for (int round = 0; round < 5; ++round) {
        for (auto& f : files) {
            // A connected file may not have been started yet, so starts is tested too. Completing
            // it earlier would fire the event before its parse began.
            if (f->Sinks() == 1 && f->starts == 1) {
                f->FireComplete();
                break;
            }
        }
        ++done;
        ASSERT_TRUE(WaitEnded(done));
        // With five documents the connected count after each completion is 3, 3, 2, 1, 0: waiting
        // threads refill the place twice, then none are left.
        ASSERT_TRUE(PumpUntil([&] { return connected() == std::min(3, 5 - done); }));
        EXPECT_LE(TDocumentPrepare::RunningCount(), 3);
    }
    EXPECT_EQ(TDocumentPrepare::RunningCount(), 0);
    for (TDocumentInfo* r : records)
        EXPECT_TRUE(r->HasState(dsParsed));
}

TEST_F(DocumentPrepare, DocumentClosedWhileWaitingEndsWithoutNoticesOrCount) {
    std::vector<ComPtr<FakeOfficeFile>> running;
    for (int i = 0; i < 3; ++i) {
        running.push_back(com::MakeObject<FakeOfficeFile>());
        Prepare(running.back(), AddDocument("run" + std::to_string(i) + ".pdf"));
    }
    // All three places must be taken before the fourth thread is created, or it could run instead
    // of wait.
    for (auto& f : running)
        ASSERT_TRUE(WaitConnected(f));
    ComPtr<FakeOfficeFile> waiting = com::MakeObject<FakeOfficeFile>();
    TDocumentInfo* r = AddDocument("waiting.pdf");
    const DWORD id = r->Id;
    Prepare(waiting, r);
    PumpFor(30);
    // The list lets go at once; the waiting thread still holds the record.
    Close(r);
    // Only the waiting thread can be the one that ended, because the other three have not been
    // told that their parse is complete.
    ASSERT_TRUE(WaitEnded(1));
    EXPECT_TRUE(log_.Of('M', id).empty());
    EXPECT_TRUE(log_.Of('P', id).empty());
    EXPECT_EQ(waiting->starts, 0);
    EXPECT_EQ(waiting->Sinks(), 0u);
    EXPECT_EQ(TDocumentPrepare::RunningCount(), 3);

    // Lets the three running threads finish, as TearDown waits for all four.
    for (auto& f : running)
        f->FireComplete();
}

TEST_F(DocumentPrepare, DocumentClosedWhilePreparingStopsTheParseAndSendsNothingMore) {
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    TDocumentInfo* r = AddDocument("closing.pdf");
    const DWORD id = r->Id;
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    file->FirePage(0, 500000);
    ASSERT_TRUE(PumpUntil([&] { return log_.Count('M', id, WM_FIRSTPAGEREADY) == 1; }));

    Close(r);
    // Notices sent before the close are delivered now, so that the size taken next is a baseline
    // and any later message counts as a failure.
    Application->ProcessMessages(); // what was posted before the close
    const size_t seen = log_.all.size();
    ASSERT_TRUE(WaitEnded(1));
    PumpFor(30);
    EXPECT_EQ(log_.all.size(), seen);
    EXPECT_GE(file->stops, 1);
    // The thread disconnects its sink on this path too, so the file holds no reference to it
    // afterwards.
    EXPECT_EQ(file->Sinks(), 0u);
}

TEST_F(DocumentPrepare, ProgramClosingEndsRunningAndWaitingThreadsSilently) {
    std::vector<ComPtr<FakeOfficeFile>> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(com::MakeObject<FakeOfficeFile>());
        Prepare(files.back(), AddDocument("c" + std::to_string(i) + ".pdf"));
    }
    // Admission order is the scheduler's: any three run, the fourth waits.
    auto connected = [&] {
        int n = 0;
        for (auto& f : files)
            n += f->Sinks() == 1;
        return n;
    };
    const bool threeRunning = PumpUntil([&] { return connected() == 3; });
    // Set before the result of the wait is asserted. If fewer than three had connected, an early
    // return would otherwise leave TearDown waiting for threads that nobody completes.
    ApplicationClosing = true;
    ASSERT_TRUE(threeRunning);
    Application->ProcessMessages();
    const size_t seen = log_.all.size();
    ASSERT_TRUE(WaitEnded(4));
    PumpFor(30);
    // A progress tick already on its way when the flag was set may still arrive; no end,
    // error or state notice does.
    for (size_t i = seen; i < log_.all.size(); ++i)
        EXPECT_EQ(log_.all[i].msg, WM_PARSEPROGRESS) << i;
    int neverStarted = 0;
    for (auto& f : files)
        neverStarted += f->starts == 0;
    // Four threads for three places: the one left waiting must end without ever starting its
    // parse.
    EXPECT_EQ(neverStarted, 1);
    for (auto& f : files)
        EXPECT_EQ(f->Sinks(), 0u);
}

// The file jumps straight to full progress, while the notices must climb. With a step of S they
// carry 2S, 4S, 6S and so on.
TEST_F(DocumentPrepare, ReportedProgressClimbsInStepsInsteadOfJumping) {
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    TDocumentInfo* r = AddDocument("climb.pdf");
    Prepare(file, r);
    ASSERT_TRUE(WaitConnected(file));
    file->FireFileProgress(0, kProgressScale);
    // Waits for several steps before completing, so that there is a climb to measure.
    ASSERT_TRUE(PumpUntil([&] { return log_.Count('M', r->Id, WM_PARSEPROGRESS) >= 4; }));
    file->FireComplete();
    ASSERT_TRUE(WaitEnded(1));
    PumpFor(20);

    std::vector<Msg> steps = log_.Of('M', r->Id, WM_PARSEPROGRESS);
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps[0].l, 2 * TDocumentPrepare::kProgressStep);
    for (size_t i = 1; i < steps.size(); ++i) {
        // Full scale may be reached by a shorter or longer last step, so the even spacing is
        // checked only below it.
        if (steps[i].l == kProgressScale)
            break;
        EXPECT_EQ(steps[i].l - steps[i - 1].l, 2 * TDocumentPrepare::kProgressStep) << i;
    }
    // The record may already be ahead of the last notice sent, but never behind it.
    EXPECT_GE(r->Progress(), steps.back().l);
}

// Start must refuse four cases: a record added under a path with no file, a cancelled record, a
// missing office-file object and a missing record. The refusal has to leave no trace: no notice,
// no parse and no extra reference.
TEST_F(DocumentPrepare, StartRefusesADocumentThatIsNotReady) {
    ComPtr<FakeOfficeFile> file = com::MakeObject<FakeOfficeFile>();
    TDocumentInfo* placeholder = list_.Add("empty");
    ASSERT_NE(placeholder, nullptr);
    TDocumentInfo* closed = AddDocument("closed.pdf");
    closed->ReplaceState(dsCancelled);
    TDocumentInfo* plain = AddDocument("plain.pdf");

    struct Case {
        IUnknown* object;
        TDocumentInfo* record;
    } cases[] = {{static_cast<IKivOfficeFile*>(file.Get()), placeholder},
                 {static_cast<IKivOfficeFile*>(file.Get()), closed},
                 {nullptr, plain},
                 {static_cast<IKivOfficeFile*>(file.Get()), nullptr}};
    for (const Case& c : cases) {
        auto* t = new TDocumentPrepare(&log_.notifier);
        t->SetDocument(c.object, c.record);
        EXPECT_FALSE(t->Start());
        EXPECT_TRUE(t->Suspended());
        // A thread that never started does not free itself, so the test has to delete it here.
        delete t;
    }
    PumpFor(20);
    EXPECT_TRUE(log_.all.empty());
    EXPECT_EQ(file->starts, 0);
    for (TDocumentInfo* r : {placeholder, closed, plain})
        EXPECT_EQ(r->ExtraRefs(), 0);
}

} // namespace

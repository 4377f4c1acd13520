// The thumbnail thread: one WM_DRAWTHUMBNAIL per page, sent and waited for, while the page
// count grows; it ends when the parse is complete and every page was requested, or when told.
#include "app/thumbnails/ThreadWaitThumbnail.h"
#include "app/documents/DocumentMessages.h"
#include "app/thumbnails/tests/ThumbTestSupport.h"

#include <functional>
#include <utility>

using thumbtest::FakeOfficeFile;

namespace {

using thumbtest::PumpUntil;

// The window belongs to the test's thread, so the worker's messages are handled only while a test
// pumps. The handler notes each message and then calls onDraw, which lets a test change the file
// or the thread while the worker waits for the reply.
class ThumbnailThread : public ::testing::Test {
protected:
    void SetUp() override {
        window = AllocateHWnd([this](TMessage& m) {
            if (m.Msg == WM_DRAWTHUMBNAIL) {
                // Noted before onDraw runs, so the page during which a test stops the thread is
                // still in the list.
                got.emplace_back(static_cast<LONG>(m.WParam), static_cast<LONG>(m.LParam));
                if (onDraw)
                    onDraw(static_cast<LONG>(m.LParam));
            }
            m.Result = 0;
        });
        file = com::MakeObject<FakeOfficeFile>();
    }
    void TearDown() override {
        // Only a thread that was never started is deleted here; a started one is waited for
        // instead.
        if (thread && !started)
            delete thread;
        // The window and the fixture must outlive the run, because the worker sends to the one and
        // its end handler writes to the other.
        EXPECT_TRUE(PumpUntil([&] { return ended || !started; }));
        DeallocateHWnd(window);
    }

    void Start() {
        thread = new TThreadWaitThumbnail();
        thread->SetFile(file.Get());
        thread->SetWindow(window);
        thread->OnTerminate = [this](TObject*) { ended = true; };
        // Set before the thread runs, so that TearDown never deletes a running thread.
        started = true;
        thread->Start();
    }

    HWND window = nullptr;
    com::ComPtr<FakeOfficeFile> file;
    TThreadWaitThumbnail* thread = nullptr;
    bool started = false;
    bool ended = false;
    std::vector<std::pair<LONG, LONG>> got; // (page count, page)
    std::function<void(LONG)> onDraw;
};

TEST_F(ThumbnailThread, AParsedDocumentGetsOneMessagePerPage) {
    file->pages = 5;
    file->complete = true;
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(got, (std::vector<std::pair<LONG, LONG>>{{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}}));
}

TEST_F(ThumbnailThread, FollowsThePageCountWhileTheDocumentParses) {
    file->pages = 2;
    // Page 1 is announced with the old count of 2. The worker waits for this handler, so it meets
    // the new count before it decides whether to go on, and pages 2 and 3 carry 4.
    onDraw = [&](LONG page) {
        if (page == 1) {
            file->pages = 4;
            file->complete = true;
        }
    };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(got, (std::vector<std::pair<LONG, LONG>>{{2, 0}, {2, 1}, {4, 2}, {4, 3}}));
}

TEST_F(ThumbnailThread, WaitsForPagesUntilTheParseCompletes) {
    Start();
    // The condition never holds, so this pumps for the full 50 milliseconds and gives an unwanted
    // message time to show up.
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(ended);
    file->pages = 1;
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 1; }));
    // Every known page has been requested, but the parse is still open, so the thread must stay.
    EXPECT_FALSE(ended);
    file->complete = true;
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(ThumbnailThread, AClearedWindowGetsNoMoreMessages) {
    file->pages = 4;
    file->complete = true;
    // The window is taken away during page 1. Pages 2 and 3 are not announced, yet the thread
    // still reaches its end.
    onDraw = [&](LONG page) {
        if (page == 1)
            thread->SetWindow(nullptr);
    };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(got, (std::vector<std::pair<LONG, LONG>>{{4, 0}, {4, 1}}));
}

TEST_F(ThumbnailThread, EndsWhenTerminated) {
    file->pages = 3; // never complete
    // The parse never completes, so this call, made during the first page, is what ends the
    // thread.
    onDraw = [&](LONG) { thread->Terminate(); };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(ThumbnailThread, WithoutAWindowNothingIsSent) {
    file->pages = 3;
    file->complete = true;
    thread = new TThreadWaitThumbnail();
    thread->SetFile(file.Get());
    thread->OnTerminate = [this](TObject*) { ended = true; };
    // Start() would set a window, so its other steps are repeated here, including the flag
    // TearDown looks at.
    started = true;
    thread->Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_TRUE(got.empty());
}

TEST_F(ThumbnailThread, HoldsOneReferenceAndGivesItBack) {
    // AddRef returns the raised count, so taking 1 off gives the count before the call, and the
    // Release restores it. With one holder, AddRef gives 2 and base is 1.
    const ULONG base = file->AddRef() - 1;
    file->Release();
    // Kept out of the fixture's thread member, as the test deletes this one itself.
    auto* t = new TThreadWaitThumbnail();
    t->SetFile(file.Get());
    EXPECT_EQ(t->File(), static_cast<IKivOfficeFile*>(file.Get()));
    EXPECT_EQ(file->AddRef() - 1, base + 1);
    file->Release();
    // A second object replaces the first.
    auto other = com::MakeObject<FakeOfficeFile>();
    t->SetFile(other.Get());
    EXPECT_EQ(file->AddRef() - 1, base);
    file->Release();
    // A thread that never ran gives its reference back when freed.
    const ULONG otherBase = other->AddRef() - 1;
    other->Release();
    delete t;
    // otherBase was read while the thread held its reference, so freeing the thread leaves one
    // less.
    EXPECT_EQ(other->AddRef() - 1, otherBase - 1);
    other->Release();

    // After the run the reference is given back too.
    file->pages = 1;
    file->complete = true;
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(file->AddRef() - 1, base);
    file->Release();
}

} // namespace

namespace {

// The frame lets go of a running thread by clearing its end handler on the UI thread.
TEST_F(ThumbnailThread, TheEndHandlerMayBeClearedWhileTheThreadRuns) {
    file->pages = 2;
    onDraw = [&](LONG) {
        // With the handler gone nothing else would set the ended flag, so it is set by hand below;
        // otherwise TearDown would wait in vain.
        thread->OnTerminate = nullptr;
        thread->SetWindow(nullptr);
        thread->Terminate();
        ended = true; // the fixture waits for nothing more
    };
    Start();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    // Pumps a little longer, so that a message sent after the window was cleared would be noticed.
    thumbtest::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(got.size(), 1u);
}

} // namespace

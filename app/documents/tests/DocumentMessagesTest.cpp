/*
 * Checks message numbers, the packing of the state parameter and the delivery of notifications to
 * a main and a preview window. Both windows append to one log as messages are handled, so its
 * order is the order of delivery. Posted messages appear only once the queue is pumped, while sent
 * ones are handled before the call returns.
 */
#include "app/documents/DocumentMessages.h"
#include "platform/vcl/tests/VclTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two windows that log what reaches them, "M" for the main window, "P" for the preview.
class DocumentMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = AllocateHWnd([this](TMessage& m) { Log("M", m); });
        preview = AllocateHWnd([this](TMessage& m) {
            Log("P", m);
            // An answer derived from WParam shows whose result a send returns: 9 gives 1009. The
            // main window sets none.
            m.Result = static_cast<LRESULT>(m.WParam) + 1000;
        });
        notifier.SetMainWindow(main);
        notifier.SetPreviewWindow(preview);
    }
    void TearDown() override {
        DeallocateHWnd(main);
        DeallocateHWnd(preview);
    }
    void Log(const char* who, const TMessage& m) {
        // Skips system messages, which would otherwise disturb the expected log.
        if (m.Msg >= WM_USER)
            log.push_back(std::string(who) + std::to_string(m.Msg) + ":" +
                          std::to_string(m.WParam) + ":" + std::to_string(m.LParam));
    }

    HWND main = nullptr, preview = nullptr;
    TDocumentNotifier notifier;
    std::vector<std::string> log; // UI thread only
};

TEST_F(DocumentMessagesTest, NumbersAndStateParameter) {
    EXPECT_EQ(WM_PAGEPARSED, WM_USER + 101);
    EXPECT_EQ(WM_DOCSTATECHANGED, 1147u);
    EXPECT_EQ(WM_CONVERTCOMPLETE, 1151u);
    // The kind fills the high word and the phase the low word: 7 and 0xFF05 here. Kind 11 with
    // phase 1 gives 0x000B0001, logged below as 720897.
    LPARAM opening = MakeDocStateParam(dskOpening, kPhaseOpening);
    EXPECT_EQ(opening, 0x0007FF05);
    EXPECT_EQ(DocStateKind(opening), dskOpening);
    EXPECT_EQ(DocStatePhase(opening), kPhaseOpening);
    EXPECT_EQ(MakeDocStateParam(dskQueued, kPhaseStart), 0x000B0001);
    EXPECT_EQ(MakeDocStateParam(dskFromRecord, kPhaseEnd), 0);
    EXPECT_EQ(static_cast<LONG>(kRedrawWatermark), -242);
}

TEST_F(DocumentMessagesTest, PostNotifyReachesMainThenPreviewInOrder) {
    notifier.PostNotify(WM_PARSEPROGRESS, 3, 500000);
    notifier.PostNotify(WM_DOCSTATECHANGED, 3, MakeDocStateParam(dskQueued, kPhaseStart));
    notifier.PostToPreview(WM_DOCSTATECHANGED, 3, MakeDocStateParam(dskQueued, kPhaseStart));
    notifier.PostToMain(WM_CONVERTCOMPLETE, 0, 0);
    EXPECT_TRUE(log.empty()); // posted, not yet delivered
    // Two PostNotify calls reach both windows and the two single posts one each, which makes six
    // entries.
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 6; }));
    const std::vector<std::string> expected = {"M1135:3:500000", "P1135:3:500000", "M1147:3:720897",
                                               "P1147:3:720897", "P1147:3:720897", "M1151:0:0"};
    EXPECT_EQ(log, expected);
}

TEST_F(DocumentMessagesTest, SendNotifyFromWorkerWaitsForBothWindows) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> done{false};
    std::thread printer([&] {
        result = notifier.SendNotify({WM_DOCSTATECHANGED, 9, MakeDocStateParam(dskPrinting, 1)});
        done = true;
    });
    // Pump before joining: the worker waits for windows that this thread serves, so an earlier
    // join would hang.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    printer.join();
    EXPECT_EQ(result.load(), 1009); // the preview's answer
    const std::vector<std::string> expected = {"M1147:9:524289", "P1147:9:524289"};
    EXPECT_EQ(log, expected);
}

TEST_F(DocumentMessagesTest, UnboundOrDeadWindowsAreSkipped) {
    TDocumentNotifier empty;
    empty.PostNotify(WM_NEXTPAGE, 1, 0);
    EXPECT_EQ(empty.SendNotify({WM_PREVPAGE, 1, 100}), 0);
    EXPECT_FALSE(empty.PostToMain(WM_CONVERTCOMPLETE, 0, 0));

    HWND gone = AllocateHWnd([](TMessage&) {});
    DeallocateHWnd(gone);
    notifier.SetMainWindow(gone);
    notifier.PostNotify(WM_NEXTPAGE, 1, 0);
    // The send is handled at once, so its entry comes before that of the page message posted
    // earlier. The dead main window logs nothing.
    EXPECT_EQ(notifier.SendToPreview(WM_DRAWTHUMBNAIL, 4, 2), 1004);
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    const std::vector<std::string> expected = {"P1127:4:2", "P1128:1:0"};
    EXPECT_EQ(log, expected);
}

} // namespace

// Failed calls and escaped exceptions reach the user once per kind, from any thread.
#include "app/dialogs/FailureReports.h"
#include "app/dialogs/FailureTexts.h"
#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/MessageText.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "platform/vcl/Messages.h"

#include <thread>

namespace {

using Hook = std::function<void(TFormMessageDlg*)>;

// What a dialog showed, copied inside the hook so that it can be checked after the dialog has
// closed.
struct Shown {
    uint8_t kind;
    std::string text;
};

// Fails the same call twice and lets the second exception reach the application handler; the
// reports and the exception together may give one message. A different exception then gives a
// second one.
TEST(FailureReports, AFailedCallIsShownOnceWithItsExceptionAndTheWindowGoesOn) {
    std::vector<Shown> shown;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        shown.push_back({d->Kind(), d->edMsg->Text()});
        // Ends the modal loop; without it the test would wait for a user.
        d->SetModalResult(mrOk);
    });
    {
        // Installed for this block alone, so the call after it runs with the reports removed.
        appdlg::TFailureReports reports;
        // The call's report, then its exception as it escapes the handler that made the call.
        EXPECT_THROW(com::CheckCall(E_FAIL, "IKivOfficeFile::GetPageCount"), com::ComError);
        try {
            com::CheckCall(E_FAIL, "IKivOfficeFile::GetPageCount");
        } catch (...) {
            Application->HandleException(nullptr);
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, kMsgError);
        EXPECT_NE(shown[0].text.find("IKivOfficeFile::GetPageCount"), std::string::npos)
            << shown[0].text;
        // The placeholder must have been replaced by the details of the failure.
        EXPECT_EQ(shown[0].text.find("%1"), std::string::npos);

        // Another kind is shown; an exception of no known kind too.
        try {
            throw std::runtime_error("the page list is broken");
        } catch (...) {
            Application->HandleException(nullptr);
        }
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].text.find("the page list is broken"), std::string::npos);
        EXPECT_EQ(reports.ShownCount(), 2);
    }
    // Uninstalled: the default report again (stderr, Stop), nothing shown.
    EXPECT_THROW(com::CheckCall(E_FAIL, "IKivOfficeFile::Open"), com::ComError);
    // Still 2: the last failure threw but opened no dialog.
    EXPECT_EQ(shown.size(), 2u);
}

// Three threads fail the same call while the UI thread is not handling messages. The message must
// wait for that thread and appear once.
TEST(FailureReports, ACascadeFromWorkersIsShownOnceOnTheUiThread) {
    std::vector<Shown> shown;
    std::vector<bool> onUiThread;
    ScopedHook<Hook> hook(TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
        shown.push_back({d->Kind(), d->edMsg->Text()});
        onUiThread.push_back(IsMainThread());
        d->SetModalResult(mrOk);
    });
    appdlg::TFailureReports reports;
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([] {
            try {
                com::CheckCall(E_OUTOFMEMORY, "IKivOfficeFile::StartParse");
            } catch (const com::ComError&) {
            }
        });
    // Joined before messages are handled, so a report that waited for the UI thread would hang
    // here.
    for (auto& w : workers)
        w.join();
    // Waits up to about half a second, 50 rounds of 10 ms, and stops at the first message.
    for (int i = 0; i < 50 && shown.empty(); ++i) {
        Application->ProcessMessages();
        Sleep(10);
    }
    // Further rounds give a second, unwanted message the chance to appear before the count is
    // checked.
    for (int i = 0; i < 10; ++i)
        Application->ProcessMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(onUiThread[0]);
    EXPECT_NE(shown[0].text.find("IKivOfficeFile::StartParse"), std::string::npos);
}

} // namespace

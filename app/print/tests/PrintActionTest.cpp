// The Print action with the main window's parts bound by the test, its messages recorded and
// the print dialog answered through its hooks.
#include "app/print/PrintAction.h"
#include "app/dialogs/DialogEnv.h"
#include "app/dialogs/MessageDlg.h"
#include "app/print/tests/PrintTestSupport.h"
#include "app/tests/AppTestSupport.h"
#include "platform/lang/SiLang.h"
#include "platform/vcl/Dialogs.h"

#include <gtest/gtest.h>

using com::ComPtr;
using printtest::FakePrintFile;
using printtest::kPrintEnd;
using printtest::kPrintStart;

namespace {

::testing::Environment* const kLangEnv =
    ::testing::AddGlobalTestEnvironment(new apptest::LangEnvironment(FOLIOPORT_LANG_FILE));

struct Shown {
    std::string text;
    uint8_t kind;
    uint16_t buttons;
};

// Binds the action to the members below, so a test steers a run by setting fields and calling Run.
// The lambdas read the fields when they are called, which lets a test put a new `file` or another
// answer in place between two runs.
class PrintAction : public printtest::PrintFixture {
protected:
    void SetUp() override {
        PrintFixture::SetUp();
        owner = new TComponent(nullptr);
        action = new TPrintAction(owner, &log.notifier,
                                  CreateFormLang(owner, "TAppDataModule", "siLang"));
        file = com::MakeObject<FakePrintFile>();
        record = AddDocument("report.pdf");
        auto& b = action->Bindings;
        b.TabIndex = [this] { return tabIndex; };
        b.TabCount = [] { return 1; };
        b.GetDocument = [this](TDocumentInfo*& r, ComPtr<IUnknown>& f) {
            r = record;
            f = static_cast<IKivOfficeFile*>(file.Get());
        };
        b.PreviewPageIndex = [this] { return previewPage; };
        b.PrinterCount = [this] { return printers; };
        b.ShowMessage = [this](const std::string& text, uint8_t kind, uint16_t buttons) {
            shown.push_back({text, kind, buttons});
            return answer;
        };
        // The job is still suspended here, so it is being watched before it can end.
        b.JobCreated = [this](TDocumentPrint* job) { Watch(job); };
        TPrintRangeDialog::ExecuteHook = [this](TPrintRangeDialog& d) {
            ++dialogs;
            // What the action offered is copied first, because the answer below overwrites ToPage.
            // FromPage and ToPage are written for every kind of range, though they decide the
            // pages only with prPageNums.
            seen = {d.MinPage, d.MaxPage, d.ToPage, d.Options};
            d.PrintRange = range;
            d.FromPage = from;
            d.ToPage = to;
            return accept;
        };
    }
    void TearDown() override {
        // The hook is static and holds this fixture's address, so it must be cleared before the
        // fixture goes.
        TPrintRangeDialog::ExecuteHook = nullptr;
        PrintFixture::TearDown();
        // The action is not deleted separately, as it belongs to this owner.
        delete owner;
    }
    // WaitEnded must also succeed when the action created no job, which the tests of refusals rely
    // on. A failed ASSERT in here leaves only this helper; the calling test goes on.
    void Run() {
        action->actPrint_Execute(nullptr);
        ASSERT_TRUE(WaitEnded());
    }
    // Leaves out the probe, whose page is -1, so one entry remains for each page sent to print.
    std::vector<std::string> Settings() const {
        std::vector<std::string> out;
        for (const printtest::PrintCall& c : file->Calls())
            if (c.page >= 0)
                out.push_back(c.settings);
        return out;
    }

    TComponent* owner = nullptr;
    TPrintAction* action = nullptr;
    ComPtr<FakePrintFile> file;
    TDocumentInfo* record = nullptr;
    int tabIndex = 0;
    DWORD previewPage = 0;
    int printers = 1;
    int answer = mrOk;
    std::vector<Shown> shown;
    int dialogs = 0;
    struct {
        int MinPage, MaxPage, ToPage;
        TPrintDialogOptions Options;
    } seen{};
    bool accept = true;
    TPrintRange range = prAllPages;
    int from = 0, to = 0;
};

TEST_F(PrintAction, NothingHappensWithoutATabADocumentOrPages) {
    tabIndex = 1; // not below the tab count
    Run();
    // The tab is valid again for the second run, but now the document has no pages, which also
    // ends the action without a message.
    file->pages = 0;
    tabIndex = 0;
    Run();
    EXPECT_EQ(dialogs, 0);
    action->Bindings.GetDocument = [](TDocumentInfo*& r, ComPtr<IUnknown>& f) {
        r = nullptr;
        f.Reset();
    };
    Run();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(file->Calls().empty());
}

TEST_F(PrintAction, RefusalsShowTheirMessagesAndOpenNoDialog) {
    // Each obstacle is lifted before the next one is set, so every run meets a single one and
    // three runs give three messages.
    printers = 0;
    Run();
    printers = 1;
    record->SetStateBits(dsPreparing);
    Run();
    record->ClearStateBits(dsPreparing);
    file->permissions = KIV_PERM_ALL & ~KIV_PERM_PRINT;
    Run();

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "No printer is installed.");
    EXPECT_EQ(shown[0].kind, kMsgInformation);
    EXPECT_EQ(shown[0].buttons, MsgBtn(mbOK));
    EXPECT_EQ(shown[1].text,
              "The document report.pdf cannot be printed yet: it is still being read.");
    EXPECT_EQ(shown[1].kind, kMsgInformation);
    EXPECT_EQ(shown[2].text, "The document report.pdf does not allow printing.");
    EXPECT_EQ(shown[2].kind, kMsgError);
    EXPECT_EQ(shown[2].buttons, MsgBtn(mbOK));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(file->Calls().empty());
}

TEST_F(PrintAction, TheStoredEnglishTextStandsInWithoutALanguage) {
    TPrintAction bare(owner, &log.notifier, nullptr);
    // Text returns the pattern with its %1 still in place; the document's name goes in only when a
    // message is shown. A key without a stored text, such as errPrint4 below, gives an empty
    // string.
    EXPECT_EQ(bare.Text("errPrint2"),
              "The document %1 cannot be printed yet: it is still being read.");
    EXPECT_EQ(bare.Text("errPrint4"), "");
}

TEST_F(PrintAction, TheDialogOffersThePagesAndItsRangeChoosesThem) {
    struct {
        TPrintRange range;
        int from, to;
        DWORD preview;
        std::vector<LONG> printed;
    } cases[] = {
        {prAllPages, 0, 0, 3, {0, 1, 2, 3, 4}},
        {prSelection, 0, 0, 3, {3}}, // the page the preview shows
        {prPageNums, 2, 4, 0, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps the recorded pages of one run apart from those of the
        // next, while `ends` and the notices add up over all three.
        file = com::MakeObject<FakePrintFile>();
        range = c.range;
        from = c.from;
        to = c.to;
        previewPage = c.preview;
        Run();
        // The dialog counts from 1 but the preview and the file from 0: the range 2 to 4 prints 1,
        // 2 and 3, while preview page 3 prints as 3.
        EXPECT_EQ(file->Pages(), c.printed) << c.range;
        EXPECT_EQ(seen.MinPage, 1);
        EXPECT_EQ(seen.MaxPage, 5);
        EXPECT_EQ(seen.ToPage, 5);
        EXPECT_TRUE(seen.Options.Contains(poPageNums));
        EXPECT_TRUE(seen.Options.Contains(poSelection));
    }
    EXPECT_EQ(ends.size(), 3u);
    EXPECT_EQ(States('M', record), (std::vector<LPARAM>{kPrintStart, kPrintEnd, kPrintStart,
                                                        kPrintEnd, kPrintStart, kPrintEnd}));
}

TEST_F(PrintAction, CancellingTheDialogPrintsNothing) {
    accept = false;
    Run();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(watched, 0);
    // The probe would be recorded as a call too, so an empty list shows that the dialog comes
    // before it.
    EXPECT_TRUE(file->Calls().empty());
}

TEST_F(PrintAction, TheClassLibraryDialogHookAnswersWhenTheDialogHasNoHookOfItsOwn) {
    TPrintRangeDialog::ExecuteHook = nullptr;
    std::vector<DialogKind> asked;
    bool accepted = false;
    auto previous = vcl::SetDialogHook([&](const DialogRequest& r, DialogAnswer& a) {
        asked.push_back(r.kind);
        a.accepted = accepted;
        // True marks the request as answered; with false, Execute would go on to the desktop's
        // dialog. Only `accepted` is set, so the range stays as it was and the second run prints
        // all five pages.
        return true;
    });
    Run();
    EXPECT_TRUE(file->Calls().empty());
    accepted = true;
    Run();
    // The hook is global and refers to this test's local variables, so the earlier one has to be
    // back before they go.
    vcl::SetDialogHook(previous);
    EXPECT_EQ(asked, (std::vector<DialogKind>{DialogKind::Print, DialogKind::Print}));
    EXPECT_EQ(file->Pages(), (std::vector<LONG>{0, 1, 2, 3, 4}));
}

TEST_F(PrintAction, AnOutOfAreaPageAsksWhetherToFit) {
    // Mode 0 is what the answer Yes must lead to, and mode 2 what No must lead to.
    const std::string fitted = "<PrintSettings><Mode>0</Mode></PrintSettings>";
    const std::string actual = "<PrintSettings><Mode>2</Mode></PrintSettings>";
    struct {
        int answer;
        std::vector<std::string> settings;
    } cases[] = {
        {mrYes, {fitted, fitted, fitted, fitted, fitted}},
        {mrNo, {actual, actual, actual, actual, actual}},
        {mrCancel, {}},
    };
    // Only Yes and No lead to a printed job, which makes the four notices counted at the end: a
    // start and an end for each.
    for (const auto& c : cases) {
        file = com::MakeObject<FakePrintFile>();
        file->probeResult = kPrintOutOfArea;
        shown.clear();
        answer = c.answer;
        Run();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Print out of Area. Fit to area?");
        EXPECT_EQ(shown[0].kind, kMsgConfirmation);
        EXPECT_EQ(shown[0].buttons, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel));
        EXPECT_EQ(Settings(), c.settings) << c.answer;
        // The probe itself always asks for the actual size.
        EXPECT_EQ(file->Calls().front().settings, actual);
    }
    // The cancelled job never announced itself.
    EXPECT_EQ(States('M', record).size(), 4u);
}

TEST_F(PrintAction, ADocumentAlreadyPrintingEndsSilentlyAtTheProbe) {
    // Set by hand, the bit stands for another job at work on the same record. The probe then
    // refuses without asking the file, and the action gives up without a message.
    record->SetStateBits(dsPrinting);
    Run();
    EXPECT_TRUE(file->Calls().empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(States('M', record).empty());
    EXPECT_TRUE(record->HasState(dsPrinting));
    // No job ran that would clear the bit, so the test does it.
    record->ClearStateBits(dsPrinting);
}

} // namespace

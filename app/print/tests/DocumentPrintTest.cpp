// The print thread against an office-file object that records what it is asked to print.
#include "app/print/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

using com::ComPtr;
using printtest::FakePrintFile;
using printtest::kPrintEnd;
using printtest::kPrintStart;

namespace {

const std::string kMode2 = "<PrintSettings><Mode>2</Mode></PrintSettings>";

TEST(PrintSettingsXml, IsTheModeThenTheTailWithoutBlanks) {
    struct {
        LONG mode;
        std::u16string tail;
        std::string xml;
    } cases[] = {
        {2, u"", kMode2},
        {0, u"", "<PrintSettings><Mode>0</Mode></PrintSettings>"},
        {-7, u"", "<PrintSettings><Mode>-7</Mode></PrintSettings>"},
        {2, u"<Scale>50</Scale><Center>None</Center>",
         "<PrintSettings><Mode>2</Mode><Scale>50</Scale><Center>None</Center></PrintSettings>"},
        // A tail is placed as it stands, other scripts included.
        {1, u"<W t=\"\u0416\u00e9\"/>",
         "<PrintSettings><Mode>1</Mode><W t=\"\u0416\u00e9\"/></PrintSettings>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::Utf16ToUtf8(BuildPrintSettings(c.mode, c.tail)), c.xml);
}

using DocumentPrint = printtest::PrintFixture;

TEST_F(DocumentPrint, PagesTwoToThreeOfFivePrintOnTheWorkerWithOneNewPageBetween) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    TDocumentInfo* r = AddDocument("five.pdf");
    std::atomic<int> printingSeen{0};
    // Counts the pages during which the record carries dsPrinting. The counter is atomic because
    // this runs on the job's thread and is read on the test's.
    file->onPage = [&](LONG) { printingSeen += r->HasState(dsPrinting) ? 1 : 0; };

    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    // Binding has already filled in the whole range, 1 to the file's 5 pages, and taken one extra
    // reference on the record. The setters below then narrow the range.
    EXPECT_EQ(job->FirstPage(), 1);
    EXPECT_EQ(job->LastPage(), 5);
    EXPECT_EQ(r->ExtraRefs(), 1);
    job->SetFirstPage(2);
    job->SetLastPage(3);
    Watch(job);
    // After Start the test leaves the job pointer alone and reads the outcome from `ends` once
    // WaitEnded has returned. No test here deletes a started job, only one that never ran.
    ASSERT_TRUE(job->Start(u"<Scale>80</Scale>", 2));
    ASSERT_TRUE(WaitEnded());

    const auto calls = file->Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The job counts pages from 1 and the office file from 0, so the range 2 to 3 reaches the file
    // as 1 and 2.
    EXPECT_EQ(file->Pages(), (std::vector<LONG>{1, 2}));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].onWorker);
        EXPECT_TRUE(calls[i].hadContext);
        EXPECT_EQ(calls[i].printerPage, int(i) + 1); // exactly one new sheet between them
        EXPECT_EQ(calls[i].settings,
                  "<PrintSettings><Mode>2</Mode><Scale>80</Scale></PrintSettings>");
    }
    EXPECT_EQ(printingSeen.load(), 2);
    EXPECT_EQ(ends[0].result, S_OK);
    EXPECT_EQ(ends[0].pages, 2);
    EXPECT_TRUE(std::filesystem::exists(dir + "/out.pdf"));

    // Both windows were told of the start and the end, and the record is as before.
    EXPECT_EQ(States('M', r), (std::vector<LPARAM>{kPrintStart, kPrintEnd}));
    EXPECT_EQ(States('P', r), (std::vector<LPARAM>{kPrintStart, kPrintEnd}));
    EXPECT_FALSE(r->HasState(dsPrinting));
    EXPECT_EQ(r->ExtraRefs(), 0);
}

// Each row gives the range set before binding, the range set after it, and the 0-based pages that
// must reach the file. With 5 pages, a preset last page of 9 is cut to 5, and first 4 with last 2
// prints page 4 alone, which the file sees as 3.
TEST_F(DocumentPrint, RangeDefaultsAndALastPageBelowTheFirst) {
    struct {
        LONG presetFirst, presetLast, setFirst, setLast;
        std::vector<LONG> printed;
    } cases[] = {
        {0, 0, 0, 0, {0, 1, 2, 3, 4}}, // all pages
        {0, 9, 0, 0, {0, 1, 2, 3, 4}}, // a last page beyond the count is the count
        {3, 0, 0, 0, {2, 3, 4}},       // a first page set before binding is kept
        {0, 0, 4, 2, {3}},             // last below first: the first page only
        {0, 0, 5, 5, {4}},
    };
    for (const auto& c : cases) {
        ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
        TDocumentInfo* r = AddDocument("doc.pdf");
        auto* job = new TDocumentPrint(&log.notifier);
        // The presets are passed on even when they are 0, which binding treats as not set. In the
        // row with first page 3 the last page becomes 5, so the file is asked for 2, 3 and 4.
        job->SetFirstPage(c.presetFirst);
        job->SetLastPage(c.presetLast);
        job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
        // Here a 0 in the table means the setter is not called at all, so the range worked out by
        // the binding stands.
        if (c.setFirst)
            job->SetFirstPage(c.setFirst);
        if (c.setLast)
            job->SetLastPage(c.setLast);
        // The running number gives each row an output file of its own.
        Watch(job, "range" + std::to_string(watched) + ".pdf");
        ASSERT_TRUE(job->Start(u"", 2));
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(file->Pages(), c.printed) << c.presetFirst << " " << c.setFirst;
        EXPECT_EQ(ends.back().pages, LONG(c.printed.size()));
    }
}

TEST_F(DocumentPrint, ClosingTheDocumentOrTheProgramEndsTheJobAfterTheCurrentPage) {
    for (bool program : {false, true}) {
        ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
        TDocumentInfo* r = AddDocument("closing.pdf");
        // Closed while page 2 prints.
        file->onPage = [&, program](LONG page) {
            // The file's page numbers start at 0, so 1 is the second page.
            if (page != 1)
                return;
            if (program)
                ApplicationClosing = true;
            else
                r->SetStateBits(dsCancelled);
        };
        auto* job = new TDocumentPrint(&log.notifier);
        job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
        Watch(job, program ? "program.pdf" : "document.pdf");
        ASSERT_TRUE(job->Start(u"", 2));
        ASSERT_TRUE(WaitEnded());
        // The flag is global: left on, it would tell the jobs of later tests that the program is
        // closing.
        ApplicationClosing = false;

        EXPECT_EQ(file->Pages(), (std::vector<LONG>{0, 1})) << program;
        // No empty sheet was started after the last printed page.
        EXPECT_EQ(file->Calls().back().printerPage, 2) << program;
        // The page in progress is finished and counted before the job looks at the cancellation.
        // Closed during page 2 of 5, it reports 2 pages and E_ABORT, and still sends its end
        // notice.
        EXPECT_EQ(ends.back().result, E_ABORT) << program;
        EXPECT_EQ(ends.back().pages, 2) << program;
        EXPECT_EQ(States('M', r), (std::vector<LPARAM>{kPrintStart, kPrintEnd})) << program;
        EXPECT_EQ(States('P', r), (std::vector<LPARAM>{kPrintStart, kPrintEnd})) << program;
        EXPECT_FALSE(r->HasState(dsPrinting)) << program;
        EXPECT_EQ(r->ExtraRefs(), 0) << program;
    }
}

TEST_F(DocumentPrint, AFailingPageEndsTheJobAndTheEndIsStillReported) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    // failAt is a 0-based page, so the third page fails. It appears among the pages asked for (0,
    // 1, 2) but not in the count of printed ones, which stays at 2.
    file->failAt = 2;
    file->failResult = KIV_E_NOTPRINTABLE;
    TDocumentInfo* r = AddDocument("failing.pdf");
    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    Watch(job);
    ASSERT_TRUE(job->Start(u"", 2));
    ASSERT_TRUE(WaitEnded());

    EXPECT_EQ(file->Pages(), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(ends[0].result, KIV_E_NOTPRINTABLE);
    EXPECT_EQ(ends[0].pages, 2);
    // The pages printed so far stay in a normally closed job.
    EXPECT_TRUE(std::filesystem::exists(dir + "/out.pdf"));
    EXPECT_EQ(States('M', r), (std::vector<LPARAM>{kPrintStart, kPrintEnd}));
    EXPECT_FALSE(r->HasState(dsPrinting));
}

TEST_F(DocumentPrint, APrinterThatCannotStartPrintsNothingAndGivesTheRecordBack) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    TDocumentInfo* r = AddDocument("nodevice.pdf");
    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    // The folder does not exist, so the output cannot be opened and the job ends with E_FAIL
    // before it asks for a page.
    Watch(job, "missing/folder/out.pdf");
    ASSERT_TRUE(job->Start(u"", 2));
    ASSERT_TRUE(WaitEnded());

    EXPECT_TRUE(file->Pages().empty());
    EXPECT_EQ(ends[0].result, E_FAIL);
    // The notices come as a pair or not at all: a job that never announced its start must not
    // announce an end.
    EXPECT_TRUE(States('M', r).empty());
    EXPECT_FALSE(r->HasState(dsPrinting));
    EXPECT_EQ(r->ExtraRefs(), 0);
}

TEST_F(DocumentPrint, RecordsThatCannotBePrintedAreNeitherProbedNorPrinted) {
    struct {
        WORD state;
        const char* what;
    } cases[] = {
        {dsAdded | dsPreparing, "preparing"},
        {dsAdded | dsPrinting, "printing already"},
        {0, "not added"},
    };
    for (const auto& c : cases) {
        ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
        TDocumentInfo* r = AddDocument("busy.pdf");
        // Puts exactly the row's bits in place of what AddDocument left, so the last row really is
        // a record without dsAdded.
        r->ReplaceState(c.state);
        auto* job = new TDocumentPrint(&log.notifier);
        job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
        // The probe answers 1, the value of S_FALSE, when it refuses the record without asking the
        // file. That is a success code, so a caller has to compare values; a test for failure
        // alone would let it pass.
        EXPECT_EQ(job->PrintSync(2), 1) << c.what;
        EXPECT_TRUE(file->Calls().empty()) << c.what;
        Watch(job, "busy.pdf");
        ASSERT_TRUE(job->Start(u"", 2));
        ASSERT_TRUE(WaitEnded());
        EXPECT_TRUE(file->Calls().empty()) << c.what;
        EXPECT_EQ(ends.back().result, S_FALSE) << c.what;
        EXPECT_TRUE(States('M', r).empty()) << c.what;
        // The whole state is compared, since a refused job must not clear a bit it did not set. In
        // the second row dsPrinting has to survive.
        EXPECT_EQ(r->State(), c.state) << c.what;
        EXPECT_EQ(r->ExtraRefs(), 0) << c.what;
    }
    // Without a bound document there is nothing to probe, and nothing starts.
    TDocumentPrint unbound(&log.notifier);
    EXPECT_EQ(unbound.PrintSync(2), 1);
    // Start refuses the job, so no thread runs and the object can live on the stack.
    EXPECT_FALSE(unbound.Start(u"", 2));
}

TEST_F(DocumentPrint, TheProbeAsksForPageMinusOneWithTheModeOnly) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    file->probeResult = KIV_E_NOTPRINTABLE;
    TDocumentInfo* r = AddDocument("probe.pdf");
    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    // The probe runs on the caller's thread and hands back the file's answer unchanged. It passes
    // -1 as the page, a number no real page has, which is how the recorded calls tell it from
    // printing.
    EXPECT_EQ(job->PrintSync(0), KIV_E_NOTPRINTABLE);
    const auto calls = file->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].page, -1);
    EXPECT_EQ(calls[0].settings, "<PrintSettings><Mode>0</Mode></PrintSettings>");
    EXPECT_FALSE(calls[0].onWorker);
    EXPECT_TRUE(States('M', r).empty());
    delete job; // never started: the record's reference comes back here
    EXPECT_EQ(r->ExtraRefs(), 0);
}

TEST_F(DocumentPrint, AThreadToldToTerminateBeforeStartEndsAtOnce) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    TDocumentInfo* r = AddDocument("stopped.pdf");
    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    // Start still answers true for a terminated job and the thread still ends in the usual way,
    // giving back the record's reference. It asks for no page and creates no output file.
    job->Terminate();
    Watch(job);
    ASSERT_TRUE(job->Start(u"", 2));
    ASSERT_TRUE(WaitEnded());
    EXPECT_TRUE(file->Calls().empty());
    EXPECT_TRUE(States('M', r).empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.pdf"));
    EXPECT_EQ(r->ExtraRefs(), 0);
}

TEST_F(DocumentPrint, ADocumentClosedBeforeTheJobStartsStaysAliveForIt) {
    ComPtr<FakePrintFile> file = com::MakeObject<FakePrintFile>();
    TDocumentInfo* r = AddDocument("closed.pdf");
    // The id is copied now because the record may be gone once the job has ended: the list's
    // reference is dropped below and the job gives back the last one. After the wait only this
    // copy may be used, to find the start and end notices.
    const DWORD id = r->Id;
    auto* job = new TDocumentPrint(&log.notifier);
    job->SetDocument(static_cast<IKivOfficeFile*>(file.Get()), r);
    r->SetStateBits(dsCancelled);
    list.Delete(list.IndexOf(r)); // the list's reference goes; the job's keeps the record
    Watch(job);
    ASSERT_TRUE(job->Start(u"", 2));
    ASSERT_TRUE(WaitEnded());
    // Cancelled from the start: the page being printed is the first, and the job ends there.
    EXPECT_EQ(file->Pages(), (std::vector<LONG>{0}));
    EXPECT_EQ(log.Count('M', id, WM_DOCSTATECHANGED), 2u);
}

} // namespace

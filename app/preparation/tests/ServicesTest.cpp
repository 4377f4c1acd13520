// The program's side of the real services, registered in a private registry store: their
// creation and calls, documents prepared through the office-file service, and the batch
// converter's events reaching the records.
#include "app/documents/DocumentList.h"
#include "app/preparation/ApplicationFlags.h"
#include "app/preparation/ConverterRunEvents.h"
#include "app/preparation/ConverterServices.h"
#include "app/preparation/DocumentPrepare.h"
#include "app/preparation/tests/PrepareTestSupport.h"
#include "app/tests/ServiceTestSupport.h"
#include "platform/com/Activation.h"
#include "platform/com/FailedCall.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using preptest::kEnd;
using preptest::kStart;
using preptest::MessageLog;
using preptest::Msg;

namespace {

using preptest::PumpFor;
using preptest::PumpUntil;

using apptest::ServicesEnvironment;

::testing::Environment* const kServicesEnv =
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment(
        "appprep-services", {MEDIACORE_MODULE, OFFICEFILE_MODULE, OFFICECONVERTER_MODULE}));

// A PDF of `pages` A4 pages, each with a line of text.
std::string MakePdf(const fs::path& path, int pages) {
    // The writer paints straight into the file at this path, and the painter below opens its first
    // page.
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The first page exists as soon as the painter starts, so a new one is needed only from
        // the second on: 3 pages take 2 calls of newPage.
        if (i > 0)
            writer.newPage();
        painter.drawText(200, 400, QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter finishes the PDF, so the returned path names a complete file.
    painter.end();
    return path.string();
}

// Gives each test its own directory, message log and record list. Preparation threads are counted
// in started and ended, and TearDown waits until the two agree, because their OnTerminate handler
// captures this fixture.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is global, so it is set back here instead of relying on what ran before.
        ApplicationClosing = false;
        // The directory is named after the test alone, so two tests of the same name in different
        // suites would share it.
        dir = ServicesEnvironment::root /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir / "temp");
        // Taken before a preparation starts, so TearDown can wait for the process to fall back to
        // this number.
        threads = preptest::ThreadCount();
    }
    void TearDown() override {
        // Has to come before the list is cleared, as a running thread may still use its record. A
        // test that started no thread passes at once with 0 == 0.
        EXPECT_TRUE(PumpUntil([&] { return ended.load() == started; }, 120000));
        list.Clear();
        // The services may keep pools of their own; the preparation threads are gone.
        preptest::WaitForThreadCount(threads, 2000);
    }

    // Opens the file in a new office-file object and prepares it on its own thread.
    void Prepare(const std::string& path, SHORT format, TDocumentInfo** record) {
        // An ASSERT in this helper leaves only the helper, not the test. The caller's record
        // pointer then stays null, which is why the tests check it right after the call.
        AppServices::KivOfficeFile file;
        ASSERT_EQ(file.Create((dir / "temp").string()), S_OK);
        ASSERT_EQ(file.OpenFile(path), S_OK);
        TDocumentInfo* r = list.Add(path);
        ASSERT_NE(r, nullptr);
        r->SetSourceFormat(format);
        // A started thread frees itself, so nothing here deletes it or touches it after Start.
        auto* t = new TDocumentPrepare(&log.notifier);
        t->SetDocument(file.Get(), r);
        // Set before Start, or a thread that ends quickly would go uncounted. ended may briefly be
        // ahead of started, which does no harm because they are compared only later.
        t->OnTerminate = [this](TObject*) { ++ended; };
        ASSERT_TRUE(t->Start());
        ++started;
        *record = r;
    }

    fs::path dir;
    MessageLog log;
    CDocumentList list;
    // Atomic, so the count holds whichever thread runs the handler; started is changed only by the
    // test itself.
    std::atomic<int> ended{0};
    int started = 0;
    size_t threads = 0;
};

// ---- creation and the calls -----------------------------------------------------------------

using OfficeServiceCalls = ServiceFixture;

TEST_F(OfficeServiceCalls, ServicesAreCreatedThroughTheirRegistration) {
    AppServices::KivOfficeFormatChecker checker;
    AppServices::KivOfficeFilesCache cache;
    AppServices::KivOfficeUniversalConverter converter;
    ASSERT_EQ(checker.Create(), S_OK);
    ASSERT_EQ(cache.Create(), S_OK);
    ASSERT_EQ(converter.Create(), S_OK);

    // One real PDF, one plain text and 64 bytes of value 1 cover two recognised formats and one
    // refusal.
    const std::string pdf = MakePdf(dir / "a.pdf", 1);
    std::ofstream(dir / "notes.txt") << "Some plain text.\n";
    std::ofstream(dir / "junk.bin") << std::string(64, '\x01');
    struct {
        std::string path;
        HRESULT hr;
        LONG code;
    } cases[] = {{pdf, S_OK, KIV_FMT_PDF},
                 {(dir / "notes.txt").string(), S_OK, KIV_FMT_TXT},
                 {(dir / "junk.bin").string(), KIV_E_UNSUPPORTED, 0}};
    for (const auto& c : cases) {
        // Starts at -1 so that the expected 0 of the refused file proves the checker writes the
        // code on failure too.
        LONG code = -1;
        EXPECT_EQ(checker.GetFileFormat(c.path, &code), c.hr) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }

    converter.SetTempDirectory((dir / "temp").string());
    EXPECT_EQ(converter.TempDirectory(), (dir / "temp").string());
    converter.SetOfficeFilesCache(cache);

    AppServices::KivOfficeFile file;
    ASSERT_EQ(file.Create(converter.TempDirectory()), S_OK);
    ASSERT_EQ(file.OpenFile(pdf), S_OK);
    // Masked, so that other permission bits may be set or clear without failing the test.
    EXPECT_EQ(file.Permissions() & KIV_PERM_PRINT, KIV_PERM_PRINT);
    // The file goes in under key 1 and comes back as a plain IUnknown. Equal interface pointers
    // after FromUnknown show that the cache hands out the same object and not a copy.
    cache.AddFile(1, file.Get());
    com::ComPtr<IUnknown> kept = cache.GetFile(1);
    AppServices::KivOfficeFile again = AppServices::KivOfficeFile::FromUnknown(kept);
    EXPECT_EQ(again.Get(), file.Get());
    cache.RemoveFile(1);
    // The cache is already empty here, so this also covers RemoveAll with nothing to remove.
    cache.RemoveAll();
    // The file is still usable after leaving the cache, because the wrappers here hold references
    // of their own.
    file.CloseFile();
}

TEST_F(OfficeServiceCalls, AClassThatIsNotRegisteredGivesNoObject) {
    constexpr CLSID kUnknown = com::MakeGuid("{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}");
    com::ComPtr<IKivOfficeFile> file;
    // Only failure is required, not a particular code, and the output pointer must stay null.
    EXPECT_TRUE(FAILED(AppServices::CreateOutsideService(kUnknown, file)));
    EXPECT_EQ(file, nullptr);
    // A registered class asked for an interface it does not have.
    com::ComPtr<IKivOfficeUniversalConverter> wrong;
    // Here the class can be created but lacks the interface, so the exact code matters: it tells
    // this case from a missing registration.
    EXPECT_EQ(AppServices::CreateOutsideService(CLSID_CKivOfficeFormatChecker, wrong),
              E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
}

TEST_F(OfficeServiceCalls, AFailedReportedCallStopsOrContinuesAsTheUserAnswers) {
    AppServices::KivOfficeFilesCache cache;
    ASSERT_EQ(cache.Create(), S_OK);
    std::vector<std::string> calls;
    // The handler captures this by reference, so changing it between two calls changes what the
    // handler answers.
    com::FailedCallAnswer answer = com::FailedCallAnswer::Continue;
    // The handler refers to locals of this test, so the previous one must be put back before they
    // go. The checks in between are EXPECT, not ASSERT, to make sure that line is reached.
    auto previous = com::SetFailedCallHandler([&](const com::FailedCall& call) {
        calls.push_back(call.call);
        EXPECT_EQ(call.hr, KIVCACHE_E_NOTFOUND);
        return answer;
    });
    // With Continue the failed call returns normally and gives null.
    EXPECT_EQ(cache.GetFile(42), nullptr);
    answer = com::FailedCallAnswer::Stop;
    // With Stop the same failure leaves the wrapper as a ComError. The handler ran both times,
    // hence two entries in calls.
    EXPECT_THROW(cache.GetFile(42), com::ComError);
    com::SetFailedCallHandler(previous);
    EXPECT_EQ(calls, (std::vector<std::string>{"IKivOfficeFilesCache::GetFile",
                                               "IKivOfficeFilesCache::GetFile"}));
    // Calls the program makes without a test never report.
    AppServices::KivOfficeUniversalConverter none;
    // Create was not called on this wrapper, so it holds no object: Stop must simply return, and
    // Start must answer with something other than S_OK.
    none.Stop();
    EXPECT_NE(none.Start(u"<Paperwick/>"), S_OK);
}

// ---- preparing real documents ---------------------------------------------------------------

using DocumentPrepareService = ServiceFixture;

TEST_F(DocumentPrepareService, PreparesARealPdf) {
    TDocumentInfo* r = nullptr;
    Prepare(MakePdf(dir / "three.pdf", 3), fcPDF, &r);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ended.load() == 1; }, 60000));
    // Messages may still be queued when the thread's end is counted; this short pump delivers
    // them.
    PumpFor(20);

    std::vector<Msg> main = log.Of('M', r->Id);
    ASSERT_GE(main.size(), 4u);
    EXPECT_EQ(main.front().l, kStart);
    EXPECT_EQ(main.back().l, kEnd);
    ASSERT_EQ(log.Count('M', r->Id, WM_PARSECOMPLETE), 1u);
    // The completion notice carries the zero-based index of the last page: 2 for a document of
    // three.
    EXPECT_EQ(log.Of('M', r->Id, WM_PARSECOMPLETE).front().l, 2);
    EXPECT_GE(log.Count('M', r->Id, WM_FIRSTPAGEREADY), 1u);
    for (const Msg& m : log.Of('M', r->Id, WM_FIRSTPAGEREADY)) {
        EXPECT_GE(m.l, 0);
        EXPECT_LE(m.l, 2);
    }
    // One notice for each page, whereas the first-page notice above may come more than once.
    EXPECT_EQ(log.Count('M', r->Id, WM_PAGEPARSED), 3u);
    EXPECT_EQ(log.Count('M', r->Id, WM_PREPAREERROR), 0u);
    // The preview is sent as many messages for this document as the main window.
    EXPECT_EQ(log.Of('P', r->Id).size(), main.size());
    EXPECT_TRUE(r->IsConvertible());
    EXPECT_EQ(r->ImageCount(), 0);
    // No reference to the record may be left over once the thread has ended.
    EXPECT_EQ(r->ExtraRefs(), 0);
}

TEST_F(DocumentPrepareService, PreparesATextDocument) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the office engine is started by a clone ThreadSanitizer does not follow";
#endif
    const fs::path txt = dir / "letter.txt";
    {
        // The inner block closes the stream, so all 40 lines are on disk before the service opens
        // the file.
        std::ofstream out(txt);
        for (int i = 0; i < 40; ++i)
            out << "Line " << i << " of a short letter.\n";
    }
    TDocumentInfo* r = nullptr;
    Prepare(txt.string(), fcTXT, &r);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return ended.load() == 1; }, 120000));
    PumpFor(20);

    // After a failed preparation the record keeps the error code as its progress, so it is printed
    // in hex.
    ASSERT_EQ(log.Count('M', r->Id, WM_PREPAREERROR), 0u) << "code " << std::hex << r->Progress();
    ASSERT_EQ(log.Count('M', r->Id, WM_PARSECOMPLETE), 1u);
    // The number of pages depends on how the engine lays out the text, so only the lower bound is
    // checked.
    EXPECT_GE(log.Of('M', r->Id, WM_PARSECOMPLETE).front().l, 0);
    EXPECT_EQ(log.Of('M', r->Id).back().l, kEnd);
    EXPECT_TRUE(r->IsConvertible());
}

TEST_F(DocumentPrepareService, StoppingWhilePreparingEndsCleanly) {
    TDocumentInfo* r = nullptr;
    Prepare(MakePdf(dir / "long.pdf", 60), fcPDF, &r);
    ASSERT_NE(r, nullptr);
    // Copied now, because the record must not be read once it is deleted from the list.
    const DWORD id = r->Id;
    // Waits for the first state notice so that the cancel meets a thread already at work; 60 pages
    // give it enough to do.
    ASSERT_TRUE(PumpUntil([&] { return log.Count('M', id, WM_DOCSTATECHANGED) >= 1; }, 60000));
    // What the main window does when it closes a document.
    r->SetStateBits(dsCancelled);
    // The cancel mark is set before the delete, and r is not used after this line.
    list.Delete(list.IndexOf(r));
    ASSERT_TRUE(PumpUntil([&] { return ended.load() == 1; }, 60000));
    PumpFor(20);
    // A cancelled preparation reports neither success nor failure, so both counts must be zero.
    EXPECT_EQ(log.Count('M', id, WM_PARSECOMPLETE) + log.Count('M', id, WM_PREPAREERROR), 0u);
    EXPECT_EQ(TDocumentPrepare::RunningCount(), 0);
}

// ---- the batch converter's events -----------------------------------------------------------

class ConverterEventsService : public ServiceFixture {
protected:
    void SetUp() override {
        // The base goes first because it makes the directory that the converter is given below.
        ServiceFixture::SetUp();
        ASSERT_EQ(converter.Create(), S_OK);
        ASSERT_EQ(cache.Create(), S_OK);
        converter.SetTempDirectory((dir / "temp").string());
        converter.SetOfficeFilesCache(cache);
        sink = new AppCOMEvents::CDocConverterEvents(Application);
        // This reference belongs to the fixture and is given back in TearDown.
        sink->AddRef();
        events.Bind(sink);
        events.OnOverallProgress = [this](int p) { overall = p; };
        events.OnDocumentBegun = [this](TDocumentInfo*) { ++begun; };
        events.OnDocumentFailed = [this](TDocumentInfo*) { ++failed; };
        // Connected last, when the handlers are in place, so no event can arrive at a
        // half-prepared sink.
        ASSERT_TRUE(sink->Connect(converter.Get()));
    }
    void TearDown() override {
        // The reverse of SetUp: the run stops, the handlers and the connection go, and only then
        // does the base clear the list that the handlers look into.
        converter.Stop();
        sink->ClearHandlers();
        sink->Disconnect();
        sink->Release();
        cache.RemoveAll();
        ServiceFixture::TearDown();
    }
    // A parsed PDF document of the list, ready for a run.
    TDocumentInfo* ReadyPdf(const std::string& name) {
        // The parsed bit is set by hand, so no preparation thread is needed. The base name is the
        // file's stem: report.pdf gives report, and a text run then writes report.txt.
        TDocumentInfo* r = list.Add(MakePdf(dir / name, 2));
        r->SetSourceFormat(fcPDF);
        r->SetStateBits(dsParsed);
        r->Output.BaseName = fs::path(name).stem().string();
        return r;
    }
    bool Run(SHORT target, TDocumentInfo* r) {
        _tagConvertionParams request;
        request.OutputFolder = (dir / "out").string();
        request.OutputExt = GetFormatExtension(target);
        request.TargetFormat = target;
        request.Formats = MakeFormatSet({fcPDF});
        request.DocumentIndex = kAllDocuments;
        fs::create_directories(dir / "out");
        std::u16string task = list.BuildTaskXml(request);
        // An empty task means no document fits the request. The run is marked only after the
        // converter accepts the task, so a refused one leaves the records unmarked.
        if (task.empty() || converter.Start(task) != S_OK)
            return false;
        list.MarkForRun(&request);
        EXPECT_TRUE(r->HasState(dsSelectedForRun));
        // Id 0 matches any document in the log, which suits a notice about the whole run.
        return PumpUntil([&] { return log.Count('M', 0, WM_CONVERTCOMPLETE) == 1; }, 120000);
    }

    AppServices::KivOfficeUniversalConverter converter;
    AppServices::KivOfficeFilesCache cache;
    AppCOMEvents::CDocConverterEvents* sink = nullptr;
    // Holds the addresses of the list and the notifier, which are members of the base and so
    // outlive it.
    TConverterRunEvents events{&list, &log.notifier};
    // overall starts at -1 so that an event which never came differs from a reported 0.
    int overall = -1, begun = 0, failed = 0;
};

TEST_F(ConverterEventsService, AConvertedDocumentGoesFromSelectedToConverting) {
    TDocumentInfo* r = ReadyPdf("report.pdf");
    ASSERT_TRUE(Run(fcTXT, r));
    PumpFor(20);

    EXPECT_TRUE(fs::exists(dir / "out" / "report.txt"));
    EXPECT_TRUE(r->HasState(dsConverting));
    EXPECT_FALSE(r->HasState(dsSelectedForRun | dsError));
    // A finished document stands at the full scale, as does the run's overall progress.
    EXPECT_EQ(r->Progress(), kProgressScale);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(overall, kProgressScale);

    // Converting state and progress go to the preview only, completion to the main window only.
    std::vector<Msg> preview = log.Of('P', r->Id);
    ASSERT_FALSE(preview.empty());
    EXPECT_EQ(preview.front().msg, WM_DOCSTATECHANGED);
    EXPECT_EQ(preview.front().l, MakeDocStateParam(dskConverting, kPhaseStart));
    EXPECT_GE(log.Count('P', r->Id, WM_CONVERTPROGRESS), 1u);
    EXPECT_EQ(log.Of('P', r->Id, WM_CONVERTPROGRESS).back().l, kProgressScale);
    EXPECT_TRUE(log.Of('M', r->Id).empty());
    EXPECT_EQ(log.Count('M', 0, WM_CONVERTCOMPLETE), 1u);
    EXPECT_EQ(log.Count('P', 0, WM_CONVERTCOMPLETE), 0u);

    list.ClearConvertState();
    list.ClearRunMarks();
    EXPECT_FALSE(r->HasState(dsConverting | dsSelectedForRun));
}

TEST_F(ConverterEventsService, AFailedDocumentCarriesTheServiceErrorCode) {
    TDocumentInfo* r = ReadyPdf("book.pdf");
    // No engine makes a presentation of a PDF.
    ASSERT_TRUE(Run(fcPPTX, r));
    PumpFor(20);

    EXPECT_TRUE(r->HasState(dsConvertError));
    // A failed document keeps the service's error code where its progress was.
    EXPECT_EQ(r->Progress(), KIVCONV_E_UNSUPPORTED);
    EXPECT_EQ(failed, 1);
    std::vector<Msg> errors = log.Of('P', r->Id, WM_DOCSTATECHANGED);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().l, MakeDocStateParam(dskError, kPhaseStart));
    EXPECT_FALSE(fs::exists(dir / "out" / "book.pptx"));
    // One failed target leaves the document convertible: the next run, to another target,
    // takes it.
    EXPECT_FALSE(r->HasState(dsError));
    EXPECT_TRUE(r->IsConvertible());
    _tagConvertionParams again;
    again.Formats = MakeFormatSet({fcPDF});
    again.DocumentIndex = kAllDocuments;
    // The request leaves its target unset and filters by source format alone; the failed document
    // still counts.
    EXPECT_EQ(list.CountForRequest(&again), 1);
    EXPECT_FALSE(list.BuildTaskXml(again).empty());
    list.MarkForRun(&again);
    EXPECT_FALSE(r->HasState(dsConvertError)) << "a new run starts without the old failure";
}

TEST_F(ConverterEventsService, EventsForAClosedDocumentAreIgnored) {
    TDocumentInfo* r = ReadyPdf("gone.pdf");
    // Read before the delete below, since the messages are looked up by this id afterwards.
    const DWORD id = r->Id;
    _tagConvertionParams request;
    request.OutputFolder = (dir / "out").string();
    request.OutputExt = ".txt";
    request.TargetFormat = fcTXT;
    request.Formats = MakeFormatSet({fcPDF});
    request.DocumentIndex = kAllDocuments;
    fs::create_directories(dir / "out");
    // The task is built while the document is still listed and started after its removal, so the
    // converter works on a document the program no longer knows.
    std::u16string task = list.BuildTaskXml(request);
    list.Delete(0);
    // Started directly and not through Run, which would mark and read the deleted record.
    ASSERT_EQ(converter.Start(task), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return log.Count('M', 0, WM_CONVERTCOMPLETE) == 1; }, 120000));
    // The run completes as usual, but no message or handler call for the lost document comes
    // through.
    EXPECT_TRUE(log.Of('P', id).empty());
    EXPECT_EQ(begun, 0);
}

} // namespace

// The run's own behaviour around its steps: Stop that never waits, a time limit per
// destination, passwords from the files cache, outputs that never overwrite one another.
#include "services/interfaces/OfficeFile.h"
#include "services/officeconverter/OfficeFilesCache.h"
#include "services/officeconverter/PdfEngine.h"
#include "services/officeconverter/tests/TestSupport.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <condition_variable>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Task;

class PipelineRun : public testsupport::ConverterFixture {
protected:
    // Counts the completions of whole runs over the sink's life, for a test that starts the
    // converter twice on one sink and must not take the first run's event for the second's.
    bool PumpUntilCompletions(int count, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            com::PumpApartment();
            // The count starts from zero on each turn because Events() gives the full list again,
            // not just what is new.
            int n = 0;
            for (auto& e : sink->Events())
                n += e.id == DISPID_ConvOnComplete;
            if (n >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// Blocks every step that reaches it until released; shared with threads the run leaves.
struct Gate {
    // The mutex guards `open` and `arrived`. The same condition variable serves both directions, a
    // test waiting for an arrival and a step waiting for release, so notify_all is needed:
    // notify_one could wake the wrong side.
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int arrived = 0;
    void Wait() {
        std::unique_lock lock(mutex);
        // The arrival is counted and announced before the step goes to sleep, so a test that waits
        // for it knows that the step is held. Once the gate is open, later callers pass straight
        // through.
        ++arrived;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        // Set under the lock, so the change cannot fall between a waiter's look at `open` and its
        // going to sleep, where the wake-up would be lost.
        open = true;
        cv.notify_all();
    }
};

TEST_F(PipelineRun, StopReturnsAtOnceWhileAStepIsBlocked) {
    const fs::path pdf = dir.path / "in.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("One")});
    // The hook keeps its own reference to the gate, because a step that the run left behind may
    // still be waiting in it when the test's locals are gone.
    auto gate = std::make_shared<Gate>();
    converter->SetStepHookForTest([gate] { gate->Wait(); });
    ASSERT_EQ(Start(Task(pdf.string(), 1, 513, (dir.path / "out.txt").string(), 69)), S_OK);
    {
        // The scope gives the mutex back afterwards. wait_for returns with it locked, and Open
        // below would then deadlock on this very thread.
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(gate->cv.wait_for(lock, 10s, [&] { return gate->arrived > 0; }));
    }
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(converter->Stop(), S_OK);
    // The step cannot end before the gate opens, so a Stop that waited for it would run past this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    // The run ends (after its short grace) although the step is still held.
    EXPECT_TRUE(sink->PumpUntilComplete(10));
    // A stopped destination is not reported as a failure.
    EXPECT_TRUE(Errors().empty());
    // Opened only after the run has ended: the held step now goes on by itself, and the check
    // after the pause shows that it leaves no output.
    gate->Open();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(dir.path / "out.txt"));
}

TEST_F(PipelineRun, ADestinationOverItsTimeFailsAloneAndTheRunGoesOn) {
    const fs::path pdf = dir.path / "in.pdf";
    testsupport::MakePdf(pdf, {QStringLiteral("Known sentence")});
    auto gate = std::make_shared<Gate>();
    // exchange returns the old value and clears it in one step, so exactly one caller sees true
    // and is held, even if two steps arrive together. Later ones go through, and the second
    // document can convert.
    auto first = std::make_shared<std::atomic<bool>>(true);
    converter->SetDocumentTimeLimit(300ms);
    converter->SetStepHookForTest([gate, first] {
        if (first->exchange(false))
            gate->Wait();
    });
    const std::string xml =
        "<Paperwick><Document><Source filename=\"" + pdf.string() +
        "\" id=\"1\" filetype=\"513\"/><Destinations><Destination filename=\"" +
        (dir.path / "a.txt").string() +
        "\" filetype=\"69\"/></Destinations></Document><Document><Source filename=\"" +
        pdf.string() + "\" id=\"2\" filetype=\"513\"/><Destinations><Destination filename=\"" +
        (dir.path / "b.txt").string() +
        "\" filetype=\"69\"/></Destinations></Document></Paperwick>";
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(20));
    // The timeout belongs to source 1 alone; the equality of the whole list shows that source 2
    // raised no error.
    EXPECT_EQ(Errors(),
              (std::vector<std::vector<LONG>>{{static_cast<LONG>(KIVCONV_E_TIMEOUT), 1}}));
    EXPECT_NE(testsupport::ReadFile(dir.path / "b.txt").find("Known sentence"), std::string::npos);
    // Lets the late step run on after its destination was given up. It must not bring a.txt into
    // being then.
    gate->Open();
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(dir.path / "a.txt"));
}

// Stands in for an office-file object the preview unlocked.
class UnlockedFile : public com::ObjectRoot, public IKivOfficeFileSource {
public:
    BEGIN_COM_MAP(UnlockedFile)
    COM_INTERFACE_ENTRY(IKivOfficeFileSource)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetOpenPassword(BSTR* password) override {
        *password = com::AllocBstrUtf8("user pass");
        // By COM rules the string now belongs to the caller, who frees it. It has to equal the
        // user password with which the test locks its PDF.
        return S_OK;
    }
};

TEST_F(PipelineRun, APdfUnlockedInThePreviewConvertsWithoutAskingAgain) {
    const fs::path plain = dir.path / "plain.pdf", locked = dir.path / "locked.pdf";
    testsupport::MakePdf(plain, {QStringLiteral("Locked words")});
    officeconv::ConvertOptions options;
    options.security = officeconv::PdfSecurity{"owner pass", "user pass"};
    ASSERT_EQ(officeconv::WritePdf(plain.string(), locked.string(), options), S_OK);

    // Without the cache: the password code, nothing written.
    ASSERT_EQ(Start(Task(locked.string(), 7, 513, (dir.path / "a.txt").string(), 69)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(20));
    EXPECT_EQ(Errors(),
              (std::vector<std::vector<LONG>>{{static_cast<LONG>(KIVCONV_E_PASSWORD), 7}}));
    EXPECT_FALSE(fs::exists(dir.path / "a.txt"));

    auto cache = com::MakeObject<CKivOfficeFilesCache>();
    auto file = com::MakeObject<UnlockedFile>();
    // The key 7 is the source id from the task, which ties the unlocked file to the document being
    // converted.
    ASSERT_EQ(cache->AddFile(7, static_cast<IKivOfficeFileSource*>(file.Get())), S_OK);
    ASSERT_EQ(converter->set_OfficeFilesCache(cache.Get()), S_OK);
    ASSERT_EQ(Start(Task(locked.string(), 7, 513, (dir.path / "b.txt").string(), 69)), S_OK);
    // The failed first run has already left one completion on this sink, so the second run is over
    // when there are two.
    ASSERT_TRUE(PumpUntilCompletions(2, 20s));
    EXPECT_EQ(Errors().size(), 1u); // only the first run's
    EXPECT_NE(testsupport::ReadFile(dir.path / "b.txt").find("Locked words"), std::string::npos);
    cache->RemoveAll();
}

void PdfWithPicture(const fs::path& path) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A5));
    // Declared after the writer and so destroyed before it: painting ends while the writer still
    // exists, and the file is complete when the function returns.
    QPainter painter(&writer);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    painter.drawImage(QRect(100, 100, 800, 800), picture);
}

TEST_F(PipelineRun, PulledOutPicturesOfTwoDocumentsWithOneNameAreAllKept) {
    fs::create_directories(dir.path / "a");
    fs::create_directories(dir.path / "b");
    PdfWithPicture(dir.path / "a" / "report.pdf");
    PdfWithPicture(dir.path / "b" / "report.pdf");
    const fs::path out = dir.path / "pictures";
    const std::string xml =
        "<Paperwick><Document><Source filename=\"" + (dir.path / "a" / "report.pdf").string() +
        "\" id=\"1\" filetype=\"513\"/><Destinations><Destination filename=\"" + out.string() +
        "\" filetype=\"2049\"/></Destinations></Document><Document><Source filename=\"" +
        (dir.path / "b" / "report.pdf").string() +
        "\" id=\"2\" filetype=\"513\"/><Destinations><Destination filename=\"" + out.string() +
        "\" filetype=\"2049\"/></Destinations></Document></Paperwick>";
    // Both sources are called report.pdf and share one destination, which for this target is a
    // folder. File names built from the source name alone would collide.
    ASSERT_EQ(Start(std::u16string(xml.begin(), xml.end())), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(20));
    EXPECT_TRUE(Errors().empty());
    int files = 0;
    for (auto& e : fs::directory_iterator(out))
        files += e.is_regular_file();
    // One picture per document; a count of 1 would mean that the second overwrote the first.
    EXPECT_EQ(files, 2);
}

// The HTML target keeps its pictures beside it; an HTML source keeps its local pictures.
TEST_F(PipelineRun, HtmlTargetKeepsThePicturesOfAnHtmlSource) {
    fs::create_directories(dir.path / "site" / "img");
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString((dir.path / "site/img/dot.png").string())));
    // A file beside the page's folder is not the page's: it must not travel with it.
    fs::create_directories(dir.path / "secret");
    ASSERT_TRUE(picture.save(QString::fromStdString((dir.path / "secret/private.png").string())));
    // The page holds one picture of its own and three things that must not survive: a refresh to
    // another address, a picture reached through the parent folder and a remote picture.
    std::ofstream(dir.path / "site" / "page.html")
        << "<html><head><meta http-equiv=\"refresh\" content=\"0; url=http://example.invalid/\">"
           "</head><body><p>Harbour lamps</p><img src=\"img/dot.png\">"
           "<img src=\"../secret/private.png\">"
           "<img src=\"http://example.invalid/remote.png\"></body></html>";
    const fs::path out = dir.path / "out" / "page.html";
    ASSERT_EQ(Start(Task((dir.path / "site/page.html").string(), 3, 70, out.string(), 70)), S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(20));
    ASSERT_TRUE(Errors().empty());
    const std::string html = testsupport::ReadFile(out);
    EXPECT_NE(html.find("Harbour lamps"), std::string::npos);
    // The refresh and the remote picture use the same host name, so this one search covers both.
    EXPECT_EQ(html.find("example.invalid"), std::string::npos);
    EXPECT_EQ(html.find("refresh"), std::string::npos) << html;
    EXPECT_EQ(html.find("private"), std::string::npos) << html;
    int files = 0;
    // The picture folder takes its name from the output: page.html has page_files beside it.
    for (const auto& e : fs::directory_iterator(out.parent_path() / "page_files")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1) << "only the page's own picture travels";
    const size_t at = html.find("page_files/");
    ASSERT_NE(at, std::string::npos) << html;
    // Cuts the reference out of the attribute, from the folder name up to the closing quote.
    // Resolved against the page's folder it must load as a picture, which shows that link and file
    // agree.
    const std::string ref = html.substr(at, html.find('"', at) - at);
    EXPECT_FALSE(QImage(QString::fromStdString((out.parent_path() / ref).string())).isNull());
}

// One source with one destination; a document wanted in two formats takes two jobs with different
// ids, as with ids 1 and 3 in the next test.
struct Job {
    fs::path source;
    long id, sourceType;
    fs::path destination;
    long targetType;
};

std::u16string TaskOf(const std::vector<Job>& jobs) {
    std::string xml = "<Paperwick>";
    for (const Job& j : jobs)
        xml += "<Document><Source filename=\"" + testsupport::Esc(j.source.string()) + "\" id=\"" +
               std::to_string(j.id) + "\" filetype=\"" + std::to_string(j.sourceType) +
               "\"/><Destinations><Destination filename=\"" +
               testsupport::Esc(j.destination.string()) + "\" filetype=\"" +
               std::to_string(j.targetType) + "\"></Destination></Destinations></Document>";
    xml += "</Paperwick>";
    // Bytes are widened one by one without decoding, so the task text has to be ASCII.
    return std::u16string(xml.begin(), xml.end());
}

// Two documents of one name into one folder: the later takes "name (2)", and the pages of
// picture targets stay apart too.
TEST_F(PipelineRun, OutputsOfOneNameNeverOverwriteOneAnother) {
    fs::create_directories(dir.path / "a");
    fs::create_directories(dir.path / "b");
    const fs::path a = dir.path / "a" / "report.pdf", b = dir.path / "b" / "report.pdf";
    testsupport::MakePdf(a, {QStringLiteral("Alpha words"), QStringLiteral("Alpha again")});
    testsupport::MakePdf(b, {QStringLiteral("Beta words"), QStringLiteral("Beta again")});
    const fs::path out = dir.path / "out";
    // Jobs 1 and 2 contend for one text file, jobs 3 and 4 for one set of page pictures.
    ASSERT_EQ(Start(TaskOf({{a, 1, 513, out / "report.txt", 69},
                            {b, 2, 513, out / "report.txt", 69},
                            {a, 3, 513, out / "pages" / "report.png", 1029},
                            {b, 4, 513, out / "pages" / "report.png", 1029}})),
              S_OK);
    ASSERT_TRUE(sink->PumpUntilComplete(60));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Completed().size(), 4u);
    // The plain name goes to the document that stands first in the task, and the later one gets
    // the number.
    EXPECT_NE(testsupport::ReadFile(out / "report.txt").find("Alpha"), std::string::npos);
    EXPECT_NE(testsupport::ReadFile(out / "report (2).txt").find("Beta"), std::string::npos);
    std::set<std::string> pages;
    for (const auto& e : fs::directory_iterator(out / "pages"))
        pages.insert(e.path().filename().string());
    // The number joins the name before the page suffix is added, giving "report (2)_1.png". Two
    // documents of two pages make four files.
    EXPECT_EQ(pages, (std::set<std::string>{"report_1.png", "report_2.png", "report (2)_1.png",
                                            "report (2)_2.png"}));
}

// Stopped at any moment, a run leaves in the output folder only files whose completion it
// reported, and ends within a second of Stop.
TEST_F(PipelineRun, AfterStopEveryOutputHasItsCompletion) {
    const fs::path pdf = dir.path / "in.pdf";
    QStringList pages;
    for (int i = 0; i < 12; ++i)
        pages << QStringLiteral("Page %1").arg(i + 1);
    testsupport::MakePdf(pdf, pages);
    // A fixed seed gives the same series of delays on each run of the test.
    std::mt19937 random(7);
    const auto end = std::chrono::steady_clock::now() + 4s;
    int trials = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++trials;
        const fs::path out = dir.path / ("out" + std::to_string(trials));
        std::vector<Job> jobs;
        // Leads from a file found on disk back to the id whose completion it needs, for example
        // d3.txt to 3.
        std::map<std::string, LONG> idOf;
        for (long id = 1; id <= 6; ++id) {
            const fs::path target = out / ("d" + std::to_string(id) + ".txt");
            jobs.push_back({pdf, id, 513, target, 69});
            idOf[target.filename().string()] = id;
        }
        // A fresh sink for each trial, since completions kept from the previous trial would count
        // as this one's. The old subscription is dropped by its cookie, and Advise then stores the
        // new cookie for the next trial to drop.
        sink = com::MakeObject<testsupport::EventSink>();
        com::Unadvise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                      DIID__IKivOfficeUniversalConverterEvents, cookie);
        ASSERT_EQ(com::Advise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                              static_cast<IDispatch*>(sink.Get()),
                              DIID__IKivOfficeUniversalConverterEvents, &cookie),
                  S_OK);
        ASSERT_EQ(Start(TaskOf(jobs)), S_OK);
        // Between 0 and 119 ms, so Stop may fall before the first output, among the outputs or
        // after the last.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 120));
        const auto stopped = std::chrono::steady_clock::now();
        converter->Stop();
        ASSERT_TRUE(sink->PumpUntilComplete(10));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s) << "trial " << trials;
        // A destination left behind removes what it wrote when it reaches its next check.
        const std::vector<LONG> done = Completed();
        auto unreported = [&] {
            std::vector<std::string> files;
            std::error_code ec;
            // With the error code given, a folder that does not exist yields an empty range
            // instead of an exception; a run stopped early enough may not have made it.
            for (const auto& e : fs::directory_iterator(out, ec)) {
                const std::string name = e.path().filename().string();
                // A name outside the map, such as a temporary file, counts as unreported too. The
                // test for it stands first because idOf[name] would otherwise insert an entry with
                // id 0.
                if (!idOf.contains(name) ||
                    std::find(done.begin(), done.end(), idOf[name]) == done.end())
                    files.push_back(name);
            }
            return files;
        };
        // Allows up to 150 * 20 ms = 3 seconds for leftovers to vanish, and goes on as soon as
        // none remain.
        for (int i = 0; i < 150 && !unreported().empty(); ++i)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(unreported(), std::vector<std::string>{}) << "trial " << trials;
    }
    // Guards against a pass on too few stops: at least four trials must have started within the
    // four seconds.
    EXPECT_GT(trials, 3);
}

} // namespace

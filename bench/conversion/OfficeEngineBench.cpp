// The conversion service against one plain office engine call on the same 20 documents to
// PDF, in the same run; and the preview's conversion of one document against a plain call
// for that one file. The ratios are printed at the end (goal: batch at most 0.5, preview at
// most 1.0).
#include "platform/com/Com.h"
#include "platform/com/Dispatch.h"
#include "services/conversion/OfficeProfile.h"
#include "services/conversion/OfficeRunner.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/UniversalConverter.h"
#include "services/officefile/OfficeConverter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The batch size shared by the fixture, the check in main and the printed report. Main stops
// before running a benchmark unless exactly this many DOCX files were made, so the benchmarks can
// take docx.front() without checking for an empty list.
const int kDocuments = 20;

// Owns one directory named after the process id, so two runs at once do not share files. The
// profiles, sources and outputs of the benchmarks all sit below it. The docx list stays empty when
// the engine is absent or its call fails, and main reads that as a failed setup.
struct Fixture {
    fs::path root;
    std::vector<std::string> docx;
    Fixture() {
        root = fs::temp_directory_path() / ("bench-office-" + std::to_string(::getpid()));
        fs::create_directories(root / "html");
        // Made by a plain engine call of its own: the service's engine instances must not be
        // started before its first measured run.
        conversion::EngineCall call;
        call.program = conversion::FindOfficeProgram();
        // The profile is a third one, apart from plain-profile and recorded-profile, so making the
        // sources leaves the measured profiles untouched. The input filter makes the engine load
        // the HTML as a word processor document, which the DOCX export needs.
        call.args = {
            "--headless",
            "-env:UserInstallation=" +
                QUrl::fromLocalFile(QString::fromStdString((root / "fixture-profile").string()))
                    .toString(QUrl::FullyEncoded)
                    .toStdString(),
            "--infilter=HTML (StarWriter)",
            "--convert-to",
            "docx:MS Word 2007 XML",
            "--outdir",
            (root / "docx").string()};
        call.timeLimit = std::chrono::minutes(10);
        call.noNetwork = false;
        // All pages go into one argument list, so the engine starts once for the whole set. Each
        // stream closes at the end of its turn, so the pages are on disk before the engine runs.
        for (int i = 0; i < kDocuments; ++i) {
            const fs::path page = root / "html" / ("doc" + std::to_string(i) + ".html");
            std::ofstream out(page);
            out << "<html><body><h1>Document " << i << "</h1>";
            for (int p = 0; p < 30; ++p)
                out << "<p>Paragraph " << p << " of a small office document, with enough words "
                    << "to fill a line or two of a page in the word processor.</p>";
            out << "</body></html>";
            call.args.push_back(page.string());
        }
        // The empty test comes first, so no engine call is tried without a program.
        if (call.program.empty() ||
            conversion::RunEngine(call).status != conversion::EngineStatus::Ok)
            return;
        // The output is checked file by file: a missing or empty one is left out, which makes the
        // count fall short of kDocuments. The error_code forms report a missing file as absent
        // instead of throwing.
        for (int i = 0; i < kDocuments; ++i) {
            const fs::path file = root / "docx" / ("doc" + std::to_string(i) + ".docx");
            std::error_code ec;
            if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0)
                docx.push_back(file.string());
        }
    }
    ~Fixture() {
        // Cleanup errors are dropped, since an exception leaving a destructor would end the
        // process.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on first use, which is the size check in main, so making the sources falls outside every
// timed section. As a static it is destroyed after main returns, and the directory goes with it.
Fixture& Files() {
    static Fixture f;
    return f;
}

// Times in seconds, where 0 means not measured. A benchmark left out by the filter leaves its
// value at 0, and main then skips the lines that need it. The two cold values keep the first run;
// the others keep the fastest.
double g_single = 0, g_service = 0, g_singleOne = 0, g_preview = 0, g_serviceCold = 0,
       g_previewCold = 0, g_singleSeeded = 0, g_singleOneSeeded = 0;

// One plain engine call with its own profile, as a user would type it.
void PlainCall(const std::vector<std::string>& inputs, const std::string& outDir,
               const char* profileName = "plain-profile") {
    conversion::EngineCall call;
    call.program = conversion::FindOfficeProgram();
    // Calls that give the same name share one profile directory. The first call on it also pays
    // for creating the profile, which is why some benchmarks make an untimed call beforehand.
    const std::string profile = (Files().root / profileName).string();
    call.args = {"--headless",
                 "-env:UserInstallation=" + QUrl::fromLocalFile(QString::fromStdString(profile))
                                                .toString(QUrl::FullyEncoded)
                                                .toStdString(),
                 "--convert-to",
                 "pdf",
                 "--outdir",
                 outDir};
    call.args.insert(call.args.end(), inputs.begin(), inputs.end());
    call.timeLimit = std::chrono::minutes(10);
    call.noNetwork = false;
    conversion::RunEngine(call);
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One plain call an iteration; `best` keeps the fastest.
void TimePlainCalls(benchmark::State& state, const std::vector<std::string>& inputs,
                    const char* outName, const char* profileName, double& best) {
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        PlainCall(inputs, (Files().root / outName).string(), profileName);
        const double s = Seconds(t);
        // Zero stands for no time yet, so the first result is taken as it is: 8.0 s and then 6.5 s
        // give 8.0 and then 6.5.
        best = best == 0 ? s : std::min(best, s);
        // The benchmarks are registered with UseManualTime, so this value is what the library
        // reports for the iteration.
        state.SetIterationTime(s);
    }
}

// The profile of the reference runs below: made by a first call, then its engine version
// recorded.
void MakeRecordedProfile() {
    // The order matters: the engine first creates the profile, then the version is written into
    // it. Both recorded benchmarks call this for themselves, so either can run alone under a
    // filter.
    PlainCall({Files().docx.front()}, (Files().root / "warm").string(), "recorded-profile");
    conversion::SeedOfficeProfile((Files().root / "recorded-profile").string(),
                                  conversion::OfficeVersion(conversion::FindOfficeProgram()));
}

void BM_PlainCall20(benchmark::State& state) {
    PlainCall({Files().docx.front()}, (Files().root / "warm").string()); // its profile made
    TimePlainCalls(state, Files().docx, "plain", "plain-profile", g_single);
}

// The same call on a profile whose engine version is recorded, as the service's are: the
// engine then skips the self-test a headless start otherwise runs each time. For reference
// only; the goals are against the call above.
void BM_PlainCall20Recorded(benchmark::State& state) {
    MakeRecordedProfile();
    TimePlainCalls(state, Files().docx, "plain-recorded", "recorded-profile", g_singleSeeded);
}

class Sink : public com::ObjectRoot, public com::SinkDispatch {
public:
    // The second entry answers a query for the event interface's own id with the IDispatch
    // pointer, so events arrive through OnEvent.
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeUniversalConverterEvents, IDispatch)
    END_COM_MAP()
    HRESULT OnEvent(DISPID id, com::DispArgs&) override {
        if (id == DISPID_ConvOnComplete)
            complete = true;
        if (id == DISPID_ConvOnError)
            ++errors;
        return S_OK;
    }
    // Set by the completion event and polled by BM_Service20, which clears it before each start.
    std::atomic<bool> complete{false};
    // Not reset between iterations, so the reported counter covers the whole benchmark.
    std::atomic<int> errors{0};
};

void BM_Service20(benchmark::State& state) {
    CoInitialize(nullptr);
    auto converter = com::MakeObject<CKivOfficeUniversalConverter>();
    auto sink = com::MakeObject<Sink>();
    DWORD cookie = 0;
    com::Advise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                static_cast<IDispatch*>(sink.Get()), DIID__IKivOfficeUniversalConverterEvents,
                &cookie);
    com::Bstr temp((Files().root / "service-temp").string());
    converter->set_TempDirectory(temp);
    // The task is built once, outside the timing. Code 65 marks a DOCX source and 513 a PDF
    // target; document 3 gets id 3, reads doc3.docx and writes d3.pdf.
    std::string xml = "<Paperwick>";
    for (size_t i = 0; i < Files().docx.size(); ++i)
        xml += "<Document><Source filename=\"" + Files().docx[i] + "\" id=\"" + std::to_string(i) +
               "\" filetype=\"65\"/><Destinations><Destination filename=\"" +
               (Files().root / "service" / ("d" + std::to_string(i) + ".pdf")).string() +
               "\" filetype=\"513\"/></Destinations></Document>";
    xml += "</Paperwick>";
    const std::u16string task(xml.begin(), xml.end());
    for (auto _ : state) {
        // Must come before Start: the flag is still true from the previous iteration, and the wait
        // below would end at once.
        sink->complete = false;
        const auto t = std::chrono::steady_clock::now();
        com::Bstr text(task);
        converter->Start(text);
        // Pumping gives calls waiting for this apartment their turn while the thread waits. The
        // pause keeps the loop from spinning and can add about 5 ms to the measured time.
        while (!sink->complete) {
            com::PumpApartment();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double s = Seconds(t);
        // Runs of 12 s and then 5 s leave 12 here and 5 in g_service.
        if (g_serviceCold == 0)
            g_serviceCold = s; // its engine instances start inside this first run
        g_service = g_service == 0 ? s : std::min(g_service, s);
        state.SetIterationTime(s);
    }
    state.counters["errors"] = sink->errors.load();
    // The connection is cut while the converter still exists, and the converter is released before
    // COM is shut down for this thread.
    com::Unadvise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                  DIID__IKivOfficeUniversalConverterEvents, cookie);
    converter = nullptr;
    CoUninitialize();
}

void BM_PlainCallOne(benchmark::State& state) {
    // Makes no untimed call first. In a full run BM_PlainCall20 has already created the profile;
    // run alone, the first iteration creates it, and keeping the faster of the two lets the second
    // one count.
    TimePlainCalls(state, {Files().docx.front()}, "plain-one", "plain-profile", g_singleOne);
}

// The plain call for one file on the profile with its version recorded, for reference.
void BM_PlainCallOneRecorded(benchmark::State& state) {
    MakeRecordedProfile();
    TimePlainCalls(state, {Files().docx.front()}, "plain-one-recorded", "recorded-profile",
                   g_singleOneSeeded);
}

// The preview's conversion of an office document (the office-file service's path).
void BM_PreviewOne(benchmark::State& state) {
    // Stays false throughout, so no conversion is asked to stop early.
    std::atomic<bool> stop{false};
    int n = 0;
    for (auto _ : state) {
        // A new directory for each iteration, preview0 and then preview1, made before the clock
        // starts so that its creation is not counted.
        const fs::path work = Files().root / ("preview" + std::to_string(n++));
        fs::create_directories(work);
        std::string pdf;
        const auto t = std::chrono::steady_clock::now();
        officefile::ConvertToPdf(Files().docx.front(), 65, work.string(), stop,
                                 std::chrono::minutes(2), &pdf);
        const double s = Seconds(t);
        if (g_previewCold == 0)
            g_previewCold = s; // cold only when no run came before it in this process
        g_preview = g_preview == 0 ? s : std::min(g_preview, s);
        state.SetIterationTime(s);
    }
}

// Benchmarks run in the order registered here, so in a full run the service's batch comes before
// the preview. Two iterations are the least that give a first run and a later one to compare.
BENCHMARK(BM_PlainCall20)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Service20)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCall20Recorded)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCallOne)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCallOneRecorded)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewOne)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is built, because Qt picks its platform plugin
    // there. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A machine without the engine ends with success, and the check comes before the fixture is
    // built.
    if (conversion::FindOfficeProgram().empty()) {
        std::printf("no office engine installed\n");
        return 0;
    }
    if (Files().docx.size() != kDocuments) {
        std::printf("could not make the %d documents\n", kDocuments);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // The test for values above 0 also guards the division. A service time of 6 s against 15 s for
    // the plain call gives 0.40, inside the goal.
    if (g_single > 0 && g_service > 0)
        std::printf("batch of %d DOCX to PDF: service %.2f s, one plain call %.2f s, ratio %.2f "
                    "(goal <= 0.5)\n",
                    kDocuments, g_service, g_single, g_service / g_single);
    if (g_single > 0 && g_serviceCold > 0)
        std::printf("the first run, its engine instances started cold: %.2f s, ratio %.2f\n",
                    g_serviceCold, g_serviceCold / g_single);
    if (g_singleSeeded > 0 && g_service > 0 && g_serviceCold > 0)
        std::printf("for reference, one plain call on a profile with its version recorded: %.2f s; "
                    "the service's runs against it: %.2f, the first %.2f\n",
                    g_singleSeeded, g_service / g_singleSeeded, g_serviceCold / g_singleSeeded);
    if (g_singleOne > 0 && g_preview > 0)
        std::printf(
            "preview of one DOCX: %.2f s, one plain call %.2f s, ratio %.2f (goal <= 1.0)\n",
            g_preview, g_singleOne, g_preview / g_singleOne);
    if (g_singleOne > 0 && g_previewCold > 0)
        std::printf("the first preview: %.2f s, ratio %.2f (its engine instance started cold when "
                    "run alone: --benchmark_filter='PlainCallOne|PreviewOne')\n",
                    g_previewCold, g_previewCold / g_singleOne);
    if (g_singleOneSeeded > 0 && g_preview > 0 && g_previewCold > 0)
        std::printf("for reference, one plain call of one file on a profile with its version "
                    "recorded: %.2f s; the preview against it: %.2f, the first (cold only when run "
                    "alone) %.2f\n",
                    g_singleOneSeeded, g_preview / g_singleOneSeeded,
                    g_previewCold / g_singleOneSeeded);
    benchmark::Shutdown();
    return 0;
}

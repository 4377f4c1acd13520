// Opening a PDF and drawing its first page at 96 dpi as a whole process (officefile_first_page,
// which does what the preview does) against `pdftoppm -r 96 -f 1 -l 1`. Both write the page as a
// PPM file.
#include "bench/common/ChildRun.h"
#include "platform/win/WinTypes.h"
#include "services/conversion/tests/PdfBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A text-heavy document of a few pages: lines of the standard sans-serif font, rules and
// shaded boxes, as a report or a letter has.
std::string MakePdf(int pages) {
    std::vector<std::string> objects; // object n is objects[n - 1]
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(""); // the page tree, once the pages are known
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        std::string content = "0.9 0.93 1 rg 50 700 495 90 re f 0 0 0 rg\n";
        for (int line = 0; line < 55; ++line) {
            const int y = 770 - line * 13;
            if (line % 11 == 10) {
                content += "0.5 w 50 " + std::to_string(y + 4) + " m 545 " + std::to_string(y + 4) +
                           " l S\n";
                continue;
            }
            content += "BT /F1 10 Tf 50 " + std::to_string(y) + " Td (Page " +
                       std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                       ": The quick brown fox jumps over the lazy dog; pack my box with five "
                       "dozen liquor jugs.) Tj ET\n";
        }
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
        const int contentId = static_cast<int>(objects.size());
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << "
                          "/Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(contentId) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return testsupport::PdfFromObjects(objects);
}

// A private registry holding the two modules the child uses, as an installer registers them.
bool RegisterModules(const fs::path& registry) {
    setenv("FOLIOPORT_REGISTRY", registry.c_str(), 1);
    using DllRegisterServerFn = HRESULT (*)();
    for (const char* path : {MEDIACORE_MODULE, OFFICEFILE_MODULE}) {
        void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return false;
        auto reg = reinterpret_cast<DllRegisterServerFn>(dlsym(module, "DllRegisterServer"));
        if (!reg || reg() != S_OK)
            return false;
    }
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration runs both commands once, alternating which goes first; the counters are the
// medians of all runs and the ratio of ours over pdftoppm's.
void BM_FirstPageAgainstPdftoppm(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("firstpage_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "doc.pdf", std::ios::binary) << MakePdf(static_cast<int>(state.range(0)));
    if (!RegisterModules(root / "registry")) {
        state.SkipWithError("the modules cannot be registered");
        fs::remove_all(root);
        return;
    }
    const std::string pdf = (root / "doc.pdf").string();
    std::vector<double> ours, theirs, oursCpu, theirsCpu, oursMem, theirsMem;
    bool oursFirst = true;
    for (auto _ : state) {
        bench_child::ProcessRun a, b;
        auto runOurs = [&] {
            a = bench_child::Run({FIRST_PAGE_PROGRAM, pdf, (root / "ours.ppm").string()});
        };
        auto runTheirs = [&] {
            b = bench_child::Run(
                {"pdftoppm", "-r", "96", "-f", "1", "-l", "1", pdf, (root / "theirs").string()});
        };
        if (oursFirst) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        oursFirst = !oursFirst;
        if (!a.ok || !b.ok) {
            state.SkipWithError(!a.ok ? "page 1 not drawn" : "pdftoppm failed (installed?)");
            break;
        }
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        oursCpu.push_back(a.cpuSeconds);
        theirsCpu.push_back(b.cpuSeconds);
        oursMem.push_back(a.treePeakMB);
        theirsMem.push_back(b.treePeakMB);
    }
    const double o = Median(ours), t = Median(theirs);
    state.counters["ours_ms"] = o * 1000;
    state.counters["pdftoppm_ms"] = t * 1000;
    state.counters["ratio"] = t > 0 ? o / t : 0;
    // Processor time (all threads): steadier than the clock on a busy machine.
    const double oc = Median(oursCpu), tc = Median(theirsCpu);
    state.counters["cpu_ratio"] = tc > 0 ? oc / tc : 0;
    state.counters["ours_tree_MB"] = Median(oursMem);
    state.counters["pdftoppm_tree_MB"] = Median(theirsMem);
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_FirstPageAgainstPdftoppm)
    ->Arg(8)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-pdf") == 0) {
        std::ofstream(argv[2], std::ios::binary) << MakePdf(argc == 4 ? std::atoi(argv[3]) : 8);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

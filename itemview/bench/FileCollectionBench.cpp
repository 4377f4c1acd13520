// Listing a folder of 10,000 files into a stack view and painting its first page: as soon as
// the first page's rows are in, and after the whole listing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "itemview/UcpContainer.h"
#include "itemview/UcpFileCollection.h"
#include "itemview/UcpFileItemView.h"
#include "itemview/UcpStackView.h"
#include "platform/vcl/Forms.h"

namespace fs = std::filesystem;

namespace {

// The listing ends either once the first page's rows are in or once the whole folder is.
void ListToFirstPaint(benchmark::State& state, bool whole) {
    char tmpl[] = "/tmp/ucpbenchXXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir(tmpl);
    for (int i = 0; i < 10000; ++i)
        std::ofstream(dir / ("file" + std::to_string(i) + ".txt")) << i;
    TForm form(nullptr);
    form.SetBounds(0, 0, 800, 600);
    auto* container = new UcpContainer(&form);
    container->SetParent(&form);
    container->SetBounds(0, 0, 600, 500);
    auto* view = new UcpStackView(&form);
    auto* painter = new UcpFileItemView(&form);
    container->SetView(view);
    container->SetItemView(painter);
    const int page = 500 / view->ItemHeight() + 1;
    double longest = 0;
    for (auto _ : state) {
        auto* files = new UcpFileCollection(nullptr);
        container->SetCollection(files);
        files->SetDirectory(dir.string());
        // The entries come in while the loop runs; the longest turn is how long the UI
        // thread was held at once.
        while (files->Listing() && (whole || files->GetCount() < page)) {
            const auto start = std::chrono::steady_clock::now();
            Application->ProcessMessages();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start)
                                            .count());
        }
        container->RenderCache();
        benchmark::DoNotOptimize(files->GetCount());
        state.PauseTiming();
        container->SetCollection(nullptr);
        delete files;
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest;
    fs::remove_all(dir);
}

void BM_TenThousandFilesFirstPage(benchmark::State& state) {
    ListToFirstPaint(state, false);
}
void BM_TenThousandFilesWholeListing(benchmark::State& state) {
    ListToFirstPaint(state, true);
}

} // namespace

BENCHMARK(BM_TenThousandFilesFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TenThousandFilesWholeListing)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

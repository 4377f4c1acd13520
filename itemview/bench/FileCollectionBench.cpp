// Listing a folder of 10,000 files into a stack view and painting its first page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "itemview/UcpContainer.h"
#include "itemview/UcpFileCollection.h"
#include "itemview/UcpFileItemView.h"
#include "itemview/UcpStackView.h"
#include "platform/vcl/Forms.h"

namespace fs = std::filesystem;

static void BM_ListTenThousandFilesToFirstPage(benchmark::State& state) {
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
    for (auto _ : state) {
        auto* files = new UcpFileCollection(nullptr);
        container->SetCollection(files);
        files->SetDirectory(dir.string());
        // The entries come in while the loop runs.
        while (files->Listing())
            Application->ProcessMessages();
        container->RenderCache();
        benchmark::DoNotOptimize(files->GetCount());
        container->SetCollection(nullptr);
        delete files;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ListTenThousandFilesToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

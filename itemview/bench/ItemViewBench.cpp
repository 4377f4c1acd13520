// A 5,000-page document's thumbnails in the preview's grid: laying the items out again after
// a resize, scrolling one page down with the full repaint that follows, and that repaint alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "itemview/UcpContainer.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "itemview/UcpWrappedLineView.h"
#include "platform/skin/SkinBars.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr int kPages = 5000;

struct Grid {
    Grid() {
        Application->Initialize();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 720, 640);
        container = new UcpContainer(form.get());
        container->SetParent(form.get());
        container->SetBounds(0, 0, 700, 600);
        view = new UcpWrappedLineView(form.get());
        view->SetItemWidth(160);
        view->SetItemHeight(220);
        view->SetItemSpacing(10);
        view->SetAllowSoftScroll(false);
        collection = new UcpStandardListCollection(form.get());
        collection->AllowItemsDestroying = true;
        painter = new UcpStandardListItemView(form.get());
        painter->SetLayout(lThumbText);
        painter->SetThumbAlignment(taThumbTop);
        painter->SetThumbSize(200);
        container->SetView(view);
        container->SetItemView(painter);
        container->SetCollection(collection);
        // Sixteen page pictures shared round the pages, as holders are meant to be shared.
        std::vector<UcpBitmapContainer*> pictures;
        for (int i = 0; i < 16; ++i) {
            auto* holder = new UcpBitmapContainer();
            holder->Bitmap()->SetSize(128, 182);
            holder->Bitmap()->Canvas()->Brush()->SetColor(static_cast<TColor>(0x101010 * i));
            holder->Bitmap()->Canvas()->FillRect(TRect(0, 0, 128, 182));
            pictures.push_back(holder);
        }
        collection->BeginUpdate();
        for (int i = 0; i < kPages; ++i) {
            auto* item = new UcpStandardListItem(std::to_string(i + 1));
            item->SetGraphicContainer(pictures[static_cast<size_t>(i % 16)]);
            collection->Add(item);
        }
        collection->EndUpdate();
        for (UcpBitmapContainer* p : pictures)
            p->Release();
    }
    std::unique_ptr<TForm> form;
    UcpContainer* container = nullptr;
    UcpWrappedLineView* view = nullptr;
    UcpStandardListCollection* collection = nullptr;
    UcpStandardListItemView* painter = nullptr;
};

// Made on first use and freed before main returns, while the clock's thread can still end.
std::unique_ptr<Grid> g_grid;
Grid& TheGrid() {
    if (!g_grid)
        g_grid = std::make_unique<Grid>();
    return *g_grid;
}

void BM_LayoutAfterResize(benchmark::State& state) {
    Grid& g = TheGrid();
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 870 : 700;
        g.container->SetBounds(0, 0, width, 600);
        benchmark::DoNotOptimize(g.view->ItemsBound());
    }
    // Four columns at 700, five at 870: the layout really changed each time.
    state.counters["columns"] = g.view->ComputeItemsInLineCount();
    g.container->SetBounds(0, 0, 700, 600);
}
BENCHMARK(BM_LayoutAfterResize)->Unit(benchmark::kMicrosecond);

void BM_ScrollOnePageAndPaint(benchmark::State& state) {
    Grid& g = TheGrid();
    TspSkinScrollBar* bar = g.container->VerticalScrollBar();
    const int page = bar->PageSize();
    for (auto _ : state) {
        int next = bar->Position() + page;
        if (next > bar->Max() - page)
            next = 0;
        bar->SetPosition(next);
        benchmark::DoNotOptimize(g.container->RenderCache());
    }
}
BENCHMARK(BM_ScrollOnePageAndPaint)->Unit(benchmark::kMicrosecond);

// The paint alone: the same page drawn again from scratch.
void BM_PaintOnePage(benchmark::State& state) {
    Grid& g = TheGrid();
    g.container->VerticalScrollBar()->SetPosition(0);
    for (auto _ : state) {
        g.container->InvalidateCache();
        benchmark::DoNotOptimize(g.container->RenderCache());
    }
}
BENCHMARK(BM_PaintOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_grid.reset();
    return 0;
}

// Speed of the views on large contents: a tree of 100,000 nodes expanded, scrolled and painted
// a page at a time, and an owner-data list of 10,000 rows scrolled a page at a time. A frame
// is 16 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "components/views/KivExtTreeView.h"
#include "components/views/StaticListView.h"
#include "platform/vcl/Forms.h"

namespace {

// 1,000 roots with 99 children each: 100,000 nodes, in a 400 x 600 view.
void BuildTree(TKivExtTreeView& tree) {
    tree.SetBounds(0, 0, 400, 600);
    auto* nodes = tree.Nodes();
    // The 100,000 adds sit between BeginUpdate and EndUpdate, so the view is not brought up to
    // date after each one.
    nodes->BeginUpdate();
    for (int r = 0; r < 1000; ++r) {
        TKivExtTreeViewNode* root = nodes->Add(nullptr, "root " + std::to_string(r));
        for (int c = 0; c < 99; ++c)
            nodes->AddChild(root, "child " + std::to_string(c));
    }
    nodes->EndUpdate();
}

void BM_TreeExpandScrollPaint(benchmark::State& state) {
    TKivExtTreeView tree(nullptr);
    BuildTree(tree);
    auto* nodes = tree.Nodes();
    TBitmap page;
    int step = 0;
    for (auto _ : state) {
        // Collapsing first gives every FullExpand real work; without it only the first pass would
        // open the roots. Both calls are timed.
        tree.FullCollapse();
        tree.FullExpand();
        // The long stride lands far from the previous page each time: step 1 gives 126,704, and
        // step 13 wraps from 1,647,152 to 47,152.
        tree.VScrollBar()->SetPosition((++step * 7919 * 16) % (100000 * 16));
        tree.DrawItems(&page);
        benchmark::DoNotOptimize(page.Width());
    }
    state.counters["nodes"] = nodes->GetItemsCount();
}
BENCHMARK(BM_TreeExpandScrollPaint)->Unit(benchmark::kMillisecond);

void BM_TreeScrollPaintPage(benchmark::State& state) {
    TKivExtTreeView tree(nullptr);
    BuildTree(tree);
    // Expanded once before the loop, so only scrolling and painting are timed.
    tree.FullExpand();
    int pos = 0;
    for (auto _ : state) {
        // One view height per pass. The modulus keeps a full page below the position: after
        // 1,599,000 comes 1,599,600, which wraps to 200.
        pos = (pos + 600) % (100000 * 16 - 600);
        tree.VScrollBar()->SetPosition(pos);
        benchmark::DoNotOptimize(tree.RenderImage().width());
    }
}
BENCHMARK(BM_TreeScrollPaintPage)->Unit(benchmark::kMillisecond);

void BM_OwnerDataListScrollPage(benchmark::State& state) {
    TStaticListView list(nullptr);
    list.SetBounds(0, 0, 400, 600);
    list.SetViewStyle(vsReport);
    list.Columns() = {{"Name", 250}, {"Size", 100}};
    list.SetOwnerData(true);
    // Captions are made on request from the row's index, so no row text is stored beforehand.
    list.OnData = [](TObject*, TListItem* item) {
        item->SetCaption("row " + std::to_string(item->Index()));
    };
    list.SetItemsCount(10000);
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 580) % (10000 * list.RowHeight() - 600);
        list.VScrollBar()->SetPosition(pos);
        benchmark::DoNotOptimize(list.RenderImage().width());
    }
}
BENCHMARK(BM_OwnerDataListScrollPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when its application object is built, so this comes before Initialize.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

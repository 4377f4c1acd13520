// A timeline of 200 lines with 20 clips each: the repaint of a scrolled view and a hit test
// must each stay well within a frame (16 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "components/timelinectl/KivTimeLine.h"
#include "platform/vcl/Forms.h"

namespace {

struct BigTimeline {
    BigTimeline() {
        form = new TForm(Application);
        form->SetBounds(0, 0, 1300, 760);
        timeline = new TKivTimeLine3(form);
        timeline->SetParent(form);
        timeline->SetBounds(0, 0, 1280, 720);
        ruler = new TKivScaleSlider3(form);
        ruler->SetBounds(0, 0, 100, 30);
        timeline->SetScale(ruler);
        ruler->SetMaxPos(200000);
        ruler->SetViewRange(0, 60000);
        timeline->BeginUpdate();
        for (int l = 0; l < 200; ++l) {
            TKivLine3* line = timeline->AddLine(nullptr);
            for (int c = 0; c < 20; ++c) {
                TKivSelection3* clip = line->AddSelection();
                clip->SetPos(c * 9000.0, c * 9000.0 + 6000.0);
            }
        }
        timeline->EndUpdate();
        form->Show();
        timeline->VertScrollBar()->SetPosition(5000); // a view in the middle
    }
    ~BigTimeline() { delete form; }
    TForm* form;
    TKivTimeLine3* timeline;
    TKivScaleSlider3* ruler;
};

void BM_RepaintScrolledView(benchmark::State& state) {
    BigTimeline t;
    TKivLineContainer3* c = t.timeline->Container();
    int step = 0;
    for (auto _ : state) {
        // Scroll by a line's height each time, so every frame rebuilds new items.
        t.timeline->VertScrollBar()->SetPosition(5000 + 60 * (step++ % 20));
        c->RedrawLines(true);
    }
}
BENCHMARK(BM_RepaintScrolledView)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
    BigTimeline t;
    TKivLineContainer3* c = t.timeline->Container();
    int x = 100;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->GetObjectByCoordinate(x, 400));
        x = x >= 1200 ? 100 : x + 37;
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

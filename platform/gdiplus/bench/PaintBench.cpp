// Painting costs that the views pay per frame: canvas fills, text and blits, GDI+ fills and
// string drawing on a back buffer of a typical control size.
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/graphics/Graphics.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void CanvasFillRect(benchmark::State& state) {
    // The bitmap and brush are prepared outside the loop, so the time measured is that of
    // FillRect.
    TBitmap bmp(800, 600);
    bmp.Canvas()->Brush()->SetColor(clBtnFace);
    for (auto _ : state)
        bmp.Canvas()->FillRect(TRect(0, 0, 800, 600));
}
BENCHMARK(CanvasFillRect);

void CanvasTextOut(benchmark::State& state) {
    TBitmap bmp(800, 100);
    bmp.Canvas()->Brush()->SetStyle(bsClear);
    for (auto _ : state)
        bmp.Canvas()->TextOut(4, 4, "The quick brown fox jumps over the lazy dog");
}
BENCHMARK(CanvasTextOut);

void CanvasStretchDraw(benchmark::State& state) {
    TBitmap src(160, 220);
    TBitmap dst(800, 600);
    // Source 160 x 220 onto 320 x 440 is an exact doubling in both directions.
    for (auto _ : state)
        dst.Canvas()->StretchDraw(TRect(0, 0, 320, 440), &src);
}
BENCHMARK(CanvasStretchDraw);

void CanvasTransparentDraw(benchmark::State& state) {
    TBitmap src(64, 64);
    src.SetTransparent(true);
    TBitmap dst(800, 600);
    for (auto _ : state)
        dst.Canvas()->Draw(10, 10, &src);
}
BENCHMARK(CanvasTransparentDraw);

void GdiplusAntialiasedEllipses(benchmark::State& state) {
    Gdiplus::Bitmap bmp(800, 600);
    Gdiplus::Graphics g(&bmp);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Alpha 128 makes each ellipse blend with what lies below. They are 60 wide and start 10
    // apart, so neighbours overlap.
    Gdiplus::SolidBrush brush(Gdiplus::Color(128, 20, 90, 200));
    // One iteration draws 50 ellipses; divide the reported time by 50 for the cost of one.
    for (auto _ : state)
        for (int i = 0; i < 50; ++i)
            g.FillEllipse(&brush, static_cast<Gdiplus::REAL>(i * 10), 10.0f, 60.0f, 40.0f);
}
BENCHMARK(GdiplusAntialiasedEllipses);

void GdiplusDrawString(benchmark::State& state) {
    Gdiplus::Bitmap bmp(400, 100);
    Gdiplus::Graphics g(&bmp);
    Gdiplus::Font font(u"Tahoma", 11);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 0, 0));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    // The length -1 stands for a zero-terminated string. Font, brush and format are reused, so
    // their construction is not in the figure.
    for (auto _ : state)
        g.DrawString(u"A caption of a thumbnail that may need trimming", -1, &font,
                     Gdiplus::RectF(0, 0, 160, 40), &format, &brush);
}
BENCHMARK(GdiplusDrawString);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed; offscreen lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Text drawing through Qt needs a live application object, so it exists before the benchmarks
    // run and outlasts them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

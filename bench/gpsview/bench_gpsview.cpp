// Goals with a track of 108,000 fixes (three hours at 10 Hz): setTrack under
// 150 ms, the first paint of the three curve layers at 300 x 50 pixels under
// 100 ms, one setMediaTime tick with the curves cached under 2 ms.
// Run with QT_QPA_PLATFORM=offscreen.
#include "GpsBenchData.h"

#include <GpsGraphStack.h>
#include <GpsGraphWidget.h>

#include <QApplication>
#include <benchmark/benchmark.h>

namespace
{
constexpr int kFixes = 108000;

const VGpsTrack& longTrack()
{
    static VGpsTrack* track = []() {
        auto* t = new VGpsTrack;
        fillBenchTrack(*t, kFixes);
        t->calculateStats(true);
        return t;
    }();
    return *track;
}

// A shown stack whose graphs are 300 x 50 pixels.
GpsGraphStack* shownStack()
{
    static GpsGraphStack* stack = []() {
        auto* s = new GpsGraphStack;
        s->resize(300, 202);
        s->show();
        QCoreApplication::processEvents();
        for (int i = 0; i < GpsGraphStack::GraphCount; ++i) {
            GpsGraphWidget* graph = s->graph(GpsGraphStack::Graph_t(i));
            graph->parentWidget()->setFixedSize(300, 50);
            graph->setFixedSize(300, 50);
        }
        QCoreApplication::processEvents();
        return s;
    }();
    return stack;
}

void BM_SetTrack(benchmark::State& state)
{
    GpsGraphStack* stack = shownStack();
    auto* track = const_cast<VGpsTrack*>(&longTrack());
    for (auto _ : state)
        stack->setTrack(track);
    state.counters["fixes"] = kFixes;
}
BENCHMARK(BM_SetTrack)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstPaintOfTheCurves(benchmark::State& state)
{
    GpsGraphStack* stack = shownStack();
    stack->setTrack(const_cast<VGpsTrack*>(&longTrack()));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < GpsGraphStack::GraphCount; ++i)
            stack->graph(GpsGraphStack::Graph_t(i))->clearOffScreenBitmap();
        state.ResumeTiming();
        for (int i = 0; i < GpsGraphStack::GraphCount; ++i)
            stack->graph(GpsGraphStack::Graph_t(i))->repaint();
    }
    const QSize size = stack->graph(GpsGraphStack::SpeedGraph)->size();
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(BM_FirstPaintOfTheCurves)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MediaTimeTick(benchmark::State& state)
{
    GpsGraphStack* stack = shownStack();
    stack->setTrack(const_cast<VGpsTrack*>(&longTrack()));
    stack->repaint();
    const double length = longTrack().maxMediaTime();
    double seconds = 0;
    for (auto _ : state) {
        seconds += 0.1;
        if (seconds > length)
            seconds = 0;
        stack->setMediaTime(float(seconds));
        // The graphs draw their position layers over the cached curves, the
        // overlay its line.
        stack->repaint();
    }
}
BENCHMARK(BM_MediaTimeTick)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

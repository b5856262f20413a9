// The benchmarks' entry point: an application object that can show widgets (the window
// benchmark needs one), on the offscreen platform unless another was chosen.
#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "render/Parallel.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As the program does, so the window benchmarks measure what it does.
    orvane::keepQtImageWorkOnOneThread();
    QApplication app(argc, argv);
    orvane::theme::apply(app);
    orvane::icons::init();
    // The windowed program's share of a turn for the views' refreshes.
    orvane::Coalescer::setTurnShare(orvane::Coalescer::kWindowTurnShare);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

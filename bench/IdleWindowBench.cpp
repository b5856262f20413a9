// The editor window at rest with its housekeeping running, as the windowed program has
// it, on the demo and on the stress project (StressProject.h): the share of one core the
// whole process uses over five seconds with nothing happening.
#include "StressProject.h"

#include "app/Shell.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "editor/Icons.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <ctime>

namespace {

using namespace orvane;

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Arg 0: the demo project; 1: the stress project with 4,800 path points a layer (its file
// is 13 MB).
void BM_IdleWindowWithHousekeeping(benchmark::State& state) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    theme::apply(*app);
    icons::init();
    Prefs::shared().setMemoryOnly(true);
    auto project = state.range(0) == 0 ? ProjectModel::demo() : orvane::bench::stressProject(4800);
    ScriptedFilePanels panels;
    auto window = makeMainWindow(*project, panels);
    window->resize(1320, 900);
    window->show();
    History::of(*project).startHousekeeping();
    settle(1500);
    for (auto _ : state) {
        const double cpu = processMs();
        const auto t0 = std::chrono::steady_clock::now();
        settle(5000);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_ms"] = processMs() - cpu;
        state.counters["core_percent"] = (processMs() - cpu) / wall * 100;
    }
}
BENCHMARK(BM_IdleWindowWithHousekeeping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

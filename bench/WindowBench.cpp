// The editor window during playback and at rest, shown offscreen at 1320 x 900 on the
// demo project with the "Phosphor" look, as the windowed program builds it.
//
// WindowPlayedFrame: the work of one played frame, from the playhead write (what the frame
// clock does once per video frame) until the canvas has its frame back from its drawing
// thread and has painted it; the counters give the median and the 90th percentile.
// WindowFullRepaint: the same with the whole window repainted, an upper bound.
// WindowPlayback: the window playing the project (looping) for the argument's seconds as
// the frame clock drives it: the frames a second the canvas painted, the per cent of the
// frame grid it never painted (dropped), the intervals between its paints, and the
// processor time of the process as per cent of one core.
// WindowIdle: two seconds with nothing happening; counts canvas requests, paint events and
// the processor time the process used (all should be zero or close to it).
#include "WindowTurns.h"

#include "app/Shell.h"
#include "document/FilePanels.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/Icons.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/StudioCanvas.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "model/ScreenLook.h"
#include "render/Frame.h"
#include "render/ExportFrame.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

using namespace orvane;
using orvane::bench::PaintCounter;

namespace {

struct Window {
    Window() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        theme::apply(*app);
        icons::init();
        // The window's preferences stay in memory: the benchmark never writes the user's.
        Prefs::shared().setMemoryOnly(true);
        project = ProjectModel::demo();
        for (const LookPreset& preset : ScreenLook::presets())
            if (preset.name == "Phosphor") project->setLook(preset.look);
        window = makeMainWindow(*project, panels);
        window->resize(1320, 900);
        window->show();
        canvas = window->content()->canvasColumn()->canvas();
        app->installEventFilter(&counter);
        settle(500);
    }

    // Runs the event loop for `ms` milliseconds.
    static void settle(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Moves the playhead one frame on (back to 0 at the end), as playback does.
    void nextFrame() {
        double t = project->time() + 1.0 / std::max(1, project->fps());
        if (t > project->duration()) t = 0;
        project->setTime(t);
    }

    // Lets the window do all the work of a change: the coalesced request, the frame drawn
    // beside the window and the repaint that shows it. False when nothing was painted
    // within a second.
    bool finishFrame(int shownBefore, int paintsBefore) {
        QElapsedTimer clock;
        clock.start();
        while (canvas->framesShown() == shownBefore || counter.paints == paintsBefore) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (clock.elapsed() > 1000) return false;
        }
        return true;
    }

    ScriptedFilePanels panels;
    std::unique_ptr<ProjectModel> project;
    std::unique_ptr<MainWindow> window;
    StudioCanvas* canvas = nullptr;
    PaintCounter counter;
};

Window& shownWindow() {
    static Window* w = new Window; // one window for every benchmark of the run
    return *w;
}

double processMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void reportFrames(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
}

void BM_WindowPlayedFrame(benchmark::State& state) {
    Window& w = shownWindow();
    std::vector<double> ms;
    const int requests0 = w.canvas->requests();
    const int paints0 = w.counter.paints;
    const double cpu0 = processMs();
    for (auto _ : state) {
        const int shown = w.canvas->framesShown();
        const int paints = w.counter.paints;
        const auto t0 = std::chrono::steady_clock::now();
        w.nextFrame();
        if (!w.finishFrame(shown, paints)) {
            state.SkipWithError("the canvas was not rendered and painted");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const double frames = std::max<double>(1, ms.size());
    // The processor time of all threads (the renderer works on several) per frame, and
    // what one frame asked of the window: one request and the paints of what changed.
    state.counters["process_cpu_ms"] = (processMs() - cpu0) / frames;
    state.counters["requests_per_frame"] = (w.canvas->requests() - requests0) / frames;
    state.counters["paints_per_frame"] = (w.counter.paints - paints0) / frames;
    reportFrames(state, std::move(ms));
}
BENCHMARK(BM_WindowPlayedFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The canvas picture alone, rendered at the canvas view's size outside the window: what
// the played frame costs beyond this is the window's own work.
void BM_WindowCanvasRenderOnly(benchmark::State& state) {
    Window& w = shownWindow();
    const int cw = w.canvas->width(), ch = w.canvas->height();
    QImage image;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.nextFrame();
        const FrameData frame = FrameData::build(*w.project, w.project->time(), true);
        if (!renderExportFrame(frame, cw, ch, image)) {
            state.SkipWithError("no picture");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetLabel(std::to_string(cw) + " x " + std::to_string(ch));
    reportFrames(state, std::move(ms));
    Window::settle(100); // the window catches up with the playhead
}
BENCHMARK(BM_WindowCanvasRenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_WindowFullRepaint(benchmark::State& state) {
    Window& w = shownWindow();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.nextFrame();
        w.canvas->waitForCurrentFrame();
        QCoreApplication::sendPostedEvents();
        w.window->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    reportFrames(state, std::move(ms));
}
BENCHMARK(BM_WindowFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Notes the time and the playhead's frame of every paint of one widget.
class PaintLog : public QObject {
public:
    explicit PaintLog(const ProjectModel& project) : project_(project) {}
    struct Paint {
        std::chrono::steady_clock::time_point at;
        long long frame;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) paints.push_back({std::chrono::steady_clock::now(), project_.frameNumber()});
        return false;
    }

private:
    const ProjectModel& project_;
};

void BM_WindowPlayback(benchmark::State& state) {
    Window& w = shownWindow();
    const int seconds = static_cast<int>(state.range(0));
    const long long gridFrames = std::max(1LL, static_cast<long long>(std::llround(w.project->duration() * w.project->fps())));
    for (auto _ : state) {
        PaintLog log(*w.project);
        w.canvas->installEventFilter(&log);
        w.project->setLoop(true);
        w.project->setTime(0);
        const double cpu0 = processMs();
        const auto t0 = std::chrono::steady_clock::now();
        w.project->play();
        Window::settle(seconds * 1000);
        w.project->pause();
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_pct"] = 100 * (processMs() - cpu0) / wallMs;
        w.canvas->removeEventFilter(&log);
        // Frames painted (a repaint of the same frame counts once), and the frames of the
        // grid between the first and the last painted that never were (the loop unwrapped).
        long long painted = 0, skipped = 0, last = -1, wraps = 0;
        std::vector<double> intervals;
        for (std::size_t i = 0; i < log.paints.size(); ++i) {
            long long f = log.paints[i].frame + wraps * gridFrames;
            if (last >= 0 && f < last) f += gridFrames, ++wraps;
            if (f == last) continue;
            if (last >= 0) skipped += f - last - 1;
            ++painted;
            last = f;
            if (i > 0)
                intervals.push_back(
                    std::chrono::duration<double, std::milli>(log.paints[i].at - log.paints[i - 1].at).count());
        }
        state.counters["painted_fps"] = 1000 * painted / wallMs;
        state.counters["dropped_pct"] = painted > 0 ? 100.0 * skipped / (painted + skipped) : 100.0;
        std::sort(intervals.begin(), intervals.end());
        if (!intervals.empty()) {
            state.counters["interval_median_ms"] = intervals[intervals.size() / 2];
            state.counters["interval_p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
        }
    }
}
BENCHMARK(BM_WindowPlayback)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_WindowIdle(benchmark::State& state) {
    Window& w = shownWindow();
    Window::settle(500);
    for (auto _ : state) {
        const int requests = w.canvas->requests();
        const int paints = w.counter.paints;
        const double cpu = processMs();
        Window::settle(2000);
        state.counters["requests"] = w.canvas->requests() - requests;
        state.counters["paints"] = w.counter.paints - paints;
        state.counters["cpu_ms"] = processMs() - cpu;
    }
}
BENCHMARK(BM_WindowIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

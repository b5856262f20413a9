// Projects at the file format's limits in the editor window, as the windowed program
// builds it (offscreen, 1320 x 900, the real bottom and side panels, the history running):
//
// WindowOpenAtLimits/LAYERS/NAME_MB: opening a project of LAYERS layers whose first layer
// has a name NAME_MB megabytes long as the window opens a file (read in the background,
// then made the project), until the window has nothing left to do and its canvas shows the
// frame. Counters: open_ms (the whole), read_ms (until the file is the project),
// longest_turn_ms (the longest the event loop was held at once: how long the window was
// frozen), then, for the timeline and the curves editor shown in turn, their own longest
// turns, and quit_ms (the last housekeeping step, the session's encoding and the window
// taken down, as quitting does them).
#include "WindowTurns.h"

#include "app/Shell.h"
#include "app/WindowRun.h"
#include "document/Document.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/LayerContent.h"
#include "document/ProjectFiles.h"
#include "document/ProjectOpening.h"
#include "document/Snapshot.h"
#include "document/ProjectText.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/StudioCanvas.h"
#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace orvane;

namespace {

using bench::Clock;
using bench::msSince;
using bench::Settled;
using bench::settle;

// The text of a project of `layers` default layers; the first one's name is `nameChars`
// characters long when that is not 0.
std::string limitsProjectText(int layers, qsizetype nameChars) {
    ProjectModel model;
    std::vector<LayerPtr> list;
    list.reserve(static_cast<std::size_t>(layers));
    for (int i = 0; i < layers; ++i) {
        auto l = std::make_shared<LayerModel>(QUuid::createUuid());
        l->setName(QStringLiteral("Layer %1").arg(i + 1));
        list.push_back(std::move(l));
    }
    if (nameChars > 0) list.front()->setName(QString(nameChars, QLatin1Char('n')));
    model.setLayers(list);
    model.setSelectedID(list.front()->id());
    return encodeProject(snapshotProject(model));
}

// The project file of a benchmark's arguments (layers, megabytes of the first name), in a
// folder of its own that goes with it; the benchmark is skipped when it cannot be written.
struct LimitsFile {
    explicit LimitsFile(benchmark::State& state) {
        QFile f(path);
        const std::string text = limitsProjectText(static_cast<int>(state.range(0)),
                                                   static_cast<qsizetype>(state.range(1)) << 20);
        written = f.open(QIODevice::WriteOnly) && f.write(text.data(), qint64(text.size())) == qint64(text.size());
        if (!written) state.SkipWithError("could not write the project");
    }
    QString inFolder(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("limits.orvane"));
    bool written = false;
};

void BM_WindowOpenAtLimits(benchmark::State& state) {
    Prefs::shared().setMemoryOnly(true);
    const LimitsFile limits(state);
    if (!limits.written) return;
    for (auto _ : state) {
        ProjectModel project;
        ScriptedFilePanels panels;
        History& history = History::of(project);
        openFilesInBackground(project);
        std::unique_ptr<MainWindow> window = makeMainWindow(project, panels);
        window->resize(1320, 900);
        window->show();
        history.startHousekeeping();
        settle();

        const auto open0 = Clock::now();
        ProjectFiles::openFile(project, panels, limits.path);
        const auto ended = [&] { return !ProjectOpening::of(project).opening(); };
        const Settled read = settle(ended);
        if (project.fileURL() != limits.path) {
            state.SkipWithError(project.exportError().value_or(QStringLiteral("the file did not open")).toStdString().c_str());
            break;
        }
        state.counters["read_ms"] = read.ms;
        // The canvas's frame is drawn beside the window: done once it is shown.
        const StudioCanvas& canvas = *window->content()->canvasColumn()->canvas();
        const Settled opened = settle([&canvas] { return canvas.showsCurrentFrame(); });
        state.counters["open_ms"] = msSince(open0);
        state.counters["longest_turn_ms"] = std::max(read.longestTurnMs, opened.longestTurnMs);

        // The editors of the bottom panel, each shown in turn.
        project.setPanelMode(PanelMode::curves);
        state.counters["curves_turn_ms"] = settle().longestTurnMs;
        project.setPanelMode(PanelMode::audio);
        state.counters["nodes_turn_ms"] = settle().longestTurnMs;
        project.setPanelMode(PanelMode::timeline);
        state.counters["timeline_turn_ms"] = settle().longestTurnMs;

        const auto quit0 = Clock::now();
        window->close();
        history.housekeeping(false);
        history.saveSession(limits.inFolder("session.json"));
        window.reset();
        state.counters["quit_ms"] = msSince(quit0);
    }
}
BENCHMARK(BM_WindowOpenAtLimits)
    ->Args({1, 0})
    ->Args({1, 10})
    ->Args({1, 100})
    ->Args({10'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The same file read without a window, stage by stage: file_ms (reading and checking the
// text into records, the layers' own texts checked against the writer's), apply_ms (the
// records into the project), history_ms (the history started from the file's texts),
// session_ms (the session written from it).
void BM_ReadProjectAtLimits(benchmark::State& state) {
    const LimitsFile limits(state);
    if (!limits.written) return;
    for (auto _ : state) {
        ProjectModel project;
        History& history = History::of(project);
        auto t0 = Clock::now();
        auto file = readProjectFileText(limits.path);
        if (!file.ok()) {
            state.SkipWithError(file.error.c_str());
            break;
        }
        state.counters["file_ms"] = msSince(t0);
        t0 = Clock::now();
        applyProject(project, file.value->data, makeLayers(*file.value), history.soundLoader());
        state.counters["apply_ms"] = msSince(t0);
        t0 = Clock::now();
        history.encoding().adoptLayerTexts(file.value->bytes, file.value->layers);
        history.resetHistory();
        state.counters["history_ms"] = msSince(t0);
        t0 = Clock::now();
        history.saveSession(limits.inFolder("session.json"));
        state.counters["session_ms"] = msSince(t0);
    }
}
BENCHMARK(BM_ReadProjectAtLimits)
    ->Args({1, 100})
    ->Args({10'000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

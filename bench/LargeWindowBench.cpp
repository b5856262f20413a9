// The editor window at the documented limit of layers, as the windowed program builds it
// (offscreen, 1320 x 900, the real panels, the history and the session writes running),
// measured by its longest turn: how long at once the window could not answer (see
// WindowTurns.h). The frame itself may take its time; the window may not.
//
// WindowDeleteUndo/LAYERS: LAYERS pen layers under the "Phosphor" look (StressProject.h);
// the selected layer deleted as the Delete key does it, then the deletion undone.
// Counters: delete_turn_ms and undo_turn_ms (the longest turn from the edit until the
// window is idle again with the edit's frame shown and the undo step and the session
// written), delete_shown_ms and undo_shown_ms (until the frame is shown).
// WindowPlayLayers/LAYERS: the same project played (looping) for five seconds as the frame
// clock drives it: longest_turn_ms, and the frames a second the canvas painted.
// WindowWorkAfterEdits/LAYERS: where the window's thread spends its time through a delete,
// its undo and their housekeeping: the processor time of each handler of a posted event or
// timer, summed by the class of the object it reached (for a coalesced refresh, of the view
// that owns it), in milliseconds; and the edits' own calls (delete_call_ms, undo_call_ms).
// WindowRestart/LAYERS: a start whose session holds that project: restore_ms (the window
// made and the session read into the project, before the window shows, as the program
// starts), then
// longest_turn_ms from the window's showing until it is idle with the frame shown, and
// shown_ms (from the start until then).
#include "StressProject.h"
#include "WindowTurns.h"

#include "app/Shell.h"
#include "app/WindowRun.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/SessionStart.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/StudioCanvas.h"
#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <map>
#include <memory>

using namespace orvane;
using namespace orvane::bench;

namespace {

// The editor window of a project, shown, with its history keeping undo steps and writing
// the session into a folder of its own.
struct ShownWindow {
    explicit ShownWindow(ProjectModel& p) : project(p) {
        Prefs::shared().setMemoryOnly(true);
        History& history = History::of(project);
        history.setSessionPath(dir.filePath(QStringLiteral("session.json")));
        history.setSessionEnabled();
        openFilesInBackground(project);
        window = makeMainWindow(project, panels);
        window->resize(1320, 900);
    }
    void show() {
        window->show();
        History::of(project).startHousekeeping();
    }
    StudioCanvas& canvas() const { return *window->content()->canvasColumn()->canvas(); }
    // The canvas shows the frame of the project as it is now.
    bool frameShown() const { return canvas().showsCurrentFrame(); }
    // Until idle with the current frame shown, and past the housekeeping step that
    // commits the edit (and the session write due with it).
    Settled settleEdit() {
        Settled s = settle([this] { return frameShown(); });
        const double housekeeping = turnFor(History::kHousekeepingIntervalMs + 2.0 * 1000 + 200);
        const Settled rest = settle([this] { return frameShown(); });
        s.longestTurnMs = std::max({s.longestTurnMs, housekeeping, rest.longestTurnMs});
        return s;
    }

    ProjectModel& project;
    QTemporaryDir dir;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
};

// `count` pen layers, the middle one selected, in a window shown and at rest.
struct AtRest {
    explicit AtRest(int count) : project(penLayersProject(count)) {
        project->setSelectedID(project->layers()[static_cast<std::size_t>(count / 2)]->id());
        w = std::make_unique<ShownWindow>(*project);
        w->show();
        w->settleEdit();
    }
    std::unique_ptr<ProjectModel> project;
    std::unique_ptr<ShownWindow> w;
};

void BM_WindowDeleteUndo(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AtRest at(count);
        ProjectModel* project = at.project.get();
        // Each edit runs in a turn of the loop, as a key press does.
        QTimer::singleShot(0, project, [project] { project->removeSelected(); });
        const Settled deleted = at.w->settleEdit();
        state.counters["delete_turn_ms"] = deleted.longestTurnMs;
        state.counters["delete_shown_ms"] = deleted.ms;

        QTimer::singleShot(0, project, [project] { History::of(*project).undo(); });
        const Settled undone = at.w->settleEdit();
        state.counters["undo_turn_ms"] = undone.longestTurnMs;
        state.counters["undo_shown_ms"] = undone.ms;
        if (project->layers().size() != static_cast<std::size_t>(count)) state.SkipWithError("the undo missed");
    }
}
BENCHMARK(BM_WindowDeleteUndo)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The processor time of the window's thread.
double threadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Sums the processor time of the window's thread from one event's delivery to the next by
// the class of the receiver (for a coalesced refresh, of its owner): the events of a turn
// are delivered one after another, so each one's share is its handler's.
class WorkByClass : public QObject {
public:
    WorkByClass() { QCoreApplication::instance()->installEventFilter(this); }
    ~WorkByClass() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Ends the event being timed.
    void close() {
        if (!open_.isEmpty()) ms[open_] += threadCpuMs() - since_;
        open_.clear();
    }
    std::map<QString, double> ms;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        const QByteArray kind = receiver->metaObject()->className();
        // A coalesced refresh comes to its coalescer as an event of its own.
        const bool refresh = kind == "orvane::Coalescer" && e->type() >= QEvent::User;
        if (e->type() != QEvent::MetaCall && e->type() != QEvent::Timer && !refresh) return false;
        close();
        const QObject* owner =
            receiver->parent() && (kind == "orvane::Coalescer" || kind == "QTimer") ? receiver->parent() : receiver;
        open_ = QString::fromLatin1(owner->metaObject()->className()).remove(QStringLiteral("orvane::"));
        since_ = threadCpuMs();
        return false;
    }

private:
    QString open_;
    double since_ = 0;
};

void BM_WindowWorkAfterEdits(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AtRest at(count);
        WorkByClass work;
        double t0 = threadCpuMs();
        at.project->removeSelected();
        state.counters["delete_call_ms"] = threadCpuMs() - t0;
        at.w->settleEdit();
        work.close();
        t0 = threadCpuMs();
        History::of(*at.project).undo();
        state.counters["undo_call_ms"] = threadCpuMs() - t0;
        at.w->settleEdit();
        work.close();
        for (const auto& [name, ms] : work.ms)
            if (ms >= 1) state.counters[name.toStdString() + "_ms"] = ms;
    }
}
BENCHMARK(BM_WindowWorkAfterEdits)->Arg(2000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_WindowPlayLayers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto project = penLayersProject(count);
        ShownWindow w(*project);
        w.show();
        w.settleEdit();
        PaintCounter paints;
        w.canvas().installEventFilter(&paints);
        project->setLoop(true);
        const auto t0 = Clock::now();
        project->play();
        const double longest = turnFor(5000);
        project->pause();
        state.counters["longest_turn_ms"] = longest;
        state.counters["painted_fps"] = 1000.0 * paints.paints / msSince(t0);
        w.canvas().removeEventFilter(&paints);
    }
}
BENCHMARK(BM_WindowPlayLayers)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_WindowRestart(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString session = dir.filePath(QStringLiteral("session.json"));
    {
        auto source = penLayersProject(count);
        if (!History::of(*source).saveSession(session)) {
            state.SkipWithError("could not write the session");
            return;
        }
    }
    for (auto _ : state) {
        ProjectModel project;
        const auto t0 = Clock::now();
        ShownWindow w(project);
        History& history = History::of(project);
        history.setSessionPath(session);
        const SessionStart restored = restoreSessionAtStart(history, session);
        if (!restored.restored) {
            state.SkipWithError("the session was not restored");
            break;
        }
        state.counters["restore_ms"] = msSince(t0);
        w.show();
        const Settled shown = settle([&w] { return w.frameShown(); });
        state.counters["longest_turn_ms"] = shown.longestTurnMs;
        state.counters["shown_ms"] = msSince(t0);
    }
}
BENCHMARK(BM_WindowRestart)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

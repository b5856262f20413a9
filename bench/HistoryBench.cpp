// The undo history on the stress project (StressProject.h): the housekeeping tick with
// nothing changed and after a one-layer edit, undo and redo of a one-layer edit, what
// 200 one-layer steps hold, and opening the stress project's file (13 MB and 64 MB)
// against Python's json.load of the same bytes, timed in the same run.
#include "StressProject.h"

#include "document/Document.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace orvane;
using orvane::bench::stressProject;

// A project with its history started (the timer stopped: ticks run when called).
struct Edited {
    Edited() : project(stressProject()), history(History::of(*project)) {
        history.startHousekeeping();
        history.houseTimer()->stop();
    }
    // Changes one stored value of layer `i`.
    void edit(int i) {
        LayerModel& l = *project->layers()[static_cast<std::size_t>(i) % project->layers().size()];
        l.setR0(l.R0() + 0.125);
    }
    std::unique_ptr<ProjectModel> project;
    History& history;
};

void BM_HousekeepingNoChange(benchmark::State& state) {
    Edited e;
    e.history.housekeeping(false);
    for (auto _ : state) e.history.housekeeping(false);
}
BENCHMARK(BM_HousekeepingNoChange)->Unit(benchmark::kMicrosecond);

void BM_HousekeepingOneLayerEdit(benchmark::State& state) {
    Edited e;
    int i = 0;
    for (auto _ : state) {
        e.edit(i++);
        e.history.housekeeping(false);
    }
    state.counters["steps"] = static_cast<double>(e.history.undoStack().size());
}
BENCHMARK(BM_HousekeepingOneLayerEdit)->Unit(benchmark::kMicrosecond);

// Undo of a one-layer edit (its redo is not timed), and the other way round.
void BM_UndoOneLayerEdit(benchmark::State& state) {
    Edited e;
    e.edit(7);
    e.history.housekeeping(false);
    for (auto _ : state) {
        e.history.undo();
        state.PauseTiming();
        e.history.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoOneLayerEdit)->Unit(benchmark::kMillisecond);

void BM_RedoOneLayerEdit(benchmark::State& state) {
    Edited e;
    e.edit(7);
    e.history.housekeeping(false);
    for (auto _ : state) {
        state.PauseTiming();
        e.history.undo();
        state.ResumeTiming();
        e.history.redo();
    }
}
BENCHMARK(BM_RedoOneLayerEdit)->Unit(benchmark::kMillisecond);

std::size_t residentBytes() {
    ::malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * 4096;
}

// 200 steps, each a change of one layer (a different one each time): the memory they
// hold, against the size of the project's text.
void BM_UndoMemory200Steps(benchmark::State& state) {
    for (auto _ : state) {
        Edited e;
        const double text = static_cast<double>(encodeProject(snapshotProject(*e.project)).size());
        const std::size_t before = residentBytes();
        for (int i = 0; i < 200; ++i) {
            e.edit(i);
            e.history.housekeeping(false);
        }
        const double held = static_cast<double>(residentBytes()) - static_cast<double>(before);
        state.counters["steps"] = static_cast<double>(e.history.undoStack().size());
        state.counters["text_MB"] = text / 1e6;
        state.counters["held_MB"] = held / 1e6;
        state.counters["times_text"] = held / text;
    }
}
BENCHMARK(BM_UndoMemory200Steps)->Unit(benchmark::kMillisecond)->Iterations(1);

// The stress project's file with `points` path points a layer.
const QString& stressFile(int points) {
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto& file = files[points];
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("stress-%1.orvane").arg(points));
        auto p = stressProject(points);
        writeProject(*p, file);
    }
    return file;
}

// Python's json.load of the file: the median of five loads, in milliseconds.
double pythonLoadMs(const QString& file) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, time, statistics\n"
                                 "ts = []\n"
                                 "for _ in range(5):\n"
                                 "    t = time.perf_counter()\n"
                                 "    with open(sys.argv[1], 'rb') as f: json.load(f)\n"
                                 "    ts.append(time.perf_counter() - t)\n"
                                 "print(statistics.median(ts) * 1000)\n"),
                  file});
    if (!python.waitForFinished(600'000)) return 0;
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Opening the file: reading, decoding, applying and starting the history, as File ›
// Open does. Arg: path points a layer (13 MB, 64 MB files).
void BM_OpenProjectFile(benchmark::State& state) {
    const QString& file = stressFile(static_cast<int>(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) {
        ProjectModel p;
        const auto t0 = std::chrono::steady_clock::now();
        if (!readProject(p, file)) {
            state.SkipWithError("the file does not open");
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double python = pythonLoadMs(file);
    state.counters["file_MB"] = static_cast<double>(QFile(file).size()) / 1e6;
    state.counters["median_ms"] = median;
    state.counters["python_json_load_ms"] = python;
    state.counters["times_python"] = python > 0 ? median / python : 0;
}
BENCHMARK(BM_OpenProjectFile)->Arg(4800)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace


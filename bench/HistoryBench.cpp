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
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>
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

// The same with the session written at every tick, as the first change after a quiet
// spell is: the project's compact text put together and written atomically to a file.
void BM_HousekeepingOneLayerEditAndSessionWrite(benchmark::State& state) {
    Edited e;
    QTemporaryDir dir;
    double clock = 0;
    e.history.setClock([&clock] { return clock; });
    e.history.setSessionPath(dir.filePath(QStringLiteral("session.json")));
    e.history.setSessionEnabled();
    int i = 0;
    for (auto _ : state) {
        clock += 2.5;
        e.edit(i++);
        e.history.housekeeping(false);
    }
    state.counters["session_MB"] = static_cast<double>(QFile(dir.filePath(QStringLiteral("session.json"))).size()) / 1e6;
}
BENCHMARK(BM_HousekeepingOneLayerEditAndSessionWrite)->Unit(benchmark::kMicrosecond);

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

// Python's json.load of the file: the medians of five loads, in milliseconds of wall
// time and of the process's CPU time (on a busy machine only the CPU time compares).
std::pair<double, double> pythonLoadMs(const QString& file) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, time, statistics\n"
                                 "wall, cpu = [], []\n"
                                 "for _ in range(5):\n"
                                 "    t, c = time.perf_counter(), time.process_time()\n"
                                 "    with open(sys.argv[1], 'rb') as f: json.load(f)\n"
                                 "    wall.append(time.perf_counter() - t)\n"
                                 "    cpu.append(time.process_time() - c)\n"
                                 "print(statistics.median(wall) * 1000, statistics.median(cpu) * 1000)\n"),
                  file});
    if (!python.waitForFinished(600'000)) return {0, 0};
    const QList<QByteArray> figures = python.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) return {0, 0};
    return {figures[0].toDouble(), figures[1].toDouble()};
}

double cpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
}

// Opening the file: reading, decoding, applying and starting the history, as File ›
// Open does. Arg: path points a layer (13 MB, 64 MB files).
void BM_OpenProjectFile(benchmark::State& state) {
    const QString& file = stressFile(static_cast<int>(state.range(0)));
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        ProjectModel p;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        if (!readProject(p, file)) {
            state.SkipWithError("the file does not open");
            return;
        }
        cpu.push_back(cpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    const auto [pythonWall, pythonCpu] = pythonLoadMs(file);
    state.counters["file_MB"] = static_cast<double>(QFile(file).size()) / 1e6;
    state.counters["median_ms"] = median(wall);
    state.counters["median_cpu_ms"] = median(cpu);
    state.counters["python_json_load_ms"] = pythonWall;
    state.counters["python_json_load_cpu_ms"] = pythonCpu;
    state.counters["times_python"] = pythonWall > 0 ? median(wall) / pythonWall : 0;
    state.counters["times_python_cpu"] = pythonCpu > 0 ? median(cpu) / pythonCpu : 0;
}
BENCHMARK(BM_OpenProjectFile)->Arg(4800)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace


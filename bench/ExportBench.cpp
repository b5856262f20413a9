// Movie export of the demo project against encoding alone: the full export renders every
// frame on the main thread while the encoder thread converts and compresses the previous
// ones, so it should cost little more than encoding the same number of ready frames with
// the same settings. Times and frames a second are wall-clock: most of the work runs on
// threads other than the main one.
//   orvane_bench --benchmark_filter='ExportDemo|EncodeOnly|RenderOnly' --benchmark_repetitions=3

#include "model/ProjectModel.h"
#include "model/ScreenLook.h"
#include "render/Exporter.h"
#include "render/ExportFrame.h"
#include "sound/Audio.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <fstream>
#include <string>

using namespace orvane;

namespace {

// The demo as the speed target describes it: 10 s at 30 fps, 1080 x 1080, "Phosphor".
std::unique_ptr<ProjectModel> demoProject(VideoCodec codec) {
    auto p = ProjectModel::demo();
    p->setCanvas(1080, 1080);
    p->setDuration(10);
    p->setFPS(30);
    p->setLook(ScreenLook::presets()[1].look);
    p->setExportCodec(codec);
    return p;
}

// Resident memory now, in MiB (Linux).
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ExportDemo(benchmark::State& state) {
    silenceMediaLogs();
    const auto codec = static_cast<VideoCodec>(state.range(0));
    QTemporaryDir dir;
    auto p = demoProject(codec);
    double early = 0, middle = 0, late = 0;
    QObject::connect(p.get(), &ProjectModel::changed, [&](ProjectModel::Field f) {
        if (f != ProjectModel::Field::exportProgress) return;
        if (early == 0 && p->exportProgress() >= 0.1) early = residentMiB();
        if (middle == 0 && p->exportProgress() >= 0.5) middle = residentMiB();
        if (p->exportProgress() >= 0.9 && late == 0) late = residentMiB();
    });
    for (auto _ : state) {
        early = middle = late = 0;
        Exporter::shared().exportVideoAndWait(*p, dir.filePath(QStringLiteral("demo.mov")));
        if (p->exportError()) state.SkipWithError(p->exportError()->toStdString().c_str());
    }
    state.counters["fps"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rss10%MiB"] = early;
    state.counters["rss50%MiB"] = middle;
    state.counters["rss90%MiB"] = late;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A large movie: 3840 x 2160 ProRes, 2 s. Render threads are fewer here so that their
// working memory stays within bounds; peak memory shows it.
void BM_ExportLarge(benchmark::State& state) {
    silenceMediaLogs();
    QTemporaryDir dir;
    auto p = demoProject(VideoCodec::prores);
    p->setCanvas(3840, 2160);
    p->setDuration(2);
    for (auto _ : state) {
        Exporter::shared().exportVideoAndWait(*p, dir.filePath(QStringLiteral("large.mov")));
        if (p->exportError()) state.SkipWithError(p->exportError()->toStdString().c_str());
    }
    state.counters["fps"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The same encoder settings fed 300 frames that were rendered beforehand (30 distinct
// frames, each used ten times, so memory stays small).
void BM_EncodeOnly(benchmark::State& state) {
    silenceMediaLogs();
    const auto codec = static_cast<VideoCodec>(state.range(0));
    QTemporaryDir dir;
    auto p = demoProject(codec);
    std::vector<QImage> frames;
    for (int i = 0; i < 30; ++i) frames.push_back(renderExportFrame(*p, i / 3.0));
    for (auto _ : state) {
        MovieFrameWriter writer;
        QString e = writer.open(dir.filePath(QStringLiteral("encode.mov")), codec, 1080, 1080, 30);
        for (int i = 0; i < 300 && e.isEmpty(); ++i) e = writer.add(frames[static_cast<std::size_t>(i % 30)], i);
        if (e.isEmpty()) e = writer.finish();
        if (!e.isEmpty()) state.SkipWithError(e.toStdString().c_str());
    }
    state.counters["fps"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Rendering alone: the export's 300 frames of the demo, one after another, nothing encoded.
// With encoding alone this bounds what overlapping the two can reach.
void BM_RenderOnly(benchmark::State& state) {
    auto p = demoProject(VideoCodec::h264);
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {
            const QImage frame = renderExportFrame(*p, i / 30.0);
            benchmark::DoNotOptimize(frame.constBits());
        }
    }
    state.counters["fps"] = benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// 0: H.264, 2: ProRes.
BENCHMARK(BM_ExportDemo)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EncodeOnly)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

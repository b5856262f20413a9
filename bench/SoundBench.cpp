// Loading a long sound: decoding, mono mix, peaks and spectrum of a 10-minute 44.1 kHz
// stereo file. The "realtime" counter is how many times faster than its length it loads.
// BM_LoadSoundFile loads the file named by ORVANE_BENCH_SOUND (skipped without it), as
// headless runs load it (no listening copy) and as the window does (with one), e.g.
//   ORVANE_BENCH_SOUND=long.mp3 orvane_bench --benchmark_filter=LoadSoundFile
#include "sound/Audio.h"
#include "sound/BackgroundSoundLoad.h"
#include "sound/SampleAudio.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

void BM_LoadTenMinuteStereo(benchmark::State& state) {
    orvane::silenceMediaLogs();
    constexpr int rate = 44100;
    constexpr double seconds = 600;
    QTemporaryDir dir;
    const QString path = dir.filePath("long.wav");
    {
        const std::size_t frames = static_cast<std::size_t>(rate * seconds);
        std::vector<float> samples(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            samples[2 * i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220 * t));
            samples[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 3000 * t));
        }
        if (!orvane::writeFloatWav(path, samples, 2, rate)) {
            state.SkipWithError("could not write the sound");
            return;
        }
    }
    for (auto _ : state) {
        auto loaded = orvane::loadAudioTrack(path, orvane::kWaveformBuckets, orvane::PlayerOutput::none);
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded.value->spectrum->frames);
    }
    state.counters["realtime"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadTenMinuteStereo)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadSoundFile(benchmark::State& state) {
    orvane::silenceMediaLogs();
    const char* file = std::getenv("ORVANE_BENCH_SOUND");
    if (file == nullptr || *file == 0) {
        state.SkipWithError("ORVANE_BENCH_SOUND names no file");
        return;
    }
    const bool listened = state.range(0) != 0;
    double seconds = 0;
    for (auto _ : state) {
        auto loaded = orvane::analyseSoundFile(QString::fromLocal8Bit(file), orvane::kWaveformBuckets, listened);
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error.toStdString().c_str());
            return;
        }
        seconds = loaded.value.duration;
        benchmark::DoNotOptimize(loaded.value.spectrum->frames);
    }
    state.counters["realtime"] = benchmark::Counter(seconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadSoundFile)->ArgName("listened")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same file loaded as the window loads it, on a thread of its own, while the main
// thread's event loop runs a 1 ms timer: "stall_ms" is the longest the main thread went
// without a tick (the window cannot paint for that long), "arrival_ms" the part of it
// spent making the track and its player when the result arrived, "ticks" how many came.
void BM_LoadSoundFileInBackground(benchmark::State& state) {
    orvane::silenceMediaLogs();
    const char* file = std::getenv("ORVANE_BENCH_SOUND");
    if (file == nullptr || *file == 0) {
        state.SkipWithError("ORVANE_BENCH_SOUND names no file");
        return;
    }
    double stall = 0, arrival = 0;
    int ticks = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, static_cast<double>(now - last) * 1e-6);
            last = now;
            ++ticks;
        });
        tick.start(1);
        const auto load = orvane::BackgroundSoundLoad::start(QString::fromLocal8Bit(file), orvane::kWaveformBuckets,
                                                             orvane::PlayerOutput::defaultDevice);
        QObject::connect(load.get(), &orvane::BackgroundSoundLoad::finished, &loop, [&] {
            // From the last tick to here: the track and its player made on the main thread.
            arrival = static_cast<double>(clock.nsecsElapsed() - last) * 1e-6;
            loop.quit();
        });
        loop.exec();
        stall = std::max(stall, arrival);
        if (!load->track()) {
            state.SkipWithError(load->error().toStdString().c_str());
            return;
        }
    }
    state.counters["stall_ms"] = stall;
    state.counters["arrival_ms"] = arrival;
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_LoadSoundFileInBackground)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

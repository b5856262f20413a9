// Loading a long sound: decoding, mono mix, peaks and spectrum of a 10-minute 44.1 kHz
// stereo file. The "realtime" counter is how many times faster than its length it loads.
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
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

} // namespace

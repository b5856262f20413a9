#pragma once
// What the played-frame benchmarks share: the generated ten-second beat as a loaded
// sound (waveform peaks and spectrum, no player), and the loop in which each iteration
// moves the playhead one frame on (wrapping at the end of the project) and lets the shown
// views repaint, as one tick of playback does.

#include "model/ProjectModel.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane::bench {

inline std::shared_ptr<AudioTrack> beatTrack() {
    constexpr int kRate = 44100;
    auto track = std::make_shared<AudioTrack>();
    const std::vector<float> samples = beatSamples(10, 120);
    track->path = QStringLiteral("/tmp/beat.wav");
    track->sampleRate = kRate;
    track->duration = static_cast<double>(samples.size()) / kRate;
    std::vector<float> magnitudes(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) magnitudes[i] = std::abs(samples[i]);
    track->peaks = waveformPeaks(magnitudes, kWaveformBuckets);
    track->spectrum = std::make_shared<const Spectrum>(analyzeSpectrum(samples, kRate));
    return track;
}

inline void playFrames(benchmark::State& state, ProjectModel& project) {
    const int fps = project.fps();
    const long long frames = std::max(1LL, static_cast<long long>(project.duration() * fps));
    long long frame = 0;
    for (auto _ : state) {
        frame = (frame + 1) % frames;
        project.setTime(static_cast<double>(frame) / fps);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace orvane::bench

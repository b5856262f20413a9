#pragma once
// Small builders shared by the timeline tests.

#include "model/ProjectModel.h"
#include "sound/SampleAudio.h"

#include <QUuid>

#include <memory>
#include <vector>

namespace orvane::test {

inline Keyframe key(double t, double v = 0, Ease e = Ease::linear) {
    Keyframe k;
    k.id = QUuid::createUuid();
    k.time = t;
    k.value = v;
    k.ease = e;
    return k;
}

inline Keyframe colorKey(double t, RGBA c) {
    Keyframe k = key(t);
    k.rgba = c;
    return k;
}

// n keys spread evenly over 0...span seconds (the last at span).
inline KeyTrack evenKeys(std::size_t n, double span) {
    KeyTrack keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Keyframe k;
        k.id = QUuid::createUuid();
        k.time = span * static_cast<double>(i) / static_cast<double>(n - 1);
        keys.push_back(std::move(k));
    }
    return keys;
}

inline std::shared_ptr<AudioTrack> sound(double duration, std::vector<float> peaks = {0.5f}) {
    auto t = std::make_shared<AudioTrack>();
    t->path = QStringLiteral("/tmp/some folder/beat.wav");
    t->duration = duration;
    t->peaks = std::move(peaks);
    return t;
}

// Writes a generated sound `seconds` long to `path` (a quiet ramp at 8 kHz, mono);
// returns the path.
inline QString writeToneFile(const QString& path, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 8000);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i % 100) / 200.0f;
    const bool written = writeFloatWav(path, samples, 1, 8000);
    return written ? path : QString();
}

} // namespace orvane::test

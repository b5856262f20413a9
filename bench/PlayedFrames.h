#pragma once
// The loop of the played-frame benchmarks: each iteration moves the playhead one frame
// on (wrapping at the end of the project) and lets the shown views repaint, as one tick
// of playback does.

#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

namespace orvane::bench {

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

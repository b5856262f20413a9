/*
 * Drives a callback from a repeating precise timer, and gives the elapsed time that playback
 * positions can be computed from.
 */
#include "FrameClock.h"

#include <QElapsedTimer>

namespace orvane {

FrameClock::FrameClock(std::function<void()> fire, QObject* parent)
    : QObject(parent), fire_(std::move(fire)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(8); // about 1/120 s
    connect(&timer_, &QTimer::timeout, this, &FrameClock::refresh);
}

void FrameClock::start() {
    stop();
    timer_.start();
}

void FrameClock::stop() { timer_.stop(); }

double monotonicSeconds() {
    // The origin starts at the first call, so that call returns nearly 0 and later callers share
    // the same zero.
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(origin.nsecsElapsed()) * 1e-9;
}

} // namespace orvane

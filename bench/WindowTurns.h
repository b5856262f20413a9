#pragma once
// What the window benchmarks measure a window's answers by: how long its event loop was
// held at once. A turn of the loop (one pass over what is waiting) holds the window:
// nothing else, an X server's ping or a repaint, is served until it ends. A probe timer
// fires every 2 ms while the loop runs as the window's does (sleeping when it has nothing
// to do, so the probe takes no processor from the work it measures); the longest gap
// between two of its firings is the longest the window could not answer (plus up to the
// probe's 2 ms).

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace orvane::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Settled {
    double ms = 0;            // until it settled
    double longestTurnMs = 0; // the longest the loop was held on the way
};

// Runs the event loop until `done(elapsed ms, probe firings in a row that found the loop
// free)` holds, looked at every 2 ms.
inline Settled runProbed(const std::function<bool(double, int)>& done) {
    Settled s;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    const Clock::time_point t0 = Clock::now();
    Clock::time_point last = t0;
    int free = 0;
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last).count();
        last = now;
        s.longestTurnMs = std::max(s.longestTurnMs, gap);
        free = gap < 5 ? free + 1 : 0;
        if (done(std::chrono::duration<double, std::milli>(now - t0).count(), free)) loop.quit();
    });
    probe.start();
    loop.exec();
    s.ms = msSince(t0);
    return s;
}

// Runs the event loop until it has been free for 20 ms in a row, and with `until` until
// that holds as well (five minutes at most).
inline Settled settle(const std::function<bool()>& until = nullptr) {
    return runProbed([&](double ms, int free) { return (free >= 10 && (!until || until())) || ms > 300'000; });
}

// Counts the paint events of what it filters (a widget, or the whole application).
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop for `ms` milliseconds; gives the longest it was held.
inline double turnFor(double ms) {
    return runProbed([ms](double elapsed, int) { return elapsed >= ms; }).longestTurnMs;
}

} // namespace orvane::bench

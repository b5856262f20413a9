#pragma once
// Delivers the playback callback about 120 times a second on the main thread. The
// playhead is computed from a monotonic clock, never from the number of callbacks, so
// late or missed callbacks do not drift it.

#include <QObject>
#include <QTimer>

#include <functional>

namespace orvane {

class FrameClock : public QObject {
    Q_OBJECT
public:
    explicit FrameClock(std::function<void()> fire, QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }
    // One callback, as the timer gives it.
    void refresh() {
        if (fire_) fire_();
    }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Seconds on a monotonic clock that never goes back.
double monotonicSeconds();

} // namespace orvane

#pragma once
// What a worker gives back for a project (a sound loaded or read again) may rebuild the
// views that show it, so it is applied only while the window is ready for that: not while
// a menu, a popup or a modal dialog is open or the pointer holds something (the window
// says so through `setReady`). What arrives meanwhile waits, in the order it came, and is
// applied once the window is ready, asked again every 100 ms. Without a readiness test
// (headless runs, tests) everything is applied at once.

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

namespace orvane {

class ArrivalGate : public QObject {
public:
    explicit ArrivalGate(QObject* parent = nullptr);

    // Asked before anything is applied: false while the window is not ready.
    void setReady(std::function<bool()> ready) { ready_ = std::move(ready); }
    // Runs `apply` now when the window is ready and nothing waits before it; otherwise
    // once it is. What waits goes with the gate.
    void whenReady(std::function<void()> apply);
    // Whether something waits.
    bool holding() const { return !waiting_.empty(); }

private:
    void applyWaiting();

    std::function<bool()> ready_;
    std::deque<std::function<void()>> waiting_;
    QTimer retry_;
};

} // namespace orvane

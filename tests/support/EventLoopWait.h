#pragma once
// Waiting in tests: the event loop spins (timers fire, queued results arrive) until a
// condition holds; the thread never sleeps.

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace orvane::testing {

// Spins a local event loop until `done` holds or `ms` milliseconds have passed; whether
// it holds.
inline bool spinUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(2);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace orvane::testing

#pragma once
// The sound layer's own threads (a sound loading, a movie's sound being read): each runs one
// piece of work below the starting thread's priority, on its own copies of all it needs,
// and hands its result to the object that asked for it through that object's event loop.
// The result passes under a lock of our own and the event carries nothing: a bare queued
// call of the object's `take` (the thread sanitizer cannot see Qt's queue locks).
//
// Every such thread of the process is known, so quitting can tell them all to stop and
// wait for them, for a bounded time: a read stuck in the kernel (a network share that
// dropped) does not hold the program.

#include "Audio.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace orvane {

// What a worker shares with the object that asked for its work. The worker holds it to its
// end, so the object can go at any moment without waiting.
struct WorkerLink {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable ended;
    QObject* owner = nullptr; // told through its `take` when a result waits; none once given up
    bool done = false;        // the worker has nothing left to do

    // From the worker: unless the owner gave up, `store` puts the result where the owner
    // takes it from (under the lock) and the owner is told.
    void handOver(const std::function<void()>& store);
    // From the owner, as it goes: the worker is told to stop and nothing reaches the owner.
    void giveUp();
    // Waits until the worker is done (nothing is delivered by this).
    void waitUntilDone();
};

// Runs `work` on a thread of its own, below the calling thread's priority; `link` is marked
// done once `work` and all it held are gone. `work` catches what it throws. Throws
// std::system_error when the system starts no thread (and nothing runs).
void startWorker(const std::shared_ptr<WorkerLink>& link, std::function<void()> work);

// What a worker shares with its owner when its work gives back one result.
template <class Result>
struct ResultLink : WorkerLink {
    std::optional<Result> result; // handed over, not yet taken

    // On the owner's thread, in its `take`: the result handed over, taken out once; none
    // when nothing waits (a call left over from a read given up, or a result already taken).
    std::optional<Result> take() {
        const std::lock_guard lock(mutex);
        std::optional<Result> out = std::move(result);
        result.reset();
        return out;
    }
};

// Starts `work` for the owner of `shared` (a ResultLink): its result, or `failed` of
// whatever it throws, is handed to the owner, which takes it from `shared` in its `take`.
// When the system starts no thread, `failed` of that error reaches the owner in the same
// way, through its event loop: the owner hears of every outcome alike, on a later turn.
template <class Shared, class Result>
void startResultWorker(const std::shared_ptr<Shared>& shared,
                       std::function<Result(const std::atomic<bool>& cancel)> work,
                       std::function<Result(const std::exception& e)> failed) {
    try {
        startWorker(shared, [shared, work = std::move(work), failed]() mutable {
            std::optional<Result> result;
            try {
                result.emplace(work(shared->cancel));
            } catch (const std::exception& e) {
                result.emplace(failed(e));
            } catch (...) {
                result.emplace(failed(std::runtime_error("an unknown failure")));
            }
            work = nullptr; // what it held goes before the result is handed over
            shared->handOver([&] { shared->result = std::move(result); });
        });
    } catch (const std::system_error& e) {
        const std::lock_guard lock(shared->mutex);
        shared->result.emplace(failed(e));
        shared->done = true;
        QMetaObject::invokeMethod(shared->owner, "take", Qt::QueuedConnection);
    }
}

// The same for a load of the file at `path`: what the work throws becomes the result's
// error, the load's failure in the sound layer's words.
template <class Shared, class Result>
void startResultWorker(const std::shared_ptr<Shared>& shared, const QString& path,
                       std::function<Result(const std::atomic<bool>& cancel)> work) {
    startResultWorker<Shared, Result>(shared, std::move(work), [path](const std::exception& e) {
        Result result{};
        result.error = loadingFailed(path, e);
        return result;
    });
}

// Tells every worker of the process to stop, the ones whose owners gave up included, and
// waits at most `bound` for all of them to end. True when none runs any more.
bool stopEveryWorker(std::chrono::milliseconds bound);

// Whether a worker of the process still runs.
bool anyWorkerRunning();

} // namespace orvane

#pragma once
// A movie's sound read that is held until the test releases it or the read is told to stop,
// as a read of a long sound or from a slow disk is; then it reads as the decoder does.

#include "sound/MovieSoundRead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct HeldSoundRead {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, stopped = false;
    std::thread::id on; // the thread it ran on

    orvane::MovieSoundReader reader() {
        return [this](const QString& file, const orvane::FileVersion& version, const std::atomic<bool>& cancel) {
            std::unique_lock lock(mutex);
            entered = true;
            on = std::this_thread::get_id();
            changed.notify_all();
            while (!released && !cancel.load()) changed.wait_for(lock, std::chrono::milliseconds(5));
            stopped = cancel.load();
            lock.unlock();
            return orvane::decodeMovieSound(file, {}, version, &cancel);
        };
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool hasEntered() {
        const std::lock_guard lock(mutex);
        return entered;
    }
    bool wasStopped() {
        const std::lock_guard lock(mutex);
        return stopped;
    }
    std::thread::id thread() {
        const std::lock_guard lock(mutex);
        return on;
    }
};

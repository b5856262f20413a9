#include "BackgroundSoundLoad.h"

#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

// What a load and its worker share. The worker holds it to its end, so a load that is
// given up can go at once; the worker looks at `owner` under the lock before it hands its
// result over, and finds none once the load is gone. The result itself passes through
// here, under the lock, and the event that tells the load carries nothing: everything
// the worker made reaches the window's thread through this one lock.
struct BackgroundSoundLoad::Shared {
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable ended;
    BackgroundSoundLoad* owner = nullptr;
    std::optional<AudioResult<AnalysedSound>> result; // handed over, not yet taken
    bool done = false;                                // the worker has nothing left to do
};

namespace {

// Every running worker of the process by its stop flag (which keeps what the worker shares
// with its load alive), so that quitting can stop them all and wait for them. Made once and
// never destroyed: a worker still ending while the program goes down finds it.
struct Workers {
    std::mutex mutex;
    std::condition_variable none;
    std::vector<std::shared_ptr<std::atomic<bool>>> running;
};
Workers& workers() {
    static Workers* w = new Workers;
    return *w;
}

} // namespace

std::shared_ptr<BackgroundSoundLoad> BackgroundSoundLoad::start(const QString& path, int buckets, PlayerOutput output,
                                                                const SoundLimits& limits) {
    const bool withPlayback = output == PlayerOutput::defaultDevice;
    return start(path, output, [path, buckets, withPlayback, limits](const std::atomic<bool>& cancel) {
        return analyseSoundFile(path, buckets, withPlayback, limits, &cancel);
    });
}

std::shared_ptr<BackgroundSoundLoad> BackgroundSoundLoad::start(const QString& path, PlayerOutput output, Work work) {
    std::shared_ptr<BackgroundSoundLoad> load(new BackgroundSoundLoad(path, output));
    const std::shared_ptr<Shared> shared = load->shared_;
    shared->owner = load.get();
    // The worker's own copies of all it needs; they go before it says it is done.
    struct Task {
        std::shared_ptr<Shared> shared;
        QString path;
        Work work;
    };
    auto task = std::make_unique<Task>(Task{shared, path, std::move(work)});
    Workers& all = workers();
    {
        const std::lock_guard lock(all.mutex);
        all.running.emplace_back(shared, &shared->cancel);
    }
    const auto leave = [&all](const std::atomic<bool>* id) {
        const std::lock_guard lock(all.mutex);
        std::erase_if(all.running, [id](const auto& cancel) { return cancel.get() == id; });
        if (all.running.empty()) all.none.notify_all();
    };
    try {
        std::thread([task = std::move(task), leave]() mutable {
            const std::atomic<bool>* id = &task->shared->cancel;
            {
                const std::unique_ptr<Task> own = std::move(task);
#ifdef __linux__
                // Below the window's thread: on a busy machine the window goes on painting
                // first (the spectrum's thread, started from this one, inherits it).
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
                AudioResult<AnalysedSound> result;
                try {
                    result = own->work(own->shared->cancel);
                } catch (const std::exception& e) {
                    result.error = loadingFailed(own->path, e);
                } catch (...) {
                    result.error = loadingFailed(own->path, std::runtime_error("an unknown failure"));
                }
                own->work = nullptr; // what it held goes before the worker says it is done
                Shared& s = *own->shared;
                const std::lock_guard lock(s.mutex);
                // The load hears of it through its event loop: when the load goes first,
                // the event goes with it.
                if (s.owner != nullptr && !s.cancel.load()) {
                    s.result = std::move(result);
                    QMetaObject::invokeMethod(s.owner, "take", Qt::QueuedConnection);
                }
                s.done = true;
                s.ended.notify_all();
            }
            leave(id); // the last thing it does
        }).detach();
    } catch (const std::system_error& e) {
        // No thread: the load fails as a load does, through the event loop.
        leave(&shared->cancel);
        const std::lock_guard lock(shared->mutex);
        shared->result.emplace().error = loadingFailed(path, e);
        shared->done = true;
        QMetaObject::invokeMethod(load.get(), "take", Qt::QueuedConnection);
    }
    return load;
}

BackgroundSoundLoad::BackgroundSoundLoad(const QString& path, PlayerOutput output)
    : path_(path), output_(output), shared_(std::make_shared<Shared>()) {}

BackgroundSoundLoad::~BackgroundSoundLoad() {
    const std::lock_guard lock(shared_->mutex);
    shared_->cancel.store(true);
    shared_->owner = nullptr;
}

void BackgroundSoundLoad::waitForWorker() {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait(lock, [this] { return shared_->done; });
}

void BackgroundSoundLoad::stopEveryWorker() {
    Workers& all = workers();
    std::unique_lock lock(all.mutex);
    for (const auto& cancel : all.running) cancel->store(true);
    all.none.wait(lock, [&all] { return all.running.empty(); });
}

void BackgroundSoundLoad::take() {
    AudioResult<AnalysedSound> result;
    {
        const std::lock_guard lock(shared_->mutex);
        if (!shared_->result) return;
        result = std::move(*shared_->result);
        shared_->result.reset();
    }
    deliver(result);
}

void BackgroundSoundLoad::deliver(AudioResult<AnalysedSound>& result) {
    // Whoever hears `finished` may drop the last reference: the object lives until the
    // signal has been handled.
    const std::shared_ptr<BackgroundSoundLoad> keep = shared_from_this();
    if (result.ok()) {
        try {
            track_ = makeAudioTrack(std::move(result.value), output_);
        } catch (const std::exception& e) {
            error_ = loadingFailed(path_, e);
        }
    } else {
        error_ = result.error;
    }
    finished_ = true;
    emit finished();
}

} // namespace orvane

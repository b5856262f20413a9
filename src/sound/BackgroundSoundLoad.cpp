#include "BackgroundSoundLoad.h"

#include "SoundWorkers.h"

#include <QMetaObject>

#include <optional>
#include <stdexcept>
#include <system_error>

namespace orvane {

// What a load and its worker share: the result passes through here, under the link's lock.
struct BackgroundSoundLoad::Shared : WorkerLink {
    std::optional<AudioResult<AnalysedSound>> result; // handed over, not yet taken
};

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
    try {
        startWorker(shared, [shared, path, work = std::move(work)]() mutable {
            AudioResult<AnalysedSound> result;
            try {
                result = work(shared->cancel);
            } catch (const std::exception& e) {
                result.error = loadingFailed(path, e);
            } catch (...) {
                result.error = loadingFailed(path, std::runtime_error("an unknown failure"));
            }
            work = nullptr; // what it held goes before the result is handed over
            shared->handOver([&] { shared->result = std::move(result); });
        });
    } catch (const std::system_error& e) {
        // No thread: the load fails as a load does, through the event loop.
        const std::lock_guard lock(shared->mutex);
        shared->result.emplace().error = loadingFailed(path, e);
        shared->done = true;
        QMetaObject::invokeMethod(load.get(), "take", Qt::QueuedConnection);
    }
    return load;
}

BackgroundSoundLoad::BackgroundSoundLoad(const QString& path, PlayerOutput output)
    : path_(path), output_(output), shared_(std::make_shared<Shared>()) {}

BackgroundSoundLoad::~BackgroundSoundLoad() { shared_->giveUp(); }

void BackgroundSoundLoad::waitForWorker() { shared_->waitUntilDone(); }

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

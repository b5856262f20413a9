/*
 * Runs a sound's decoding on a worker and turns its result into a track on the thread that asked.
 * Load and worker hold the same shared state, so the worker's side outlives a dropped load; the
 * destructor gives the result up without waiting. `take` fetches the result and `deliver`
 * publishes it.
 */
#include "BackgroundSoundLoad.h"

#include "SoundWorkers.h"

#include <optional>

namespace orvane {

// What a load and its worker share: the result passes through here, under the link's lock.
struct BackgroundSoundLoad::Shared : ResultLink<AudioResult<AnalysedSound>> {};

std::shared_ptr<BackgroundSoundLoad> BackgroundSoundLoad::start(const QString& path, int buckets, PlayerOutput output,
                                                                const SoundLimits& limits) {
    const bool withPlayback = output == PlayerOutput::defaultDevice;
    // Captures copies, since the worker may run after the caller's arguments are gone.
    return start(path, output, [path, buckets, withPlayback, limits](const std::atomic<bool>& cancel) {
        return analyseSoundFile(path, buckets, withPlayback, limits, &cancel);
    });
}

std::shared_ptr<BackgroundSoundLoad> BackgroundSoundLoad::start(const QString& path, PlayerOutput output, Work work) {
    std::shared_ptr<BackgroundSoundLoad> load(new BackgroundSoundLoad(path, output));
    const std::shared_ptr<Shared> shared = load->shared_;
    // Set before the worker starts, so that even a quick result finds its owner.
    shared->owner = load.get();
    startResultWorker(shared, path, std::move(work));
    return load;
}

BackgroundSoundLoad::BackgroundSoundLoad(const QString& path, PlayerOutput output)
    : path_(path), output_(output), shared_(std::make_shared<Shared>()) {}

BackgroundSoundLoad::~BackgroundSoundLoad() { shared_->giveUp(); }

void BackgroundSoundLoad::waitForWorker() { shared_->waitUntilDone(); }

void BackgroundSoundLoad::take() {
    if (std::optional<AudioResult<AnalysedSound>> result = shared_->take()) deliver(*result);
}

void BackgroundSoundLoad::deliver(AudioResult<AnalysedSound>& result) {
    // Whoever hears `finished` may drop the last reference: the object lives until the
    // signal has been handled.
    const std::shared_ptr<BackgroundSoundLoad> keep = shared_from_this();
    if (result.ok()) {
        // An exception here becomes the load's error, so `finished` is still emitted.
        try {
            track_ = makeAudioTrack(std::move(result.value), output_);
        } catch (const std::exception& e) {
            error_ = loadingFailed(path_, e);
        }
    } else {
        error_ = result.error;
    }
    // Set before the signal, so a listener already sees the final state.
    finished_ = true;
    emit finished();
}

} // namespace orvane

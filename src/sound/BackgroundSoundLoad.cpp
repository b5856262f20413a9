#include "BackgroundSoundLoad.h"

#include "SoundDecoder.h"

#include <new>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

std::shared_ptr<BackgroundSoundLoad> BackgroundSoundLoad::start(const QString& path, int buckets, PlayerOutput output,
                                                                const SoundLimits& limits) {
    std::shared_ptr<BackgroundSoundLoad> load(new BackgroundSoundLoad(path, output));
    BackgroundSoundLoad* self = load.get();
    // The worker gets its own copies of the inputs and hands its result back as an event
    // to this object; when the object goes first, the event goes with it.
    self->worker_ = std::thread([self, path, buckets, limits, withPlayback = output == PlayerOutput::defaultDevice] {
#ifdef __linux__
        // Below the window's thread: on a busy machine the window goes on painting first
        // (the spectrum's thread, started from this one, inherits it).
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
        auto result = std::make_shared<AudioResult<AnalysedSound>>(
            analyseSoundFile(path, buckets, withPlayback, limits, &self->cancel_));
        if (self->cancel_.load()) return;
        QMetaObject::invokeMethod(self, [self, result] { self->deliver(*result); }, Qt::QueuedConnection);
    });
    return load;
}

BackgroundSoundLoad::BackgroundSoundLoad(const QString& path, PlayerOutput output) : path_(path), output_(output) {}

BackgroundSoundLoad::~BackgroundSoundLoad() {
    cancel_.store(true);
    waitForWorker();
}

void BackgroundSoundLoad::waitForWorker() {
    if (worker_.joinable()) worker_.join();
}

void BackgroundSoundLoad::deliver(AudioResult<AnalysedSound>& result) {
    // Whoever hears `finished` may drop the last reference: the object lives until the
    // signal has been handled.
    const std::shared_ptr<BackgroundSoundLoad> keep = shared_from_this();
    waitForWorker(); // it has nothing left to do but end
    if (result.ok()) {
        try {
            track_ = makeAudioTrack(std::move(result.value), output_);
        } catch (const std::bad_alloc&) {
            error_ = outOfMemory(path_);
        }
    } else {
        error_ = result.error;
    }
    finished_ = true;
    emit finished();
}

} // namespace orvane

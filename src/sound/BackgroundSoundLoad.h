#pragma once
// One sound file loading on a thread of its own, below the asking thread's priority, so
// the thread that asked (the window's) goes on while a long sound is decoded. The worker takes only the path and the limits and
// gives back an AnalysedSound; the track and its player are made on the asking thread,
// which hears `finished` there, on a later turn of its event loop. Whoever holds the load
// can give it up at any moment: dropping the last reference tells the worker to stop (it
// looks between packets) and returns at once, without waiting for it; a result that was
// already on its way is never delivered. The worker owns everything it uses, so it ends in
// its own time; quitting stops every worker and waits for them a bounded time
// (SoundWorkers: stopEveryWorker).

#include "Audio.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace orvane {

class BackgroundSoundLoad : public QObject, public std::enable_shared_from_this<BackgroundSoundLoad> {
    Q_OBJECT
public:
    // What the worker does: decode and analyse, looking at `cancel` as it goes. Whatever it
    // throws becomes the load's error.
    using Work = std::function<AudioResult<AnalysedSound>(const std::atomic<bool>& cancel)>;

    // Starts loading at once; `buckets` waveform peaks, the player on `output`.
    static std::shared_ptr<BackgroundSoundLoad> start(const QString& path, int buckets, PlayerOutput output,
                                                      const SoundLimits& limits = {});
    // Starts `work` for the sound at `path` (tests give a work of their own).
    static std::shared_ptr<BackgroundSoundLoad> start(const QString& path, PlayerOutput output, Work work);
    // Tells the worker to stop; does not wait for it.
    ~BackgroundSoundLoad() override;
    BackgroundSoundLoad(const BackgroundSoundLoad&) = delete;
    BackgroundSoundLoad& operator=(const BackgroundSoundLoad&) = delete;

    const QString& path() const { return path_; }
    // True once `finished` was emitted.
    bool isFinished() const { return finished_; }
    // After `finished`: the track (shared by everyone who waited for it), or none and why.
    const std::shared_ptr<AudioTrack>& track() const { return track_; }
    const QString& error() const { return error_; }

    // Waits until the worker is done, without delivering its result: it still comes with
    // the event loop. For callers that must know no decoding goes on (tests).
    void waitForWorker();

signals:
    void finished();

private:
    struct Shared;

    BackgroundSoundLoad(const QString& path, PlayerOutput output);
    // Takes the result the worker left in the shared state (called through the event loop).
    Q_INVOKABLE void take();
    void deliver(AudioResult<AnalysedSound>& result);

    QString path_;
    PlayerOutput output_;
    std::shared_ptr<Shared> shared_; // with the worker
    bool finished_ = false;
    std::shared_ptr<AudioTrack> track_;
    QString error_;
};

} // namespace orvane

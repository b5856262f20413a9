#pragma once
// One sound file loading on a thread of its own, below the asking thread's priority, so
// the thread that asked (the window's) goes on while a long sound is decoded. The worker takes only the path and the limits and
// gives back an AnalysedSound; the track and its player are made on the asking thread,
// which hears `finished` there, on a later turn of its event loop. Whoever holds the load
// can give it up at any moment: dropping the last reference stops the worker (it looks
// between packets, so within milliseconds) and waits for it, and a result that was already
// on its way is never delivered.

#include "Audio.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace orvane {

class BackgroundSoundLoad : public QObject, public std::enable_shared_from_this<BackgroundSoundLoad> {
    Q_OBJECT
public:
    // Starts loading at once; `buckets` waveform peaks, the player on `output`.
    static std::shared_ptr<BackgroundSoundLoad> start(const QString& path, int buckets, PlayerOutput output,
                                                      const SoundLimits& limits = {});
    // Stops the worker and waits for it.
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
    // the event loop. For callers that must know no decoding goes on (tests, quitting).
    void waitForWorker();

signals:
    void finished();

private:
    BackgroundSoundLoad(const QString& path, PlayerOutput output);
    void deliver(AudioResult<AnalysedSound>& result);

    QString path_;
    PlayerOutput output_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    bool finished_ = false;
    std::shared_ptr<AudioTrack> track_;
    QString error_;
};

} // namespace orvane

#pragma once
// A movie's sound read from its file on a thread of its own (SoundWorkers), so the thread
// that asked (the window's, running an export) goes on painting and hearing Cancel while a
// long sound, or one on a slow disk, is read. Only the version of the file that the track
// was loaded from is read. The result arrives on the asking thread through its event loop
// (`finished`); dropping the last reference gives the read up at once: the worker is told
// to stop, ends in its own time and delivers nothing.

#include "MovieSound.h"
#include "SoundWorkers.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What reads a movie's sound on the worker: decodeMovieSound of the file at `path`, of that
// version, looking at `cancel` as it goes.
using MovieSoundReader =
    std::function<AudioResult<MovieSound>(const QString& path, const FileVersion& version, const std::atomic<bool>& cancel)>;
// Replaces the reader of every later read (tests hold a read back); none restores the
// decoder. Main thread.
void setMovieSoundReader(MovieSoundReader reader);

class MovieSoundRead : public QObject, public std::enable_shared_from_this<MovieSoundRead> {
    Q_OBJECT
public:
    // Starts reading the file at `path`, of `version` (when it exists), at once.
    static std::shared_ptr<MovieSoundRead> start(const QString& path, const FileVersion& version);
    // Tells the worker to stop; does not wait for it.
    ~MovieSoundRead() override;
    MovieSoundRead(const MovieSoundRead&) = delete;
    MovieSoundRead& operator=(const MovieSoundRead&) = delete;

    // True once `finished` was emitted.
    bool isFinished() const { return finished_; }
    // After `finished`: the sound, or none and why; taken out once.
    AudioResult<MovieSound> takeResult() { return std::move(result_); }

signals:
    void finished();

private:
    using Shared = ResultLink<AudioResult<MovieSound>>;

    MovieSoundRead();
    // Takes the result the worker left in the shared state (called through the event loop).
    Q_INVOKABLE void take();

    std::shared_ptr<Shared> shared_; // with the worker
    bool finished_ = false;
    AudioResult<MovieSound> result_;
};

} // namespace orvane

/*
 * Runs one read of a movie's sound on a worker and hands the result to an object on the asking
 * thread. start links the new object to the shared state and launches the reader; take later moves
 * the result out and emits `finished`.
 */
#include "MovieSoundRead.h"

namespace orvane {

namespace {

MovieSoundReader& readerSlot() {
    static MovieSoundReader reader;
    return reader;
}

AudioResult<MovieSound> decodeForMovie(const QString& path, const FileVersion& version, const std::atomic<bool>& cancel) {
    return decodeMovieSound(path, {}, version, &cancel);
}

} // namespace

void setMovieSoundReader(MovieSoundReader reader) { readerSlot() = std::move(reader); }

MovieSoundRead::MovieSoundRead() : shared_(std::make_shared<Shared>()) {}

MovieSoundRead::~MovieSoundRead() { shared_->giveUp(); }

std::shared_ptr<MovieSoundRead> MovieSoundRead::start(const QString& path, const FileVersion& version) {
    std::shared_ptr<MovieSoundRead> read(new MovieSoundRead);
    const std::shared_ptr<Shared> shared = read->shared_;
    shared->owner = read.get();
    // The reader is copied before the worker starts, so replacing it later does not touch a read
    // under way. The worker's function holds copies of its inputs and no reference to the read
    // object.
    MovieSoundReader reader = readerSlot() ? readerSlot() : MovieSoundReader(decodeForMovie);
    startResultWorker<Shared, AudioResult<MovieSound>>(
        shared, path, [path, version, reader = std::move(reader)](const std::atomic<bool>& cancel) {
            return reader(path, version, cancel);
        });
    return read;
}

void MovieSoundRead::take() {
    std::optional<AudioResult<MovieSound>> result = shared_->take();
    if (!result) return;
    result_ = std::move(*result);
    // Whoever hears `finished` may drop the last reference: the object lives until the
    // signal has been handled.
    const std::shared_ptr<MovieSoundRead> keep = shared_from_this();
    // Set before the signal, so that a slot already sees isFinished() as true and can take the
    // result.
    finished_ = true;
    emit finished();
}

} // namespace orvane

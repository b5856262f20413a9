#include "MovieSoundRead.h"

#include <QMetaObject>

#include <stdexcept>
#include <system_error>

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
    MovieSoundReader reader = readerSlot() ? readerSlot() : MovieSoundReader(decodeForMovie);
    try {
        startWorker(shared, [shared, path, version, reader = std::move(reader)]() mutable {
            AudioResult<MovieSound> result;
            try {
                result = reader(path, version, shared->cancel);
            } catch (const std::exception& e) {
                result = {};
                result.error = loadingFailed(path, e);
            } catch (...) {
                result = {};
                result.error = loadingFailed(path, std::runtime_error("an unknown failure"));
            }
            reader = nullptr; // what it held goes before the result is handed over
            shared->handOver([&] { shared->result = std::move(result); });
        });
    } catch (const std::system_error& e) {
        // No thread: the read fails as a read does, through the event loop.
        const std::lock_guard lock(shared->mutex);
        shared->result.emplace().error = loadingFailed(path, e);
        shared->done = true;
        QMetaObject::invokeMethod(read.get(), "take", Qt::QueuedConnection);
    }
    return read;
}

void MovieSoundRead::take() {
    {
        const std::lock_guard lock(shared_->mutex);
        if (!shared_->result) return;
        result_ = std::move(*shared_->result);
        shared_->result.reset();
    }
    // Whoever hears `finished` may drop the last reference: the object lives until the
    // signal has been handled.
    const std::shared_ptr<MovieSoundRead> keep = shared_from_this();
    finished_ = true;
    emit finished();
}

} // namespace orvane

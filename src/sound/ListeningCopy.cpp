#include "ListeningCopy.h"

#include "MediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <stdlib.h>
#include <unistd.h>

namespace orvane {

namespace {

// Samples gathered before they are written to the file: 256 KiB.
constexpr std::int64_t kWriteSamples = std::int64_t{1} << 17;

// Whether the file system holding `path` (or, while it does not exist, its nearest folder
// that does) keeps its files in memory; a place that cannot be looked at counts as such.
bool heldInMemory(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    struct statfs fs {};
    while (::statfs(QFile::encodeName(at).constData(), &fs) != 0) {
        const QString up = QFileInfo(at).absolutePath();
        if (errno != ENOENT || up == at) return true;
        at = up;
    }
    return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// A file in `folder` that has no name, open for reading and writing; -1 when none can be made.
int namelessFile(const QString& folder) {
    if (folder.isEmpty() || !media::makePrivateDir(folder)) return -1;
    const QByteArray dir = QFile::encodeName(folder);
#ifdef O_TMPFILE
    const int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // A file system without nameless files: a named one, its name taken away at once.
    QByteArray pattern = dir + "/listening-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.constData());
    return named;
}

bool writeAll(int fd, const std::int16_t* samples, std::int64_t count, std::int64_t atSample) {
    const char* p = reinterpret_cast<const char*>(samples);
    std::int64_t left = count * 2, at = atSample * 2;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, static_cast<std::size_t>(std::min<std::int64_t>(left, 1 << 30)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
        at += n;
    }
    return true;
}

// Reads samples from `atSample`; how many whole samples it read.
std::int64_t readAll(int fd, std::int16_t* samples, std::int64_t count, std::int64_t atSample) {
    char* p = reinterpret_cast<char*>(samples);
    std::int64_t done = 0;
    const std::int64_t want = count * 2;
    while (done < want) {
        const ssize_t n = ::pread(fd, p + done, static_cast<std::size_t>(std::min<std::int64_t>(want - done, 1 << 30)),
                                  atSample * 2 + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done / 2;
}

} // namespace

// ---- ListeningCopy

std::shared_ptr<const ListeningCopy> ListeningCopy::inMemory(std::vector<std::int16_t> samples) {
    std::shared_ptr<ListeningCopy> copy(new ListeningCopy());
    copy->samples_ = static_cast<std::int64_t>(samples.size());
    copy->memory_ = std::move(samples);
    return copy;
}

ListeningCopy::~ListeningCopy() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t ListeningCopy::read(std::int64_t at, std::int16_t* out, std::int64_t count) const {
    if (at < 0 || count <= 0 || at >= samples_) return 0;
    const std::int64_t n = std::min(count, samples_ - at);
    if (fd_ < 0) {
        std::memcpy(out, memory_.data() + at, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        return n;
    }
    return readAll(fd_, out, n, at);
}

// ---- ListeningCopyWriter

ListeningCopyWriter::ListeningCopyWriter(std::int64_t expectedSamples, std::int64_t memorySamples, const QString& folder)
    : memorySamples_(std::max<std::int64_t>(memorySamples, 0)), folder_(folder.isEmpty() ? defaultFolder() : diskFolder({folder})) {
    if (expectedSamples > 0) memory_.reserve(static_cast<std::size_t>(std::min(expectedSamples, memorySamples_)));
}

ListeningCopyWriter::~ListeningCopyWriter() {
    if (fd_ >= 0) ::close(fd_);
}

QString ListeningCopyWriter::defaultFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString own = QStringLiteral("/orvane-sound-") + QString::number(::getuid());
    return diskFolder({cache.isEmpty() ? QString() : cache + QStringLiteral("/Orvane"), QDir::tempPath() + own,
                       QStringLiteral("/var/tmp") + own});
}

QString ListeningCopyWriter::diskFolder(const QStringList& candidates) {
    for (const QString& folder : candidates) {
        if (folder.isEmpty() || heldInMemory(folder)) continue;
        // The folders above it are the user's own (the cache folder) or there already.
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent) || !media::makePrivateDir(folder) || heldInMemory(folder)) continue;
        return folder;
    }
    return {};
}

void ListeningCopyWriter::append(const std::int16_t* samples, std::int64_t count) {
    if (count <= 0 || broken_) return;
    if (fd_ < 0 && !fileRefused_ && static_cast<std::int64_t>(memory_.size()) + count > memorySamples_) moveToFile();
    while (fd_ >= 0 && count > 0) {
        const std::int64_t n = std::min(count, kWriteSamples - static_cast<std::int64_t>(memory_.size()));
        memory_.insert(memory_.end(), samples, samples + n);
        samples += n;
        count -= n;
        samples_ += n;
        if (static_cast<std::int64_t>(memory_.size()) == kWriteSamples && !flush()) backToMemory();
    }
    if (count <= 0) return;
    memory_.insert(memory_.end(), samples, samples + count);
    samples_ += count;
}

void ListeningCopyWriter::moveToFile() {
    fd_ = namelessFile(folder_);
    if (fd_ < 0) {
        fileRefused_ = true;
        return;
    }
    if (!flush()) return backToMemory();
    // The memory reserved for a short copy goes; only the write buffer stays.
    std::vector<std::int16_t>().swap(memory_);
    memory_.reserve(static_cast<std::size_t>(kWriteSamples));
}

bool ListeningCopyWriter::flush() {
    if (!writeAll(fd_, memory_.data(), static_cast<std::int64_t>(memory_.size()), written_)) return false;
    written_ += static_cast<std::int64_t>(memory_.size());
    memory_.clear();
    return true;
}

void ListeningCopyWriter::backToMemory() {
    // What is in the file so far comes back, ahead of what still waits.
    std::vector<std::int16_t> whole(static_cast<std::size_t>(written_));
    whole.reserve(static_cast<std::size_t>(written_) + memory_.size() + static_cast<std::size_t>(kWriteSamples));
    broken_ = readAll(fd_, whole.data(), written_, 0) != written_;
    whole.insert(whole.end(), memory_.begin(), memory_.end());
    memory_ = broken_ ? std::vector<std::int16_t>() : std::move(whole);
    ::close(fd_);
    fd_ = -1;
    written_ = 0;
    fileRefused_ = true;
}

std::shared_ptr<const ListeningCopy> ListeningCopyWriter::finish() {
    if (fd_ >= 0 && !flush()) backToMemory();
    if (broken_) return nullptr;
    std::shared_ptr<ListeningCopy> copy(new ListeningCopy());
    copy->samples_ = samples_;
    if (fd_ >= 0) {
        copy->fd_ = fd_;
        fd_ = -1;
    } else {
        copy->memory_ = std::move(memory_);
    }
    return copy;
}

} // namespace orvane

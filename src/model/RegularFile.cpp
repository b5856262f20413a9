#include "model/RegularFile.h"

#include "model/FileFaults.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// Opens `path` without waiting for a writer (as a FIFO would have it), again and again
// while a lease holds the file, `most` at most and until `cancel` is set: the
// descriptor, or -1 with errno set.
int openWithoutWaiting(const QByteArray& path, std::chrono::milliseconds most, const std::atomic<bool>* cancel) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + most;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 || (errno != EWOULDBLOCK && errno != EAGAIN)) return fd;
        // The first refusal asked the holder to let go; the file opens once it has.
        const auto now = Clock::now();
        if (now >= until || (cancel && cancel->load(std::memory_order_relaxed))) {
            errno = EWOULDBLOCK;
            return -1;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

RegularFile::RegularFile(const QString& path, std::chrono::milliseconds leaseWait, const std::atomic<bool>* cancel) {
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // Looked at before it is opened: a FIFO or a device already there is never opened.
    if (path.isEmpty() || ::stat(local.constData(), &st) != 0) {
        error_ = path.isEmpty() ? ENOENT : errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        notRegular_ = true;
        return;
    }
    const ReadFault fault = injectedReadFault(path);
    if (fault.error != 0) {
        error_ = fault.error;
        return;
    }
    // Without waiting, should another kind of file have taken its place since; then the
    // descriptor tells what was opened.
    const int fd = openWithoutWaiting(local, leaseWait, cancel);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error_ = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(opened.st_mode)) {
        notRegular_ = true;
        ::close(fd);
        return;
    }
    // A regular file's reads never wait for a writer: the flag only mattered for the
    // opening.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    version_ = openFileVersion(fd);
    waitWhileReadHeld(path, fault.holdSeconds);
}

RegularFile::~RegularFile() { close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), version_(other.version_), notRegular_(other.notRegular_),
      error_(other.error_) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        version_ = other.version_;
        notRegular_ = other.notRegular_;
        error_ = other.error_;
    }
    return *this;
}

void RegularFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool RegularFile::missing() const { return error_ == ENOENT || error_ == ENOTDIR; }

long long RegularFile::read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

} // namespace orvane

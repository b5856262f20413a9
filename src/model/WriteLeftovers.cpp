#include "model/WriteLeftovers.h"

#include "model/FileFaults.h"
#include "model/FileLock.h"
#include "model/FileVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

std::int64_t nowNanoseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const std::int64_t g_processStart = nowNanoseconds();

constexpr std::string_view kMark = kLeftoverMark;
constexpr std::size_t kRandomLetters = 6; // as mkostemp fills "XXXXXX"
// The most bytes of a file's name that its temporary name repeats, so the temporary
// name fits where the file's own does (NAME_MAX, 255 bytes).
constexpr std::size_t kMaxStem = NAME_MAX - 1 - 1 - kMark.size() - kRandomLetters;

bool isTempLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The part of a file's name its temporary name repeats.
std::string_view stemOf(std::string_view fileName) { return fileName.substr(0, std::min(fileName.size(), kMaxStem)); }

// "." + stem + "." + mark + six letters or digits.
bool isLeftoverOf(std::string_view name, std::string_view fileName) {
    const std::string_view stem = stemOf(fileName);
    if (stem.empty() || name.size() != 1 + stem.size() + 1 + kMark.size() + kRandomLetters) return false;
    if (name[0] != '.' || name.substr(1, stem.size()) != stem || name[1 + stem.size()] != '.' ||
        name.substr(2 + stem.size(), kMark.size()) != kMark)
        return false;
    return std::all_of(name.end() - kRandomLetters, name.end(), isTempLetter);
}

// A write temporary of any file: "." + a name + "." + mark + six letters or digits.
bool isAnyWriteTemporary(std::string_view name) {
    const std::size_t tail = 1 + kMark.size() + kRandomLetters;
    return name.size() > 1 + tail && name[0] == '.' && name.substr(name.size() - tail, 1 + kMark.size()) == "." + std::string(kMark) &&
           std::all_of(name.end() - kRandomLetters, name.end(), isTempLetter);
}

// An identifier of a claim: a UUID in upper case, "8-4-4-4-12" hexadecimal digits.
bool isClaimId(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Removes `name` in the folder `dir` (at `folder`) when it is a leftover: checked on the
// open file (a regular file of this user, last written before `olderThanNs`), locked so
// no writer holds it, and still the same file under its name when it goes. A file whose
// lock cannot be tested (a disk without locks) is never taken: a write may hold it.
bool removeIfLeftover(int dir, const QByteArray& folder, const char* name, std::int64_t olderThanNs) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const std::int64_t written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        struct stat named {};
        if (written < olderThanNs && lockFileNow(fd, folder + '/' + name) == 0 &&
            ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            removed = ::unlinkat(dir, name, 0) == 0;
    }
    ::close(fd); // releases the lock
    return removed;
}

bool removeIfLeftover(const QByteArray& path, std::int64_t olderThanNs) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return false;
    const int dir = ::open(slash == 0 ? "/" : path.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const bool removed = removeIfLeftover(dir, slash == 0 ? QByteArray("/") : path.left(slash), path.constData() + slash + 1, olderThanNs);
    ::close(dir);
    return removed;
}

// The folder and name of the file a write of `path` replaces (a symbolic link followed);
// false for a link that leads nowhere.
bool writtenFile(const QString& path, std::string& folder, std::string& name) {
    QByteArray local = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    struct stat st {};
    if (::lstat(local.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(local.constData(), nullptr);
        if (real == nullptr) return false;
        local = real;
        std::free(real);
    }
    const qsizetype slash = local.lastIndexOf('/');
    if (slash < 0 || slash + 1 == local.size()) return false;
    folder = slash == 0 ? std::string("/") : local.left(slash).toStdString();
    name = local.mid(slash + 1).toStdString();
    return true;
}

// A listing of `folder`, or null. Its descriptor is opened by open(2) itself, then listed:
// the thread checker sees a descriptor begin only at open, and one that opendir makes
// inside the C library looks like whatever another thread last did with that number.
DIR* openListing(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) ::close(fd);
    return dir;
}

// Lists `folder` once and removes the leftovers of writes of `name` in it. Only system
// calls: it may run on the sweeping thread while the program ends.
int sweep(const std::string& folder, const std::string& name, std::int64_t olderThanNs) {
    DIR* dir = openListing(folder.c_str());
    if (dir == nullptr) return 0;
    const QByteArray at = QByteArray::fromStdString(folder);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir))
        if (isLeftoverOf(entry->d_name, name) && removeIfLeftover(::dirfd(dir), at, entry->d_name, olderThanNs)) ++removed;
    ::closedir(dir);
    return removed;
}

// The sweeping thread and its queue: made on first use and kept for the life of the
// process (never destroyed, so the program's end never waits for a folder to be listed).
struct Sweeps {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::pair<std::string, std::string>> queue; // folder, file name
    bool running = false;
    bool busy = false;
    bool held = false;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !held && !queue.empty(); });
            const auto [folder, name] = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            sweep(folder, name, g_processStart);
            lock.lock();
            busy = false;
            idle.notify_all();
        }
    }
};

Sweeps& sweeps() {
    static Sweeps* s = new Sweeps;
    return *s;
}

// The claim's file name, "orvane-partial-ID.claim", or an empty view for another name.
std::string_view claimIdOf(std::string_view name, std::string_view ending) {
    if (name.size() != kMark.size() + 36 + ending.size() || name.substr(0, kMark.size()) != kMark ||
        name.substr(name.size() - ending.size()) != ending)
        return {};
    const std::string_view id = name.substr(kMark.size(), 36);
    return isClaimId(id) ? id : std::string_view();
}

const QByteArray kClaimEnding = QByteArrayLiteral(".claim");

} // namespace

std::int64_t processStartNanoseconds() { return g_processStart; }

bool isWriteLeftoverName(const QString& name, const QString& fileName) {
    return isLeftoverOf(QFile::encodeName(name).toStdString(), QFile::encodeName(fileName).toStdString());
}

WriteTemporary::~WriteTemporary() { drop(); }

void WriteTemporary::drop() {
    if (fd_ >= 0) ::close(fd_);
    if (lock_ >= 0) ::close(lock_); // releases the lock
    fd_ = lock_ = -1;
    path_.clear();
}

int WriteTemporary::lockMade(const QString& faultPath) {
    // Locked on a description of its own: closing the writing descriptor before the
    // rename must not unlock it.
    lock_ = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock_ < 0) return errno;
    int refused = injectedFileFault("lock", faultPath);
    if (refused == 0) refused = lockFileNow(lock_, path_);
    // On a disk without locks the write goes on unlocked: no sweep takes a file whose
    // lock it cannot test, so there the lock protects nothing that is not kept anyway.
    if (refused != 0 && !noLocksHere(refused)) return refused;
    // A sweep may have taken the file between its making and the lock (it locks what it
    // removes): then what is locked is no longer the file made, or no longer named.
    struct stat made {}, locked {};
    if (::fstat(fd_, &made) != 0 || ::fstat(lock_, &locked) != 0) return errno;
    if (made.st_dev != locked.st_dev || made.st_ino != locked.st_ino || locked.st_nlink == 0) return EWOULDBLOCK;
    return 0;
}

void WriteTemporary::abandonMade() {
    // The name goes only while it is still the file made here.
    if (isNamedFile(fd_, path_)) ::unlink(path_.constData());
    drop();
}

bool WriteTemporary::adopt(int fd, QByteArray path, const QString& faultPath) {
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    fd_ = fd;
    path_ = std::move(path);
    error_ = lockMade(faultPath);
    if (error_ == 0) return true;
    abandonMade();
    return false;
}

bool WriteTemporary::make(const QString& target) {
    drop();
    if (const int fault = injectedFileFault("write", target)) {
        error_ = fault;
        return false;
    }
    const QFileInfo info(target);
    const QByteArray name = QFile::encodeName(info.fileName());
    const std::string_view stem = stemOf(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    const QByteArray pattern = QFile::encodeName(info.absolutePath()) + "/." +
                               QByteArray(stem.data(), static_cast<qsizetype>(stem.size())) + '.' + kLeftoverMark + "XXXXXX";
    // A file taken by a sweep before it could be locked is given up for another name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray path = pattern;
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (adopt(fd, std::move(path), target)) return true;
        if (fd < 0 || error_ != EWOULDBLOCK) return false;
    }
    return false;
}

bool WriteTemporary::makeAt(const QString& path) {
    drop();
    const QByteArray local = QFile::encodeName(path);
    return adopt(::open(local.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), local, path);
}

int WriteTemporary::openEmptied() {
    if (lock_ < 0) {
        error_ = EBADF;
        return -1;
    }
    const int fd = ::open(path_.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error_ = errno;
        return -1;
    }
    // Only the file made and locked here is written: not another put in its place.
    struct stat opened {}, locked {};
    if (::fstat(fd, &opened) != 0 || ::fstat(lock_, &locked) != 0) {
        error_ = errno;
        ::close(fd);
        return -1;
    }
    if (opened.st_dev != locked.st_dev || opened.st_ino != locked.st_ino) {
        error_ = ENOENT; // the temporary file is no longer under its name
        ::close(fd);
        return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
        error_ = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

int WriteTemporary::takeDescriptor() { return std::exchange(fd_, -1); }

int removeWriteLeftovers(const QString& path, std::int64_t olderThanNs) {
    std::string folder, name;
    return writtenFile(path, folder, name) ? sweep(folder, name, olderThanNs) : 0;
}

void sweepWriteLeftoversLater(const QString& path) {
    std::string folder, name;
    if (!writtenFile(path, folder, name)) return;
    Sweeps& s = sweeps();
    const std::lock_guard lock(s.mutex);
    if (!s.running) {
        std::thread([&s] { s.run(); }).detach();
        s.running = true;
    }
    auto item = std::make_pair(std::move(folder), std::move(name));
    if (std::find(s.queue.begin(), s.queue.end(), item) == s.queue.end()) s.queue.push_back(std::move(item));
    s.wake.notify_one();
}

void waitForLeftoverSweeps() {
    Sweeps& s = sweeps();
    std::unique_lock lock(s.mutex);
    s.idle.wait(lock, [&s] { return s.held || (s.queue.empty() && !s.busy); });
}

void holdLeftoverSweeps(bool held) {
    Sweeps& s = sweeps();
    const std::lock_guard lock(s.mutex);
    s.held = held;
    s.wake.notify_all();
    s.idle.notify_all();
}

QString LeftoverClaim::newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString LeftoverClaim::fileName(const QString& id, const QString& ending) {
    return QLatin1String(kLeftoverMark) + id + ending;
}

bool LeftoverClaim::make(const QString& folder, const QString& id, const QStringList& files) {
    release();
    error_ = injectedFileFault("claim", folder);
    if (error_ != 0) return false;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fileName(id, QString::fromLatin1(kClaimEnding)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    // A start removing stale claims may have taken this one between its creation and the
    // lock: then the file is gone or locked by it, and the claim is not made. On a disk
    // without locks the claim is made unlocked, and no start takes it (nor its files).
    struct stat st {};
    error_ = lockFileNow(fd, path);
    if (noLocksHere(error_)) error_ = 0;
    if (error_ == 0) error_ = ::fstat(fd, &st) != 0 ? errno : st.st_nlink == 0 ? EWOULDBLOCK : 0;
    if (error_ != 0) {
        ::close(fd);
        return false;
    }
    QByteArray named;
    for (const QString& file : files) named += QFile::encodeName(file) + '\n';
    if (const ssize_t n = ::write(fd, named.constData(), static_cast<std::size_t>(named.size())); n != named.size()) {
        error_ = n < 0 ? errno : ENOSPC;
        ::unlink(path.constData());
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void LeftoverClaim::release() {
    if (fd_ < 0) return;
    ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
}

void removeUnclaimedLeftovers(const QString& folder) {
    const QByteArray local = QFile::encodeName(folder);
    DIR* dir = folder.isEmpty() ? nullptr : openListing(local.constData());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    const int dfd = ::dirfd(dir);
    const std::string_view claimEnding(kClaimEnding.constData(), static_cast<std::size_t>(kClaimEnding.size()));
    // Claims nobody holds: their write is gone. The files they name go (only names of the
    // mark: a write's temporary file anywhere, or one of the claim's own in this folder),
    // then the claim.
    for (const std::string& name : names) {
        const std::string_view id = claimIdOf(name, claimEnding);
        if (id.empty()) continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // A running write's, or one whose lock cannot be tested: it stays.
        if (lockFileNow(fd, local + '/' + QByteArray::fromStdString(name)) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray named(64 * 1024, Qt::Uninitialized);
        const ssize_t n = ::read(fd, named.data(), static_cast<std::size_t>(named.size()));
        named.truncate(std::max<ssize_t>(n, 0));
        const std::string own = std::string(kMark) + std::string(id);
        for (const QByteArray& file : named.split('\n')) {
            const QByteArray base = file.mid(file.lastIndexOf('/') + 1);
            const std::string_view b(base.constData(), static_cast<std::size_t>(base.size()));
            const bool inFolder = file.left(file.lastIndexOf('/')) == local;
            if (isAnyWriteTemporary(b) || (inFolder && b.substr(0, own.size()) == own))
                removeIfLeftover(file, std::numeric_limits<std::int64_t>::max());
        }
        ::unlinkat(dfd, name.c_str(), 0);
        ::close(fd);
    }
    // Files of a claim that is gone: no running write's, since a write claims its files in
    // this folder before it makes them and holds them locked until they go.
    for (const std::string& name : names) {
        if (name.size() < kMark.size() + 36 || name.compare(0, kMark.size(), kMark) != 0) continue;
        const std::string id = name.substr(kMark.size(), 36);
        if (!isClaimId(id) || claimIdOf(name, claimEnding) == id) continue;
        struct stat st {};
        if (::fstatat(dfd, (std::string(kMark) + id + std::string(claimEnding)).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        removeIfLeftover(dfd, local, name.c_str(), std::numeric_limits<std::int64_t>::max());
    }
    ::closedir(dir);
}

} // namespace orvane

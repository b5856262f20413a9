#include "model/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Writes all of `data` to `fd`, going on after short writes and interruptions; 0 or the
// error number.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The file a save of `path` replaces: `path` itself, or when it is a symbolic link, the
// file the chain of links ends at. A link that leads nowhere or in a circle is refused:
// there is no file to replace, and replacing the link would break it.
bool resolveLinks(const QString& path, QString& resolved, std::string* error) {
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(local.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        resolved = path;
        return true;
    }
    char* real = ::realpath(local.constData(), nullptr);
    if (real == nullptr) {
        const int err = errno;
        if (error) {
            if (err == ENOENT) {
                *error = (QStringLiteral("it is a link that leads to no file (it points to ") +
                          QFileInfo(path).symLinkTarget() + QStringLiteral(")"))
                             .toStdString();
            } else {
                *error = (QStringLiteral("it is a link that cannot be followed: ") + systemReason(err)).toStdString();
            }
        }
        return false;
    }
    resolved = QFile::decodeName(real);
    std::free(real);
    return true;
}

} // namespace

bool replaceFileAtomically(const QString& path, QByteArrayView bytes, std::string* error) {
    const auto fail = [&](const QString& message) {
        if (error) *error = message.toStdString();
        return false;
    };
    // A link is saved through: its target gets the new bytes and the link stays a link.
    // Replacing the link itself would leave the file it points to with the old content.
    QString resolved;
    if (!resolveLinks(path, resolved, error)) return false;
    const QFileInfo info(resolved);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) return fail(QStringLiteral("the folder ") + folder + QStringLiteral(" does not exist"));
    if (info.isDir()) return fail(QStringLiteral("it is a folder"));

    // The new bytes go to a temporary file beside the target, reach the disk, and only
    // then replace it; the folder is synced after the rename so that a power cut cannot
    // bring the old file back after a save was reported done. Each failure gives the
    // system's own reason ("No space left on device").
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = QFile::encodeName(folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(systemReason(errno));
    // Locked until it has been renamed, on a description of its own (closing `fd` before the
    // rename must not unlock it): the sweep of a killed write's leftovers (WriteLeftovers)
    // leaves a locked temporary file alone.
    const int lock = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemReason(err));
    };
    // The permissions of the file it replaces, or those a new file gets.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (const int err = writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size())); err != 0) return abandon(err);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemReason(err));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemReason(err));
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(QStringLiteral("the file was replaced but its folder cannot be synced: ") + systemReason(errno));
    // Some file systems cannot sync a folder (EINVAL); there is nothing more to do there.
    if (::fsync(dir) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(dir);
        return fail(QStringLiteral("the file was replaced but its folder cannot be synced: ") + systemReason(err));
    }
    ::close(dir);
    return true;
}

} // namespace orvane

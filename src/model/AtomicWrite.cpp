#include "model/AtomicWrite.h"

#include "model/SystemError.h"
#include "model/WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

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
                *error = (QStringLiteral("it is a link that cannot be followed: ") + systemErrorText(err)).toStdString();
            }
        }
        return false;
    }
    resolved = QFile::decodeName(real);
    std::free(real);
    return true;
}

// The process's file-creation mask, read from the system without changing it: setting a
// mask to learn the old one would, for that moment, give every file another thread makes
// the permissions of the mask set. Where it cannot be read, new files are the user's alone.
mode_t currentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 077;
    char text[4096];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size == sizeof text - 1) break;
    }
    ::close(fd);
    text[size] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (line == nullptr) return 077;
    line += std::strlen("\nUmask:");
    while (*line == ' ' || *line == '\t') ++line;
    mode_t mask = 0;
    int digits = 0;
    for (; *line >= '0' && *line <= '7' && digits < 4; ++line, ++digits)
        mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(*line - '0'));
    return digits > 0 && (*line == '\n' || *line == '\0') ? (mask & 0777) : 077;
}

// The one way a finished temporary file `temp` (open as `fd`, in the folder of `target`)
// takes the place of `target`: the permissions of the file it replaces, or those the
// user's mask gives a new file; its bytes on the disk; one rename; the folder synced, so
// that a power cut cannot bring the old file back after the write was reported done. The
// descriptor is closed, and on failure the temporary file removed.
bool installReplacement(int fd, const QByteArray& temp, const QString& target, std::string* error) {
    const auto fail = [&](const QString& message) {
        if (error) *error = message.toStdString();
        return false;
    };
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemErrorText(err));
    };
    const QByteArray to = QFile::encodeName(target);
    struct stat old {};
    const mode_t mode = ::stat(to.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemErrorText(err));
    }
    if (::rename(temp.constData(), to.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(systemErrorText(err));
    }
    const QString folder = QFileInfo(target).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return fail(QStringLiteral("the file was replaced but its folder cannot be synced: ") + systemErrorText(errno));
    // Some file systems cannot sync a folder (EINVAL); there is nothing more to do there.
    if (::fsync(dir) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(dir);
        return fail(QStringLiteral("the file was replaced but its folder cannot be synced: ") + systemErrorText(err));
    }
    ::close(dir);
    return true;
}

// Why the folder a file is to be written in is not there: it, or a folder above it, is
// something other than a folder (a file given as a folder), or it does not exist.
QString missingFolderText(const QString& folder) {
    // The nearest part of the path that is there tells which.
    for (QString part = folder;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(part).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) break;
            return part + QStringLiteral(" is not a folder");
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return QStringLiteral("the folder ") + part + QStringLiteral(" cannot be reached: ") + systemErrorText(errno);
        const QString up = QFileInfo(part).path();
        if (up == part) break;
        part = up;
    }
    return QStringLiteral("the folder ") + folder + QStringLiteral(" does not exist");
}

} // namespace

bool fileToReplace(const QString& path, QString& target, std::string* error) {
    if (!resolveLinks(path, target, error)) return false;
    target = QFileInfo(target).absoluteFilePath();
    return true;
}

bool commitReplacement(const QString& temporary, const QString& target, std::string* error) {
    const QByteArray temp = QFile::encodeName(temporary);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error) *error = systemErrorText(errno).toStdString();
        ::unlink(temp.constData());
        return false;
    }
    return installReplacement(fd, temp, target, error);
}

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
    if (!QFileInfo(folder).isDir()) return fail(missingFolderText(folder));
    if (info.isDir()) return fail(QStringLiteral("it is a folder"));

    // The new bytes go to a temporary file beside the target, and only then replace it.
    // Each failure gives the system's own reason ("No space left on device"). The file is
    // locked until it has been renamed: a sweep of killed writes' leftovers leaves it alone.
    WriteTemporary temporary;
    if (!temporary.make(info.absoluteFilePath())) return fail(systemErrorText(temporary.error()));
    const QByteArray& temp = temporary.path();
    const int fd = temporary.takeDescriptor();
    if (const int err = writeAll(fd, bytes.data(), static_cast<std::size_t>(bytes.size())); err != 0) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemErrorText(err));
    }
    return installReplacement(fd, temp, info.absoluteFilePath(), error);
}

} // namespace orvane

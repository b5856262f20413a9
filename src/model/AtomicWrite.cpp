#include "model/AtomicWrite.h"

#include "model/FileFaults.h"
#include "model/SystemError.h"
#include "model/WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Writes `pieces` one after another to `fd`: the small ones gathered into a buffer first
// (a text of ten thousand layers is ten thousand pieces), the large ones straight from
// where they are; 0 or the error number.
int writePieces(int fd, std::span<const std::string_view> pieces) {
    constexpr std::size_t kGathered = 256 * 1024;
    std::string buffer;
    const auto flush = [&] {
        const int err = writeAll(fd, buffer.data(), buffer.size());
        buffer.clear();
        return err;
    };
    for (const std::string_view piece : pieces) {
        if (buffer.size() + piece.size() <= kGathered) {
            if (buffer.capacity() == 0) buffer.reserve(kGathered);
            buffer += piece;
            continue;
        }
        if (const int err = flush(); err != 0) return err;
        if (piece.size() >= kGathered / 4) {
            if (const int err = writeAll(fd, piece.data(), piece.size()); err != 0) return err;
        } else {
            buffer += piece;
        }
    }
    return flush();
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

// Why the file at `path` may not be replaced, or empty when it may: only a regular file
// (or no file at all) is replaced. Looked at, never opened: opening a named pipe without
// a reader would wait for one for ever.
QString refusalOfTarget(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return QStringLiteral("it is a folder");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("it is a socket, not a file");
    // Links were followed before: one here was put in the file's place meanwhile.
    if (S_ISLNK(st.st_mode)) return QStringLiteral("it was replaced by a link while it was written");
    return QStringLiteral("it is not a regular file");
}

// Syncs the folder `folder`, so that a rename in it survives a power cut; 0 or the error
// number.
int syncFolder(const QString& folder) {
    if (const int fault = injectedFileFault("folder-open", folder)) return fault;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int err = injectedFileFault("folder-sync", folder);
    // Some file systems cannot sync a folder (EINVAL); there is nothing more to do there.
    if (err == 0 && ::fsync(dir) != 0 && errno != EINVAL) err = errno;
    ::close(dir);
    return err;
}

// The one way a finished temporary file `temp` (open as `fd`, in the folder of `target`)
// takes the place of `target`: the permissions of the file it replaces, or those the
// user's mask gives a new file; its bytes on the disk; one rename; the folder synced, so
// that a power cut cannot bring the old file back after the write was reported done. The
// descriptor is closed, and when nothing was replaced the temporary file removed. Once
// the rename is done the new file is in place whatever the folder's sync gives.
WriteOutcome installReplacement(int fd, const QByteArray& temp, const QString& target, std::string* error) {
    const auto fail = [&](const QString& message) {
        if (error) *error = message.toStdString();
        return WriteOutcome::notReplaced;
    };
    const auto abandon = [&](const QString& message) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(message);
    };
    const QByteArray to = QFile::encodeName(target);
    // Asked again just before the rename: something other than a file may have been put
    // in the target's place while the bytes were written.
    if (const QString refusal = refusalOfTarget(to); !refusal.isEmpty()) return abandon(refusal);
    struct stat old {};
    const mode_t mode = ::stat(to.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) return abandon(systemErrorText(errno));
    if (::fsync(fd) != 0) return abandon(systemErrorText(errno));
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
    if (const int err = syncFolder(QFileInfo(target).absolutePath()); err != 0) {
        if (error) *error = notDurableText(systemErrorText(err)).toStdString();
        return WriteOutcome::notDurable;
    }
    return WriteOutcome::done;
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

int copyFileInto(const QString& from, int to) {
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    char buffer[64 * 1024];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if ((err = writeAll(to, buffer, static_cast<std::size_t>(n))) != 0) break;
    }
    ::close(fd);
    return err;
}

QString notDurableText(const QString& reason) {
    return QStringLiteral("saved, but the folder could not be synced: ") + reason;
}

bool fileToReplace(const QString& path, QString& target, std::string* error) {
    if (!resolveLinks(path, target, error)) return false;
    target = QFileInfo(target).absoluteFilePath();
    if (const QString refusal = refusalOfTarget(QFile::encodeName(target)); !refusal.isEmpty()) {
        if (error) *error = refusal.toStdString();
        return false;
    }
    return true;
}

WriteOutcome commitReplacement(const QString& temporary, const QString& target, std::string* error) {
    const QByteArray temp = QFile::encodeName(temporary);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error) *error = systemErrorText(errno).toStdString();
        ::unlink(temp.constData());
        return WriteOutcome::notReplaced;
    }
    return installReplacement(fd, temp, target, error);
}

WriteOutcome replaceFileAtomically(const QString& path, QByteArrayView bytes, std::string* error) {
    const std::string_view piece(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return replaceFileAtomically(path, std::span<const std::string_view>(&piece, 1), error);
}

WriteOutcome replaceFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::string* error) {
    const auto fail = [&](const QString& message) {
        if (error) *error = message.toStdString();
        return WriteOutcome::notReplaced;
    };
    // A link is saved through: its target gets the new bytes and the link stays a link.
    // Replacing the link itself would leave the file it points to with the old content.
    QString resolved;
    if (!resolveLinks(path, resolved, error)) return WriteOutcome::notReplaced;
    const QFileInfo info(resolved);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) return fail(missingFolderText(folder));
    if (const QString refusal = refusalOfTarget(QFile::encodeName(info.absoluteFilePath())); !refusal.isEmpty())
        return fail(refusal);

    // The new bytes go to a temporary file beside the target, and only then replace it.
    // Each failure gives the system's own reason ("No space left on device"). The file is
    // locked until it has been renamed: a sweep of killed writes' leftovers leaves it alone.
    WriteTemporary temporary;
    if (!temporary.make(info.absoluteFilePath())) return fail(systemErrorText(temporary.error()));
    const QByteArray& temp = temporary.path();
    const int fd = temporary.takeDescriptor();
    if (const int err = writePieces(fd, pieces); err != 0) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(systemErrorText(err));
    }
    return installReplacement(fd, temp, info.absoluteFilePath(), error);
}

} // namespace orvane

#include "model/AtomicWrite.h"

#include "model/FileFaults.h"
#include "model/ShownText.h"
#include "model/SystemError.h"
#include "model/WriteFailure.h"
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
    const QString name = shownFileName(path);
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
                *error = (name + QStringLiteral(" is a link that leads to no file (it points to ") +
                          boundedText(QFileInfo(path).symLinkTarget()) + QStringLiteral(")"))
                             .toStdString();
            } else {
                *error = (name + QStringLiteral(" is a link that cannot be followed: ") + systemErrorText(err)).toStdString();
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

// Why the file at `path` (named `name` in messages, `target` for a test's faults) may
// not be replaced, or empty when it may: only a regular file the user may write (or no
// file at all) is replaced. Looked at, never opened: opening a named pipe without a
// reader would wait for one for ever.
QString refusalOfTarget(const QByteArray& path, const QString& name, const QString& target) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return {};
    if (S_ISREG(st.st_mode)) return refusalOfUnwritable(path, st.st_uid, name, target);
    if (S_ISDIR(st.st_mode)) return name + QStringLiteral(" is a folder");
    if (S_ISFIFO(st.st_mode)) return name + QStringLiteral(" is a named pipe, not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return name + QStringLiteral(" is a device, not a file");
    if (S_ISSOCK(st.st_mode)) return name + QStringLiteral(" is a socket, not a file");
    // Links were followed before: one here was put in the file's place meanwhile.
    if (S_ISLNK(st.st_mode)) return name + QStringLiteral(" was replaced by a link while it was written");
    return name + QStringLiteral(" is not a regular file");
}

// Puts the finished file `temp` in the place of `to` (named `name`, `target` for a test's
// faults): 0, or the error number with `refusal` set when what is there may not be
// replaced. Where the system can swap two names at once, the new file and what is at `to`
// change places, and what came out, which is what a rename would have replaced, is
// looked at: a named pipe, a device, a folder or a file the user may not write put there
// since the last look goes back, and nothing is replaced. Where it cannot (exFAT or FAT
// through FUSE, some network shares), one rename: what was put there in the moment since
// the last look is replaced, though never opened.
int putInPlace(const QByteArray& temp, const QByteArray& to, const QString& name, const QString& target,
               QString& refusal) {
    for (int attempt = 0;; ++attempt) {
        // Something keeps coming and going at `to`: no moment to look at it was found.
        if (attempt == 8) return EAGAIN;
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            // What was at `to` is under the temporary name now.
            refusal = refusalOfTarget(temp, name, target);
            if (refusal.isEmpty()) {
                ::unlink(temp.constData()); // the file replaced, which a rename would have dropped
                return 0;
            }
            // Back where it was, and the new file, under the temporary name again, goes.
            if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
                ::unlink(temp.constData());
                return EEXIST;
            }
            // What came out is gone meanwhile (another program took it): there is nothing
            // to put back, and the new file stays in the place.
            refusal.clear();
            return 0;
        }
        const int err = errno;
        if (err == ENOENT) {
            // Nothing at `to` (or the temporary file is gone: then this fails as well).
            if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
            if (errno == EEXIST) continue; // something came: swapped with, and looked at
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        } else if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
            return err;
        }
        break;
    }
    return ::rename(temp.constData(), to.constData()) == 0 ? 0 : errno;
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
WriteOutcome installReplacement(int fd, const QByteArray& temp, const QString& target, const QString& name,
                                std::string* error) {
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
    const QString folder = QFileInfo(target).absolutePath();
    // Asked again just before the rename: something other than a file may have been put
    // in the target's place while the bytes were written.
    if (const QString refusal = refusalOfTarget(to, name, target); !refusal.isEmpty()) return abandon(refusal);
    struct stat old {};
    const mode_t mode = ::stat(to.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0) return abandon(writeErrorText(name, folder, errno));
    if (::fsync(fd) != 0) return abandon(writeErrorText(name, folder, errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(writeErrorText(name, folder, err));
    }
    waitWhileReplaceHeld(target);
    QString refusal;
    if (const int err = putInPlace(temp, to, name, target, refusal); err != 0) {
        ::unlink(temp.constData());
        return fail(refusal.isEmpty() ? writeErrorText(name, folder, err) : refusal);
    }
    if (const int err = syncFolder(folder); err != 0) {
        if (error) *error = notDurableText(name, systemErrorText(err)).toStdString();
        return WriteOutcome::notDurable;
    }
    return WriteOutcome::done;
}

// Why the folder a file (`name`) is to be written in is not there: it, or a folder above
// it, is something other than a folder (a file given as a folder), or it does not exist.
QString missingFolderText(const QString& name, const QString& folder) {
    const QString said = name + QStringLiteral(": ");
    // The nearest part of the path that is there tells which.
    for (QString part = folder;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(part).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) break;
            return said + part + QStringLiteral(" is not a folder");
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return said + QStringLiteral("the folder ") + part + QStringLiteral(" cannot be reached: ") + systemErrorText(errno);
        const QString up = QFileInfo(part).path();
        if (up == part) break;
        part = up;
    }
    return said + QStringLiteral("the folder ") + folder + QStringLiteral(" does not exist");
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

bool fileToReplace(const QString& path, QString& target, std::string* error) {
    if (!resolveLinks(path, target, error)) return false;
    target = QFileInfo(target).absoluteFilePath();
    if (const QString refusal = refusalOfTarget(QFile::encodeName(target), shownFileName(path), target); !refusal.isEmpty()) {
        if (error) *error = refusal.toStdString();
        return false;
    }
    return true;
}

WriteOutcome commitReplacement(const QString& temporary, const QString& target, const QString& name, std::string* error) {
    const QByteArray temp = QFile::encodeName(temporary);
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error) *error = writeErrorText(name, QFileInfo(target).absolutePath(), errno).toStdString();
        ::unlink(temp.constData());
        return WriteOutcome::notReplaced;
    }
    return installReplacement(fd, temp, target, name, error);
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
    const QString name = shownFileName(path);
    if (!QFileInfo(folder).isDir()) return fail(missingFolderText(name, folder));
    const QString target = info.absoluteFilePath();
    if (const QString refusal = refusalOfTarget(QFile::encodeName(target), name, target); !refusal.isEmpty())
        return fail(refusal);

    // The new bytes go to a temporary file beside the target, and only then replace it.
    // Each failure gives the system's own reason ("No space left on device"), and says
    // when the folder refused. The file is locked until it has been renamed (where the
    // disk has locks): a sweep of killed writes' leftovers leaves it alone.
    WriteTemporary temporary;
    if (!temporary.make(target)) return fail(writeErrorText(name, folder, temporary.error()));
    const QByteArray& temp = temporary.path();
    const int fd = temporary.takeDescriptor();
    if (const int err = writePieces(fd, pieces); err != 0) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(writeErrorText(name, folder, err));
    }
    return installReplacement(fd, temp, target, name, error);
}

} // namespace orvane

/*
 * Turns the system's stat results into comparable versions, by name or by open descriptor, both
 * through one conversion so that the two kinds can be compared with each other.
 */
#include "model/FileVersion.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace orvane {

namespace {

FileVersion versionOf(const struct stat& st) {
    FileVersion v;
    v.device = static_cast<std::uint64_t>(st.st_dev);
    v.inode = static_cast<std::uint64_t>(st.st_ino);
    v.size = static_cast<std::int64_t>(st.st_size);
    // The seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
    v.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return v;
}

} // namespace

FileVersion currentFileVersion(const QString& path, int* error) {
    struct stat st {};
    const bool there = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
    // errno counts only when stat ran and failed; an empty path never reaches stat, so errno would
    // be stale there.
    if (error) *error = there || path.isEmpty() || errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return there ? versionOf(st) : FileVersion{};
}

FileVersion openFileVersion(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return versionOf(st);
}

bool isNamedFile(int fd, const QByteArray& path) {
    struct stat opened {}, named {};
    return fd >= 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace orvane

#pragma once
// Which file a name leads to, and as it was written: the file itself (its device and
// inode) with its size and last modification. A file rewritten in place gets a new
// modification time, and one written anew and renamed over it is another inode, so two
// looks with equal versions saw the same bytes (on a file system whose times are too
// coarse to tell two writes in one tick apart, a rewrite of the same size in that tick
// goes unseen). The session file's guard and the sound a project follows both tell files
// apart by it.

#include <QString>

#include <cstdint>

namespace orvane {

struct FileVersion {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;      // -1: no file was there (or it could not be looked at)
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch

    bool exists() const { return size >= 0; }
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The version of the file at `path` now, following symbolic links; one that does not
// exist when there is no file there (not even its folder: `error` 0) or when it cannot
// be looked at (`error` the system's error number).
FileVersion currentFileVersion(const QString& path, int* error = nullptr);
// The version of the file open at descriptor `fd`; one that does not exist when it
// cannot be looked at.
FileVersion openFileVersion(int fd);

// True while the file open at descriptor `fd` is the one named `path` (a local path;
// a link there is not followed): the same device and inode.
bool isNamedFile(int fd, const QByteArray& path);

} // namespace orvane

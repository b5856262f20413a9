#pragma once
// Opening a file from outside to read it, the one way the program does so (a project, a
// session, an SVG, a guide, a sound): only a regular file is ever opened for good. What
// is already a FIFO or a device when it is looked at is refused before it is opened; one
// that takes the file's place between that look and the opening is opened without
// waiting for a writer (non-blocking, never as a controlling terminal), looked at again
// through the descriptor and refused. So no read waits forever on a pipe or streams
// forever from a device, whatever is swapped in meanwhile.
//
// A regular file that another program holds under a lease (a file server's: Samba, the
// kernel's NFS server) answers an opening that does not wait with EWOULDBLOCK while the
// server lets go, as the system asks it to. Such a file is opened again, without waiting
// each time, until it opens: a bounded while (the wait given below), so whoever waits for
// the opening waits a bounded time, the window's thread least of all.

#include "model/FileVersion.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>

namespace orvane {

// How long an opening waits at most for a file held under a lease, by default: longer
// than the system's own bound, the lease-break time (45 s unless set otherwise), after
// which the system takes the lease away itself.
inline constexpr std::chrono::milliseconds kLeaseWait{60000};
// The wait for a file the window's own thread opens (the window does not answer while it
// waits): long enough for a server that lets go at once, as one that is well does.
inline constexpr std::chrono::milliseconds kWindowLeaseWait{3000};

class RegularFile {
public:
    RegularFile() = default;
    // Opens `path` to read it (see above), waiting for a lease `leaseWait` at most, and no
    // longer once `cancel` (when given) is set. A read fault a test injects
    // (model/FileFaults) fails the opening of a file that is there, and a hold keeps it
    // waiting.
    explicit RegularFile(const QString& path, std::chrono::milliseconds leaseWait = kLeaseWait,
                         const std::atomic<bool>* cancel = nullptr);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The open descriptor (blocking again, as a regular file's reads are); -1 when closed.
    int fd() const { return fd_; }
    // The open file as it was when it was opened.
    const FileVersion& version() const { return version_; }

    // Why it is not open: something other than a regular file is there ...
    bool notRegular() const { return notRegular_; }
    // ... or the system's error number (ENOENT or ENOTDIR where there is no such file;
    // EWOULDBLOCK where a lease was not let go in the time waited); 0 when open or not
    // regular.
    int error() const { return error_; }
    // There was no file at the path.
    bool missing() const;

    // Reads up to `size` bytes at the current position, through interruptions: the
    // number read, 0 at the end, -1 on a failure (errno says which).
    long long read(char* into, std::size_t size);

private:
    void close();

    int fd_ = -1;
    FileVersion version_;
    bool notRegular_ = false;
    int error_ = 0;
};

} // namespace orvane

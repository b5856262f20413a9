/*
 * Makes one non-blocking attempt at the lock, repeated only when a signal interrupts it, and sorts
 * the error numbers such an attempt can return.
 */
#include "model/FileLock.h"

#include "model/FileFaults.h"

#include <cerrno>

#include <sys/file.h>

namespace orvane {

int lockFileNow(int fd, const QByteArray& path) {
    if (const int fault = injectedLockFault(path)) return fault;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        // EAGAIN is folded into EWOULDBLOCK, so callers test one value for a held lock.
        if (errno != EINTR) return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
}

bool noLocksHere(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

} // namespace orvane

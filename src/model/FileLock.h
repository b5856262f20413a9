#pragma once
// Taking a file's lock, the one way the program does (a write's temporary file, a claim,
// a sweep's test of a leftover, the session's instance lock, the waiting note's lock):
// exclusive, without waiting, through interruptions, and telling a lock that another
// holds from a disk that has no locks at all (NFS without its lock service, FUSE file
// systems that answer EOPNOTSUPP or EINVAL). Where a disk has no locks, what the lock
// would protect goes on without it, and nothing is removed whose lock cannot be tested.

#include <QByteArray>

namespace orvane {

// Locks the open file `fd` (found at `path`, a local path, for the faults a test injects
// there: model/FileFaults) without waiting: 0 once locked, EWOULDBLOCK while another open
// description holds it, or why it cannot be locked.
int lockFileNow(int fd, const QByteArray& path);

// True when `error`, given by lockFileNow, says that the file's disk has no locks at all,
// rather than that another holds the lock.
bool noLocksHere(int error);

} // namespace orvane

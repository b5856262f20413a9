#pragma once
// Where the instance lock and the instance's socket live. The lock sits beside the
// session file it protects, so every start on that session meets it, whatever its
// runtime folder. The socket goes where a local socket's path fits: the runtime folder,
// else a private folder of the user's own under the temporary folder; the instance
// writes the place it chose into the lock file, where later starts read it.

#include <QString>
#include <QStringList>

namespace orvane {

// The lock file of the session file `sessionPath`.
QString instanceLockPath(const QString& sessionPath);

// The lock of the note that starts waiting for the instance show, one at a time, beside
// the instance lock `lockPath`.
QString waitingNoteLockPath(const QString& lockPath);

// The longest path a local socket takes (its address holds the bytes and a zero).
constexpr qsizetype kMaxSocketPath = 107;

// The places to try for the socket of the instance holding `lockPath`, best first: the
// runtime folder when it can be written, then a private folder under the temporary
// folder and under /tmp, each only when the path fits. Nothing is made here. The name
// comes from the lock's path, so the instances of two data folders never share one.
QStringList instanceSocketPlaces(const QString& lockPath);

// Makes the folder of `socketPath` ready when it is one of the private folders; false
// when it cannot be the user's alone.
bool prepareSocketFolder(const QString& socketPath);

// `base`/orvane-UID, made for this user alone: created 0700 when missing, and taken only
// when it is a real folder owned by this user that nobody else may enter. Empty when not.
QString privateFolderIn(const QString& base);

} // namespace orvane

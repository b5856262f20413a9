#pragma once
// One windowed Orvane per session file, so two processes never write one session. The
// instance lock decides: it is a lock file beside the session file, held (flock) for the
// life of the process that runs the window, and the kernel lets it go when that process
// ends, however it ends. The holder is the instance: it listens on a local socket and
// writes the socket's path into the lock file. While the lock is held, every later
// windowed start reads that path and hands its files to the instance, however long the
// instance takes to answer, and never shows an editor window of its own. Since the lock
// file can be removed, replaced or made unreadable under a running instance, a start
// that would run a window of its own first tries the places where the instance would
// listen, and the instance makes sure before every session write that it still holds the
// lock of the file at the lock's place (taking it again when it can). Where the lock file
// cannot be opened, the window runs without it and does not write the session file.
// Where it opens but its disk has no locks at all (model/FileLock), the window runs as
// the instance without a lock: it listens and writes the session, later starts reach it
// through its socket as they always try first, and only two starts at the same moment
// may both run a window.

#include "HandOverMessage.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance() = default;
    ~SingleInstance() override;

    // The lock of the user's session file.
    static QString lockPath();

    enum class Start {
        instance,    // this process holds the lock: it runs, and listens
        handedOver,  // the instance took the files: this process leaves
        refused,     // the instance answered but did not take them
        unreachable, // the instance runs but takes nothing from other starts (reason())
        gaveUp,      // the wait was given up (`waiting` said so)
        unlocked,    // no lock can be taken here (reason()): run without one
        withoutLocks, // the lock's disk has no locks (reason()): run as the instance
    };
    // Takes the instance lock, or, while another process holds it, hands `files` over to
    // it: waiting as long as the instance takes to answer and trying again until either
    // it takes them or the lock comes free (its holder is gone). Once the wait has lasted
    // a while, `waiting` is called with a sentence every few tenths of a second; it
    // returns false to give the wait up.
    Start start(const HandedFiles& files, const std::function<bool(const QString&)>& waiting = {},
                const QString& lock = lockPath());
    // After start() gave `unlocked`: tries once more to take the lock without waiting (the
    // folder may have become writable); true once this process holds it and is the
    // instance, or holds the lock file open on a disk without locks. False, with
    // reason(), while it cannot be opened or another process holds it.
    bool takeLockNow();
    // Before each session write: true while this process holds the lock on the file that
    // is at the lock's place now. When that file was removed or replaced, the lock is
    // taken again at once (its record written again, so later starts still reach this
    // window); false, with reason(), when it cannot be (another process holds it now).
    // On a disk without locks it is tried each time, and true while there are none.
    bool keepLock();
    // Why the start gave `unreachable`, `unlocked` or `withoutLocks`, or why listen() failed.
    const QString& reason() const { return reason_; }

    // After start() gave `instance`: listens for later starts at the first of `places`
    // that takes a socket (by default those of instanceSocketPlaces) and writes it into the
    // lock file; `received` gets their files, on the event loop. False (with reason()) when
    // no socket can be made: the lock is kept, so no second window writes the session, and
    // the lock file tells later starts that this instance cannot be reached.
    bool listen(std::function<void(const HandedFiles&)> received, QStringList places = {});
    // Where the instance listens; empty before listen() or when it failed.
    QString socketPath() const { return server_.isListening() ? server_.fullServerName() : QString(); }

    // One hand-over to a listening instance at `path`. `stillWaiting` runs now and then
    // while the instance has not answered, or has not taken the connection because its
    // queue of starts is full; when it returns false the hand-over is given up.
    enum class HandOver { taken, refused, nobody, lost, gaveUp };
    static HandOver handOver(const HandedFiles& files, const QString& path,
                             const std::function<bool()>& stillWaiting = {});

private:
    // Writes `record` into the lock file (when held), and remembers it for a lock taken again.
    void writeRecord(const QByteArray& record);
    // Locks the open lock file: 0, or why not (on a disk without locks it is held open
    // without one from then on).
    int lockHeldFile();
    void takeConnections();

    QString lock_;
    QByteArray record_; // what the lock file says of this instance
    int fd_ = -1; // the open lock file, held locked while this is the instance
    bool withoutLocks_ = false; // held open on a disk that has no locks
    QString reason_;
    QLocalServer server_;
    std::function<void(const HandedFiles&)> received_;
    bool taking_ = false;
};

} // namespace orvane

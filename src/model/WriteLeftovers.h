#pragma once
// The files a write makes only to rename or remove again, and what is left of them when
// the write is killed: the one place that names them and sweeps them.
//
// Every such file carries this program's mark in its name, "orvane-partial-", and only a
// name with the mark is ever taken for a leftover: a name's shape alone (a dot, a file's
// name, six letters) is no proof that the program made the file, and a user's
// ".myproj.orvane.backup" stays whatever it looks like.
//
// - A write's temporary file (model/AtomicWrite, and a movie's partial file): "." + the
//   file's name + ".orvane-partial-" + six letters or digits, beside the file, locked
//   while the write runs. What a killed write left goes when that file is written again
//   (swept on a thread of its own, so a save never lists a folder on the window's thread)
//   and, for the session, at the start.
// - Long writes whose files may lie anywhere (a movie export) claim them: a locked claim
//   file in a private folder names them, and the next start removes the files of claims
//   nobody holds any more. A write that cannot claim its files does not run.
//
// A leftover goes only when it surely is nobody's write in progress: a regular file (no
// link) of this user, not locked, and for a sweep beside a file, last written before this
// process started. On a disk without locks (model/FileLock) writes go on unlocked, and
// nothing there is removed, since no lock can be tested.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace orvane {

// This program's mark in the name of every file it makes only to rename or remove again.
inline constexpr char kLeftoverMark[] = "orvane-partial-";

// Nanoseconds since the epoch at which this process started (taken when the program's
// static data is set up, before main).
std::int64_t processStartNanoseconds();

// True when `name` is a temporary name a write of the file `fileName` uses.
bool isWriteLeftoverName(const QString& name, const QString& fileName);

// The temporary file of one write of `target` (the file a write replaces, links already
// followed): made new in the target's folder under a name of the mark, and locked until
// this goes, so no sweep takes it while the write runs. A file that a sweep took before
// it was locked is given up for another name; one whose lock fails for another reason
// than a disk without locks is removed again and the making fails. It never removes the
// file it made: the write renames it or removes it.
class WriteTemporary {
public:
    WriteTemporary() = default;
    ~WriteTemporary();
    WriteTemporary(const WriteTemporary&) = delete;
    WriteTemporary& operator=(const WriteTemporary&) = delete;

    // False with the error number in error() when no file can be made and locked.
    bool make(const QString& target);
    // The same for the file `path` itself, made new (never one that is there) and owner
    // only: a temporary whose name a claim gave before it was made.
    bool makeAt(const QString& path);
    const QByteArray& path() const { return path_; }
    // The file open for writing; the caller closes it.
    int takeDescriptor();
    // The file opened again for writing and emptied, checked to be still the file made
    // and locked here; the caller closes it. -1 with error() set otherwise.
    int openEmptied();
    int error() const { return error_; }

private:
    // Takes the file just made as `fd` (-1: not made, errno says why) under `path` and
    // locks it; false with error() set when it was not made or cannot be locked (it is
    // then removed again).
    bool adopt(int fd, QByteArray path, const QString& faultPath);
    // Locks the file just made (open as fd_): 0, or the error number.
    int lockMade(const QString& faultPath);
    // Removes the file just made (while its name is still that file) and forgets it.
    void abandonMade();
    void drop();

    QByteArray path_;
    int fd_ = -1;
    int lock_ = -1;
    int error_ = 0;
};

// Removes the leftovers of writes of `path` (after following a symbolic link, as a write
// does) last written before `olderThanNs` (nanoseconds since the epoch), now, on this
// thread. Returns how many it removed. Never touches `path` itself or any other name.
int removeWriteLeftovers(const QString& path, std::int64_t olderThanNs);

// The same for leftovers last written before this process started, on the sweeping
// thread: the caller does not wait for the folder to be listed. Sweeps run one after
// another; one already waiting for the same file is not queued twice.
void sweepWriteLeftoversLater(const QString& path);
// Waits until every sweep queued so far has run (tests; not while sweeps are held).
void waitForLeftoverSweeps();
// While held, queued sweeps wait (tests: to see that a caller leaves the sweep alone).
void holdLeftoverSweeps(bool held);

// A claim on the files a long write may leave when its process is killed: the file
// "orvane-partial-ID.claim" in a private folder, locked while the claim is held, naming
// the files one per line. Its files are "orvane-partial-ID" + an ending in that folder,
// made after the claim, or write temporaries anywhere, made (and locked) just before it.
// Releasing it removes the claim, not the files.
class LeftoverClaim {
public:
    LeftoverClaim() = default;
    ~LeftoverClaim() { release(); }
    LeftoverClaim(const LeftoverClaim&) = delete;
    LeftoverClaim& operator=(const LeftoverClaim&) = delete;

    // A new identifier for a claim: a UUID in upper case without braces.
    static QString newId();
    // The name in the claim's folder of its file with `ending` (".mov").
    static QString fileName(const QString& id, const QString& ending);

    // Claims `files` in `folder` under `id`. False with the error number in error() when
    // no claim could be made (EWOULDBLOCK: a start removing stale claims took it as it
    // was made; another identifier may do).
    bool make(const QString& folder, const QString& id, const QStringList& files);
    void release();
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QByteArray path_;
};

// Removes what the claims in `folder` that nobody holds name (only names of the mark),
// then those claims, and files of the mark in `folder` whose claim is gone. A claim still
// held, in this process or another, keeps its files.
void removeUnclaimedLeftovers(const QString& folder);

} // namespace orvane

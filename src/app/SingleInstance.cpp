#include "SingleInstance.h"

#include "InstancePlaces.h"

#include "document/History.h"
#include "model/FileFaults.h"
#include "model/FileLock.h"
#include "model/SystemError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {

const QByteArray kTaken = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("no\n");

// The lock file's record: this tag line, the line of the computer's boot, then what later
// starts need to know, one line ended by a newline (a record still being written has no
// end yet and is read again).
const QByteArray kRecordTag = QByteArrayLiteral("orvane-instance 1\n");
const QByteArray kBoot = QByteArrayLiteral("boot ");
const QByteArray kListening = QByteArrayLiteral("listening ");
const QByteArray kUnreachable = QByteArrayLiteral("unreachable ");
constexpr qsizetype kMaxRecord = 64 * 1024;

// How long one wait for the instance lasts before the caller hears that it goes on.
constexpr int kWaitSliceMs = 250;
// How long a start waits before it says that it is waiting.
constexpr qint64 kQuietWaitMs = 3000;
// How long the socket the instance wrote into the lock file may refuse every connection
// before a start takes it that the instance cannot be reached from here (its socket was
// removed, or lies in a folder this start cannot see). A listening instance, even a
// stopped one, is connected to at once, or waited for while its queue is full.
constexpr qint64 kNoAnswerMs = 5000;

// How many starts may wait at once for the instance to take their connection: a desktop
// that opens 200 project files starts the program once for each, all at the same moment,
// and a busy or stopped instance takes none of them until it runs again. (The system may
// hold fewer; a start that finds the queue full waits for room.)
constexpr int kHandOverQueue = 512;

// The running system's boot: a home shared by two computers has one lock file, but a
// socket is reached only on the computer it was made on.
QByteArray thisBoot() { return QSysInfo::bootUniqueId().replace('\n', ' '); }

struct Record {
    QString socket;      // where the instance listens
    QString unreachable; // why it takes nothing from other starts
};

Record readRecord(int fd) {
    QByteArray bytes(kMaxRecord, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), 0);
    if (n <= 0) return {};
    bytes.truncate(n);
    if (!bytes.startsWith(kRecordTag) || !bytes.endsWith('\n')) return {};
    QByteArray line = bytes.sliced(kRecordTag.size()).chopped(1);
    const qsizetype bootEnd = line.indexOf('\n');
    if (!line.startsWith(kBoot) || bootEnd < 0) return {};
    if (line.sliced(kBoot.size(), bootEnd - kBoot.size()) != thisBoot())
        return {{}, QStringLiteral("it runs on another computer that shares this home folder")};
    line = line.sliced(bootEnd + 1);
    if (line.startsWith(kListening)) return {QFile::decodeName(line.sliced(kListening.size())), {}};
    if (line.startsWith(kUnreachable)) return {{}, QString::fromUtf8(line.sliced(kUnreachable.size()))};
    return {};
}

enum class Reach { connected, full, nobody };

// The address of the local socket at `path`; false when the path does not fit one.
bool socketAddress(const QString& path, sockaddr_un& addr) {
    const QByteArray local = QFile::encodeName(path);
    addr = {};
    addr.sun_family = AF_UNIX;
    if (local.isEmpty() || static_cast<std::size_t>(local.size()) >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, local.constData(), static_cast<std::size_t>(local.size()));
    return true;
}

// One try to connect to the instance's socket at `path`: `fd` is the connected socket.
// While the instance's queue of connections not yet taken is full, the system waits up to
// `sliceMs` for room and then says so (EAGAIN): a full queue is an instance that is slow
// to take its starts, not one that cannot be reached.
Reach reach(const QString& path, int sliceMs, int& fd) {
    fd = -1;
    sockaddr_un addr{};
    if (!socketAddress(path, addr)) return Reach::nobody;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return Reach::nobody;
    const timeval slice{sliceMs / 1000, (sliceMs % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        const timeval none{};
        ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
        fd = s;
        return Reach::connected;
    }
    const int error = errno;
    ::close(s);
    return error == EAGAIN || error == EINTR ? Reach::full : Reach::nobody;
}

// Why what is at `path` may not be taken over by a new socket; empty when it is a socket
// that nobody listens on (left by a process that died), which may. A socket that takes a
// connection, or waits with a full queue, belongs to a program that runs; anything but a
// socket is not the program's.
QString whyNotTakenOver(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {}; // nothing there now
    if (!S_ISSOCK(st.st_mode)) return QStringLiteral("something other than a socket is there");
    sockaddr_un addr{};
    if (!socketAddress(path, addr)) return QStringLiteral("its path is too long for a socket");
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return QStringLiteral("no socket can be made to look (%1)").arg(systemErrorText(errno));
    const int error = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
    ::close(s);
    if (error == ECONNREFUSED || error == ENOENT) return {};
    return QStringLiteral("another program listens there");
}

// Opens (making it when missing) the lock file; -1 with errno set when it cannot be. Not
// inherited by a program this one starts: only an Orvane process ever holds it.
int openLock(const QString& lock) {
    if (const int fault = injectedFileFault("read", lock)) {
        errno = fault;
        return -1;
    }
    return ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

QString cannotOpenText(int error) {
    return QStringLiteral("the session file's lock cannot be opened (%1)").arg(systemErrorText(error));
}

} // namespace

SingleInstance::~SingleInstance() {
    server_.close();
    if (fd_ >= 0) ::close(fd_); // gives the lock up, as the end of the process would
}

QString SingleInstance::lockPath() { return instanceLockPath(History::sessionURL()); }

SingleInstance::HandOver SingleInstance::handOver(const HandedFiles& files, const QString& path,
                                                  const std::function<bool()>& stillWaiting) {
    int fd = -1;
    for (;;) {
        const Reach reached = reach(path, kWaitSliceMs, fd);
        if (reached == Reach::connected) break;
        if (reached == Reach::nobody) return HandOver::nobody;
        // Many starts at the instance's door (a stopped or busy instance): it takes them
        // in turn, and this one waits for it as for any slow answer.
        if (stillWaiting && !stillWaiting()) return HandOver::gaveUp;
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(fd, QLocalSocket::ConnectedState)) {
        ::close(fd);
        return HandOver::nobody;
    }
    // The instance may be busy (a long load, or stopped): the kernel keeps the message and
    // the answer comes when it reads. Nothing here gives up while the connection lives,
    // unless the one waiting does.
    socket.write(handOverMessage(files));
    while (socket.bytesToWrite() > 0) {
        if (socket.waitForBytesWritten(kWaitSliceMs)) continue;
        if (socket.state() != QLocalSocket::ConnectedState) return HandOver::lost;
        if (stillWaiting && !stillWaiting()) return HandOver::gaveUp;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        // The waiting note lets events run between slices, and so may read the answer
        // into the socket's buffer itself: what is there is taken before waiting for more.
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(kWaitSliceMs)) {
            answer += socket.read(16);
            continue;
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            answer += socket.readAll();
            if (!answer.contains('\n')) return HandOver::lost;
            break;
        }
        if (stillWaiting && !stillWaiting()) return HandOver::gaveUp;
    }
    return answer.startsWith(kTaken) ? HandOver::taken : HandOver::refused;
}

SingleInstance::Start SingleInstance::start(const HandedFiles& files, const std::function<bool(const QString&)>& waiting,
                                            const QString& lock) {
    lock_ = lock;
    QElapsedTimer waited;
    waited.start();
    const QString sentence = files.isEmpty()
                                 ? QStringLiteral("Orvane is already running; waiting for it to answer\u2026")
                                 : QStringLiteral("Orvane is already running; waiting for it to take the files\u2026");
    const auto stillWaiting = [&] { return waited.elapsed() < kQuietWaitMs || !waiting || waiting(sentence); };
    // First, whether a running window answers where it would listen: its lock file may
    // have been removed, replaced or made unreadable under it, so the lock alone cannot
    // tell. (Nothing is held meanwhile, so a window that takes its lock again while this
    // start hands over is not refused.)
    for (const QString& place : instanceSocketPlaces(lock_)) {
        switch (handOver(files, place, stillWaiting)) {
        case HandOver::taken: return Start::handedOver;
        case HandOver::refused: return Start::refused;
        case HandOver::gaveUp: return Start::gaveUp;
        case HandOver::nobody:
        case HandOver::lost: break; // nobody there, or a window that was ending
        }
    }
    fd_ = openLock(lock);
    if (fd_ < 0) {
        reason_ = cannotOpenText(errno);
        return Start::unlocked;
    }
    QString refusing; // the recorded socket that has refused every connection since…
    QElapsedTimer refusingSince;
    for (;;) {
        const int error = lockHeldFile();
        if (error == 0 || withoutLocks_) {
            writeRecord({}); // what a gone instance wrote there leads nowhere now
            if (!withoutLocks_) return Start::instance;
            reason_ = QStringLiteral("the session file's folder has no locks (%1)").arg(systemErrorText(error));
            return Start::withoutLocks;
        }
        if (error != EWOULDBLOCK) {
            reason_ = QStringLiteral("the session file's lock cannot be taken (%1)").arg(systemErrorText(error));
            ::close(fd_);
            fd_ = -1;
            return Start::unlocked;
        }
        // Held by a process that lives: it is the instance, or still starting to be one.
        const Record record = readRecord(fd_);
        if (!record.unreachable.isEmpty()) {
            reason_ = record.unreachable;
            return Start::unreachable;
        }
        if (!record.socket.isEmpty()) {
            switch (handOver(files, record.socket, stillWaiting)) {
            case HandOver::taken: return Start::handedOver;
            case HandOver::refused: return Start::refused;
            case HandOver::gaveUp: return Start::gaveUp;
            case HandOver::nobody:
                if (refusing != record.socket) {
                    refusing = record.socket;
                    refusingSince.start();
                } else if (refusingSince.elapsed() > kNoAnswerMs) {
                    reason_ = QStringLiteral("its socket %1 cannot be reached from here").arg(record.socket);
                    return Start::unreachable;
                }
                break; // the instance may be ending: look at the lock again
            case HandOver::lost: refusing.clear(); break; // gone: look at the lock again
            }
        }
        if (!stillWaiting()) return Start::gaveUp;
        QThread::msleep(100);
    }
}

bool SingleInstance::takeLockNow() {
    if (fd_ < 0) {
        fd_ = openLock(lock_);
        if (fd_ < 0) {
            reason_ = cannotOpenText(errno);
            return false;
        }
    }
    const int locked = lockHeldFile();
    if (locked == 0 || withoutLocks_) {
        writeRecord(record_); // where later starts reach this window, once it listens
        return true;
    }
    reason_ = locked == EWOULDBLOCK ? QStringLiteral("another window holds the session file's lock")
                                    : QStringLiteral("the session file's lock cannot be taken (%1)").arg(systemErrorText(locked));
    ::close(fd_);
    fd_ = -1;
    return false;
}

int SingleInstance::lockHeldFile() {
    const int locked = lockFileNow(fd_, QFile::encodeName(lock_));
    withoutLocks_ = noLocksHere(locked);
    return locked;
}

bool SingleInstance::keepLock() {
    if (fd_ >= 0) {
        struct stat held {}, named {};
        // Still the file this process holds locked under the lock's name: nothing to do.
        // On a disk without locks, the lock is tried again: the disk may have them now.
        if (::fstat(fd_, &held) == 0 && ::stat(QFile::encodeName(lock_).constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            if (!withoutLocks_) return true;
            const int locked = lockHeldFile();
            if (locked == 0 || withoutLocks_) return true;
            reason_ = locked == EWOULDBLOCK
                          ? QStringLiteral("another window holds the session file's lock")
                          : QStringLiteral("the session file's lock cannot be taken (%1)").arg(systemErrorText(locked));
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        // Removed or replaced: a lock on a file nobody finds guards nothing.
        ::close(fd_);
        fd_ = -1;
    }
    return takeLockNow();
}

void SingleInstance::writeRecord(const QByteArray& line) {
    record_ = line;
    if (fd_ < 0) return;
    // Written in place, not replaced: the lock belongs to this file, and a start that
    // holds it open must keep reading the file the instance holds.
    if (::ftruncate(fd_, 0) != 0 || line.isEmpty()) return;
    const QByteArray record = kRecordTag + kBoot + thisBoot() + '\n' + line + '\n';
    if (::pwrite(fd_, record.constData(), static_cast<size_t>(record.size()), 0) != record.size()) (void)::ftruncate(fd_, 0);
}

bool SingleInstance::listen(std::function<void(const HandedFiles&)> received, QStringList places) {
    received_ = std::move(received);
    if (places.isEmpty()) places = instanceSocketPlaces(lock_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setListenBacklogSize(kHandOverQueue);
    QStringList failures;
    for (const QString& path : places) {
        if (!prepareSocketFolder(path)) {
            failures << path + QStringLiteral(": its folder is not this user's alone");
            continue;
        }
        // A socket left by a process that died is taken over. One that answers belongs to
        // a program that runs (another window, which another runtime folder led here, or
        // no Orvane at all), and anything else is not ours: it stays, and the next place
        // is tried. (Looked at first: QLocalServer makes its socket apart and renames it
        // into place, over whatever is there.)
        if (const QString why = whyNotTakenOver(path); !why.isEmpty()) {
            failures << path + QStringLiteral(": ") + why;
            continue;
        }
        QLocalServer::removeServer(path);
        if (server_.listen(path)) break;
        failures << path + QStringLiteral(": ") + server_.errorString();
    }
    if (!server_.isListening()) {
        reason_ = failures.isEmpty() ? QStringLiteral("no folder takes its socket")
                                     : QStringLiteral("its socket cannot be made (%1)").arg(failures.join(QStringLiteral("; ")));
        writeRecord(kUnreachable + reason_.toUtf8().replace('\n', ' '));
        return false;
    }
    writeRecord(kListening + QFile::encodeName(server_.fullServerName()));
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // Every start waiting in the queue is taken now, not one a turn: after a long
        // stop (or with a file being opened each turn) the starts would otherwise wait
        // for every file opened before theirs is even read. Taking one more emits this
        // signal again, inside; that call leaves the taking to this one.
        if (taking_) return;
        taking_ = true;
        do takeConnections();
        while (server_.waitForNewConnection(0));
        taking_ = false;
    });
    return true;
}

void SingleInstance::takeConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto reader = std::make_shared<HandOverReader>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
            switch (reader->feed(socket->readAll())) {
            case HandOverReader::State::reading: return;
            case HandOverReader::State::failed:
                socket->write(kRefused);
                socket->disconnectFromServer();
                return;
            case HandOverReader::State::done:
                socket->write(kTaken);
                socket->flush();
                if (received_) received_(reader->files());
                return;
            }
        });
    }
}

} // namespace orvane

#include "SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <memory>

#include <unistd.h>

namespace orvane {

namespace {

const QByteArray kTag = QByteArrayLiteral("orvane-files 2\n");
const QByteArray kTaken = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("no\n");

// How long one wait for the instance lasts before the caller hears that it goes on.
constexpr int kWaitSliceMs = 250;
// How long a start waits before it says that it is waiting.
constexpr qint64 kQuietWaitMs = 2000;

void appendLength(QByteArray& out, quint32 n) {
    char b[4];
    qToBigEndian(n, b);
    out.append(b, 4);
}

} // namespace

QByteArray handOverMessage(const HandedFiles& files) {
    QByteArray out = kTag;
    appendLength(out, static_cast<quint32>(files.size()));
    for (const QByteArray& f : files) {
        appendLength(out, static_cast<quint32>(f.size()));
        out += f;
    }
    return out;
}

HandOverReader::State HandOverReader::feed(QByteArrayView bytes) {
    if (state_ != State::reading) return state_;
    total_ += bytes.size();
    if (total_ > kMaxMessage) return state_ = State::failed;
    pending_ += bytes;
    qsizetype at = 0;
    const auto take = [&](qsizetype n) -> const char* {
        if (pending_.size() - at < n) return nullptr;
        const char* p = pending_.constData() + at;
        at += n;
        return p;
    };
    if (!counted_) {
        if (pending_.size() < kTag.size() + 4) {
            if (!kTag.startsWith(pending_.left(kTag.size()))) state_ = State::failed;
            return state_;
        }
        if (!pending_.startsWith(kTag)) return state_ = State::failed;
        at = kTag.size();
        count_ = qFromBigEndian<quint32>(take(4));
        counted_ = true;
    }
    while (static_cast<quint32>(files_.size()) < count_) {
        const qsizetype mark = at;
        const char* length = take(4);
        if (!length) break;
        const quint32 n = qFromBigEndian<quint32>(length);
        if (n > kMaxPath) return state_ = State::failed;
        const char* path = take(static_cast<qsizetype>(n));
        if (!path) {
            at = mark;
            break;
        }
        files_.append(QByteArray(path, static_cast<qsizetype>(n)));
    }
    pending_.remove(0, at);
    if (static_cast<quint32>(files_.size()) == count_) state_ = pending_.isEmpty() ? State::done : State::failed;
    return state_;
}

QString SingleInstance::socketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/orvane-") + QString::number(::getuid()) + QStringLiteral(".sock");
}

SingleInstance::HandOver SingleInstance::handOver(const HandedFiles& files, const QString& path,
                                                  const std::function<void()>& stillWaiting) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return HandOver::nobody;
    // The instance may be busy (a long load, or stopped): the kernel keeps the message and
    // the answer comes when it reads. Nothing here gives up while the connection lives.
    socket.write(handOverMessage(files));
    while (socket.bytesToWrite() > 0) {
        if (socket.waitForBytesWritten(kWaitSliceMs)) continue;
        if (socket.state() != QLocalSocket::ConnectedState) return HandOver::lost;
        if (stillWaiting) stillWaiting();
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (socket.waitForReadyRead(kWaitSliceMs)) {
            answer += socket.read(16);
            continue;
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            answer += socket.readAll();
            if (!answer.contains('\n')) return HandOver::lost;
            break;
        }
        if (stillWaiting) stillWaiting();
    }
    return answer.startsWith(kTaken) ? HandOver::taken : HandOver::refused;
}

SingleInstance::Start SingleInstance::start(const HandedFiles& files, const std::function<void(const QString&)>& waiting,
                                            const QString& path) {
    path_ = path;
    // Two starts can both find nobody on the socket before either listens, and listening
    // replaces a socket file that is there. The lock decides which of them runs: it is
    // held for the life of the process and taken over only from a process that is gone.
    lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    const auto stillWaiting = [&] {
        if (told || waited.elapsed() < kQuietWaitMs || !waiting) return;
        told = true;
        waiting(files.isEmpty() ? QStringLiteral("Orvane is already running; waiting for it to answer\u2026")
                                : QStringLiteral("Orvane is already running; waiting for it to take the files\u2026"));
    };
    for (;;) {
        if (lock_->tryLock(0)) return Start::instance;
        if (lock_->error() != QLockFile::LockFailedError) return Start::alone;
        // Held by a process that lives: it is the instance, or still starting to be one.
        switch (handOver(files, path, stillWaiting)) {
        case HandOver::taken: return Start::handedOver;
        case HandOver::refused: return Start::refused;
        case HandOver::nobody:
        case HandOver::lost: break; // not listening yet, or gone: look at the lock again
        }
        stillWaiting();
        QThread::msleep(100);
    }
}

bool SingleInstance::listen(std::function<void(const HandedFiles&)> received) {
    received_ = std::move(received);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path_)) {
        // A socket left by a process that died: this process holds the lock, so take it over.
        QLocalServer::removeServer(path_);
        if (!server_.listen(path_)) return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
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
    });
    return true;
}

} // namespace orvane

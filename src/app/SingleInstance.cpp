#include "SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace orvane {

namespace {

constexpr qint64 kMaxMessage = 64 * 1024; // a list of paths, never more

} // namespace

QString SingleInstance::socketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QStringLiteral("/orvane-") + QString::number(::getuid()) + QStringLiteral(".sock");
}

bool SingleInstance::handOver(const QStringList& files, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(500)) return false;
    QByteArray message;
    for (const QString& f : files) message += f.toUtf8() + '\n';
    message += '\n'; // an empty line ends the list
    socket.write(message);
    if (!socket.waitForBytesWritten(2000)) return false;
    // The running instance answers once it has the list.
    if (!socket.waitForReadyRead(2000)) return false;
    return socket.readAll().startsWith("ok");
}

bool SingleInstance::listen(std::function<void(const QStringList&)> received, const QString& path) {
    received_ = std::move(received);
    // Two starts can both find nobody on the socket before either listens, and listening
    // replaces a socket file that is there. The lock decides which of them runs: it is
    // held for the life of the process and taken over only from a process that is gone.
    lock_ = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        heldElsewhere_ = lock_->error() == QLockFile::LockFailedError;
        return false;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        // A socket left by a process that died: nobody holds the lock, so take it over.
        QLocalServer::removeServer(path);
        if (!server_.listen(path)) return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                if (buffer.size() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                socket->setProperty("buffer", buffer);
                if (!buffer.endsWith("\n\n") && buffer != "\n") return;
                QStringList files;
                for (const QByteArray& line : buffer.split('\n'))
                    if (!line.isEmpty()) files << QString::fromUtf8(line);
                socket->write("ok\n");
                socket->flush();
                if (received_) received_(files);
            });
        }
    });
    return true;
}

} // namespace orvane

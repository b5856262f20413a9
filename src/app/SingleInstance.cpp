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
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) {
        // A socket left by a process that died: nobody answered on it, so take it over.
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

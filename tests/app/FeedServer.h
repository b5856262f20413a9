#pragma once
// A loopback HTTP server for the update check's tests: answers every request with one
// scripted response (or never answers), and records the requests it received.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class FeedServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    bool answer = true;         // false: read the request and keep silent
    QList<QByteArray> requests; // each request's head, as received
    // Whole answers written byte for byte, by the request's target ("/updates/orvane.json");
    // a target not here gets the scripted status and body.
    QHash<QByteArray, QByteArray> raw;

    FeedServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listening() const { return server_.isListening(); }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/updates/orvane.json").arg(server_.serverPort()));
    }

    void serve(int newStatus, QByteArray newBody) {
        status = newStatus;
        body = std::move(newBody);
        answer = true;
    }

private:
    void onRead(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) return;
        requests.append(pending.left(end));
        pending_.remove(socket);
        if (!answer) return;
        const QByteArray target = requests.back().split(' ').value(1);
        if (raw.contains(target)) {
            socket->write(raw.value(target));
            socket->disconnectFromHost();
            return;
        }
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") + "\r\n";
        response += "Content-Type: application/json\r\n";
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

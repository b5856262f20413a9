/*
 * Runs an HTTP GET over a plain or TLS socket and reports the outcome through one callback. get()
 * connects and sends the request, readable() and closed() pass what arrives to answer_, and
 * answered() either calls get() again for a redirection or ends the fetch. Success, errors and the
 * deadline all meet in finish(), where finished_ keeps the callback from running twice. The
 * deadline is set once in start(), so redirections share it.
 */
#include "FeedFetch.h"

#include "AppInfo.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace orvane {

namespace {

// The request: the path and query, the host, and a closed connection after the answer,
// so the body also ends where the connection does.
QByteArray requestFor(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // The authority keeps an explicit port, as in "example.com:8080", while a user name and
    // password in the address stay out of the header.
    const QByteArray host = url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: Orvane/" + AppInfo::version +
           "\r\nConnection: close\r\n\r\n";
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

} // namespace

bool FeedFetch::mayRedirect(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().isEmpty()) return false;
    if (to.scheme() == QLatin1String("https")) return true;
    return to.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http");
}

void FeedFetch::start(QObject* parent, const QUrl& url, std::size_t maxBody, std::chrono::milliseconds timeout,
                      Done done) {
    auto* fetch = new FeedFetch(parent, maxBody, std::move(done));
    fetch->deadline_.setSingleShot(true);
    connect(&fetch->deadline_, &QTimer::timeout, fetch, [fetch] { fetch->finish(false); });
    // Started before get(), which may reach finish() at once and stop the timer again.
    fetch->deadline_.start(timeout);
    fetch->get(url);
}

FeedFetch::FeedFetch(QObject* parent, std::size_t maxBody, Done done)
    : QObject(parent), maxBody_(maxBody), done_(std::move(done)), answer_(maxBody) {}

void FeedFetch::get(const QUrl& url) {
    url_ = url;
    // A fresh reader for each hop, so the head and body of a redirection do not mix with the next
    // answer.
    answer_ = HttpAnswer(maxBody_);
    if (socket_) {
        // Disconnected first, because abort() can emit disconnected, which would run closed()
        // against the new answer. The socket is deleted later since get() may be running inside
        // one of its own signals.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    const bool secure = url.scheme() == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!secure && url.scheme() != QLatin1String("http")) ||
        (secure && !QSslSocket::supportsSsl()))
        return finish(false);
    QTcpSocket* socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
    socket_ = socket;
    // Never more than a bound's worth of unread bytes in memory.
    socket->setReadBufferSize(static_cast<qint64>(maxBody_) + HttpAnswer::kMaxHead);
    const QByteArray request = requestFor(url);
    const auto send = [socket, request] { socket->write(request); };
    connect(socket, &QTcpSocket::readyRead, this, &FeedFetch::readable);
    connect(socket, &QTcpSocket::disconnected, this, &FeedFetch::closed);
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The server closing the connection is an expected end after "Connection: close", so
        // closed() decides whether the answer was whole.
        if (e == QAbstractSocket::RemoteHostClosedError) return closed();
        finish(false);
    });
    if (secure) {
        auto* tls = static_cast<QSslSocket*>(socket);
        // Waits for the TLS handshake, not just the TCP connection, before writing the request.
        connect(tls, &QSslSocket::encrypted, this, send);
        tls->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    } else {
        connect(socket, &QTcpSocket::connected, this, send);
        socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
}

void FeedFetch::readable() {
    if (finished_ || !socket_) return;
    const QByteArray bytes = socket_->read(socket_->bytesAvailable());
    if (answer_.feed(bytes) != HttpAnswer::State::reading) answered();
}

void FeedFetch::closed() {
    if (finished_ || !socket_) return;
    if (socket_->bytesAvailable() > 0) readable();
    if (finished_ || answer_.state() != HttpAnswer::State::reading) return;
    // Completes a body that has neither a length nor chunks; an answer cut short in any other way
    // becomes a failure.
    answer_.closed();
    answered();
}

void FeedFetch::answered() {
    if (answer_.state() != HttpAnswer::State::done) return finish(false);
    if (isRedirect(answer_.status()) && !answer_.location().isEmpty()) {
        const QUrl next = url_.resolved(QUrl::fromEncoded(answer_.location(), QUrl::StrictMode));
        // The count rises only for a permitted target; five redirections are followed and the
        // sixth, 6 > 5, fails.
        if (!mayRedirect(url_, next) || ++redirects_ > kMaxRedirects) return finish(false);
        return get(next);
    }
    finish(true);
}

void FeedFetch::finish(bool complete) {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    const bool whole = complete && answer_.state() == HttpAnswer::State::done;
    if (done_) done_(whole ? answer_.status() : 0, whole, answer_.body());
    // Deferred because finish() may be running inside a signal of the timer or socket this object
    // owns.
    deleteLater();
}

} // namespace orvane

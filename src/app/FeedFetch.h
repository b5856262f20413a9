#pragma once
// One GET of the update feed on its own connection (TLS for https), read by HttpAnswer's
// strict rules rather than taken from a library that reads "HTTP/1.1 0200" as 200. At most
// a few redirections are followed, never from https to plain http; one deadline covers
// the whole fetch, and nothing is kept or cached.

#include "HttpAnswer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace orvane {

class FeedFetch : public QObject {
public:
    // The status of the final answer (0 without one), whether it arrived whole within the
    // bounds, and its body.
    using Done = std::function<void(int status, bool complete, const QByteArray& body)>;

    static constexpr int kMaxRedirects = 5;

    // Whether a redirection from `from` to `to` is followed: to https, or from plain http
    // to plain http; never from https to plain http, never to another kind of address.
    static bool mayRedirect(const QUrl& from, const QUrl& to);

    // Starts the GET of `url`; `done` runs once, on the event loop, and the fetch then
    // deletes itself.
    static void start(QObject* parent, const QUrl& url, std::size_t maxBody, std::chrono::milliseconds timeout,
                      Done done);

private:
    FeedFetch(QObject* parent, std::size_t maxBody, Done done);
    void get(const QUrl& url);
    void readable();
    void closed();
    void answered();
    void finish(bool complete);

    std::size_t maxBody_;
    Done done_;
    QUrl url_;
    int redirects_ = 0;
    QPointer<QTcpSocket> socket_;
    HttpAnswer answer_;
    QTimer deadline_;
    bool finished_ = false;
};

} // namespace orvane

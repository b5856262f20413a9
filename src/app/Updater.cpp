#include "Updater.h"

#include "AppInfo.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace orvane {

namespace {

// The system's proxy settings for every request of the check: the proxy variables
// (http_proxy, https_proxy, no_proxy) and, where the desktop has one, its configuration
// or PAC script.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        QList<QNetworkProxy> proxies = systemProxyForQuery(query);
        if (proxies.isEmpty()) proxies.append(QNetworkProxy(QNetworkProxy::NoProxy));
        return proxies;
    }
};

// What arrived of one answer: at most one byte more than the bound, read as it comes.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;

    void take(QNetworkReply& reply) {
        if (tooLarge || !reply.isOpen()) return; // an aborted reply is closed
        const qint64 room = static_cast<qint64>(kUpdateFeedMaxBytes) - body.size();
        // One byte past the bound tells "exactly at the bound" from "beyond it".
        body += reply.read(room + 1);
        if (body.size() > static_cast<qsizetype>(kUpdateFeedMaxBytes)) {
            tooLarge = true;
            reply.abort();
        }
    }
};

} // namespace

Updater::Updater(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    // No cache at all: every check asks the server, and nothing of the feed is kept.
    network_->setCache(nullptr);
    network_->setProxyFactory(new SystemProxies);
    network_->setStrictTransportSecurityEnabled(true);
}

Updater::~Updater() = default;

void Updater::setAlerts(UpdateAlerts* alerts) { alerts_ = alerts != nullptr ? alerts : &messageBoxes_; }

void Updater::check() {
    fetch([](const UpdateResult&) {});
}

void Updater::checkNow() {
    fetch([this](const UpdateResult& result) { presentOutcome(result); });
}

void Updater::presentOutcome(const UpdateResult& result) {
    const UpdateAlert alert = updateAlertFor(result);
    const int chosen = alerts_->present(alert);
    if (alert.offersPage && chosen == 0) alerts_->openPage(result.url);
}

void Updater::fetch(Completion done) {
    // A plain GET: no extra headers, nothing saved to a cache. Redirections are followed a
    // few times, to https, or within plain http; never from https to plain http, never to
    // another kind of address.
    QNetworkRequest request(AppInfo::updateURL());
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = network_->get(request);
    // Never more than the bound's worth of unread bytes held for the reply.
    reply->setReadBufferSize(static_cast<qint64>(kUpdateFeedMaxBytes) + 1);

    auto transfer = std::make_shared<Transfer>();

    // One deadline for the whole answer, so a server that trickles bytes cannot hold the
    // check open either.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(timeout_);

    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] { transfer->take(*reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer, done = std::move(done)] {
        transfer->take(*reply);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool complete = reply->error() == QNetworkReply::NoError && !transfer->tooLarge;
        const UpdateResult result = updateResultFromAnswer(status, complete, transfer->body);
        reply->deleteLater();
        // Out of the network's signal before anything (an alert's own event loop) runs.
        QTimer::singleShot(0, this, [this, result, done] { deliver(result, done); });
    });
}

void Updater::deliver(const UpdateResult& result, const Completion& done) {
    if (result.kind == UpdateResult::Kind::newer && result.url != updateAvailable_) {
        updateAvailable_ = result.url;
        emit updateAvailableChanged(updateAvailable_);
    }
    if (done) done(result);
}

} // namespace orvane

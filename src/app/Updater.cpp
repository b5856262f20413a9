#include "Updater.h"

#include "AppInfo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace orvane {

Updater::Updater(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    // No cache at all: every check asks the server, and nothing of the feed is kept.
    network_->setCache(nullptr);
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
    // A plain GET: no extra headers, nothing saved to a cache.
    QNetworkRequest request(AppInfo::updateURL());
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_->get(request);

    struct Transfer {
        QByteArray body;
        bool tooLarge = false;
    };
    auto transfer = std::make_shared<Transfer>();

    // One deadline for the whole answer, so a server that trickles bytes cannot hold the
    // check open either.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(timeout_);

    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        if (transfer->tooLarge) return;
        const qint64 room = static_cast<qint64>(kUpdateFeedMaxBytes) - transfer->body.size();
        // Read one byte past the bound to tell "exactly at the bound" from "beyond it".
        transfer->body += reply->read(room + 1);
        if (transfer->body.size() > static_cast<qsizetype>(kUpdateFeedMaxBytes)) {
            transfer->tooLarge = true;
            reply->abort();
        }
    });

    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer, done = std::move(done)] {
        if (!transfer->tooLarge && reply->bytesAvailable() > 0) {
            const qint64 room = static_cast<qint64>(kUpdateFeedMaxBytes) - transfer->body.size();
            transfer->body += reply->read(room + 1);
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool complete = reply->error() == QNetworkReply::NoError && !transfer->tooLarge &&
                              transfer->body.size() <= static_cast<qsizetype>(kUpdateFeedMaxBytes);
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

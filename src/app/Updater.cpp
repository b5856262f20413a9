#include "Updater.h"

#include "AppInfo.h"

#include "FeedFetch.h"

#include <QTimer>

namespace orvane {

Updater::Updater(QObject* parent) : QObject(parent) {}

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
    // A plain GET on a connection of its own: nothing is cached, every check asks the
    // server, and one deadline covers the whole answer, so a server that trickles bytes
    // cannot hold the check open either.
    FeedFetch::start(this, AppInfo::updateURL(), kUpdateFeedMaxBytes, timeout_,
                     [this, done = std::move(done)](int status, bool complete, const QByteArray& body) {
                         const UpdateResult result = updateResultFromAnswer(status, complete, body);
                         // Out of the socket's signal before anything (an alert's own event loop) runs.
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

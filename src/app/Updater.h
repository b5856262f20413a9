#pragma once
// The update check: one GET of the feed through Qt's network access (the system's proxy
// settings, HTTP/2, HSTS), read into a result by the rules of UpdateFeed.h. A newer
// version found by any check is remembered in updateAvailable (the toolbar's badge reads
// it) and never forgotten while the program runs; only "Check for Updates…" (checkNow)
// tells the user the outcome.

#include "UpdateAlerts.h"
#include "UpdateFeed.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace orvane {

class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)

public:
    // The longest a check may take, from the request to the last byte.
    static constexpr std::chrono::milliseconds kTimeout{10'000};
    // The most redirections followed in one check.
    static constexpr int kMaxRedirects = 5;

    explicit Updater(QObject* parent = nullptr);
    ~Updater() override;

    // The page of a newer version once a check has found one; empty until then.
    QUrl updateAvailable() const { return updateAvailable_; }

    // The silent check (start-up): remembers a newer version, shows nothing.
    void check();
    // "Check for Updates…": the same check, its outcome shown in an alert.
    void checkNow();

    using Completion = std::function<void(const UpdateResult&)>;
    // Starts one check and returns at once; `done` runs on the event loop with the result,
    // after updateAvailable has taken a newer version's page.
    void fetch(Completion done);

    static bool isVersion(QStringView a, QStringView newerThan) { return isVersionNewer(a, newerThan); }

    // Where checkNow's alerts go; not owned, must outlive the updater's checks. The
    // default shows message boxes.
    void setAlerts(UpdateAlerts* alerts);
    // A shorter limit for tests of a server that never answers.
    void setTimeoutForTesting(std::chrono::milliseconds timeout) { timeout_ = timeout; }

signals:
    // Emitted only when updateAvailable takes a different page.
    void updateAvailableChanged(const QUrl& page);

private:
    void deliver(const UpdateResult& result, const Completion& done);
    void presentOutcome(const UpdateResult& result);

    QNetworkAccessManager* network_;
    QUrl updateAvailable_;
    std::chrono::milliseconds timeout_ = kTimeout;
    MessageBoxUpdateAlerts messageBoxes_;
    UpdateAlerts* alerts_ = &messageBoxes_;
};

} // namespace orvane

/*
 * Builds the site's addresses from one host and picks the feed the update check reads. updateURL()
 * tries the test override, then the environment, then the built-in address, afresh at each call.
 */
#include "AppInfo.h"

namespace orvane::AppInfo {

namespace {

// An empty URL means no override, which is also how one is removed.
QUrl& testOverride() {
    static QUrl url;
    return url;
}

QUrl siteURL(const QString& path) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(host));
    url.setPath(path);
    return url;
}

// An override may use plain http (a loopback test server), never another scheme.
bool usableFeedAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

QUrl pageURL() { return siteURL(QStringLiteral("/apps/orvane/")); }

QUrl defaultUpdateURL() { return siteURL(QStringLiteral("/updates/orvane.json")); }

QUrl updateURL() {
    if (!testOverride().isEmpty()) return testOverride();
    const QByteArray fromEnvironment = qgetenv(updateURLVariable);
    if (!fromEnvironment.isEmpty()) {
        // Strict parsing makes a malformed address invalid instead of repairing it, so it falls
        // through to the built-in feed.
        const QUrl url(QString::fromUtf8(fromEnvironment), QUrl::StrictMode);
        if (usableFeedAddress(url)) return url;
    }
    return defaultUpdateURL();
}

void setUpdateURLForTesting(const QUrl& url) { testOverride() = url; }

} // namespace orvane::AppInfo

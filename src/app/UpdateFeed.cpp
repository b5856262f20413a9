#include "UpdateFeed.h"

#include "AppInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

namespace {

// A piece of a version: an optional sign and decimal digits, nothing else; anything
// else (letters, spaces, a number too large to hold) counts as 0.
std::int64_t versionPiece(QStringView piece) {
    std::string digits;
    digits.reserve(static_cast<std::size_t>(piece.size()));
    for (const QChar c : piece) {
        if (c.unicode() > 0x7f) return 0;
        digits.push_back(static_cast<char>(c.unicode()));
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return 0;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return 0;
    return value;
}

std::vector<std::int64_t> versionNumbers(QStringView text) {
    std::vector<std::int64_t> numbers;
    for (const QStringView piece : text.split(u'.', Qt::SkipEmptyParts)) numbers.push_back(versionPiece(piece));
    return numbers;
}

} // namespace

bool isVersionNewer(QStringView a, QStringView b) {
    const auto x = versionNumbers(a);
    const auto y = versionNumbers(b);
    const std::size_t count = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t p = i < x.size() ? x[i] : 0;
        const std::int64_t q = i < y.size() ? y[i] : 0;
        if (p != q) return p > q;
    }
    return false;
}

QUrl updatePageFrom(const QString& feedURL) {
    const QUrl url(feedURL, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()) return url;
    return AppInfo::pageURL();
}

UpdateResult updateResultFromFeed(QByteArrayView body) {
    if (body.isEmpty() || static_cast<std::size_t>(body.size()) > kUpdateFeedMaxBytes) return UpdateResult::unreachable();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return UpdateResult::unreachable();
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isString()) return UpdateResult::unreachable();
    if (!object.contains(QLatin1String("version"))) return UpdateResult::unreachable();
    const QString version = object.value(QLatin1String("version")).toString();
    if (!isVersionNewer(version, QString::fromLatin1(AppInfo::version))) return UpdateResult::current();
    return UpdateResult::newer(version, updatePageFrom(object.value(QLatin1String("url")).toString()));
}

UpdateResult updateResultFromAnswer(int httpStatus, bool complete, QByteArrayView body) {
    if (httpStatus != 200 || !complete) return UpdateResult::unreachable();
    return updateResultFromFeed(body);
}

QString shownVersion(const QString& version) {
    QString shown;
    int count = 0;
    for (const char32_t c : version.toUcs4()) {
        if (!QChar::isPrint(c)) continue;
        if (count == kUpdateVersionShownMax) break;
        shown += QString::fromUcs4(&c, 1);
        ++count;
    }
    return shown;
}

UpdateAlert updateAlertFor(const UpdateResult& result) {
    const QString host = QString::fromLatin1(AppInfo::host);
    const QString version = QString::fromLatin1(AppInfo::version);
    UpdateAlert alert;
    switch (result.kind) {
    case UpdateResult::Kind::newer:
        alert.message = QStringLiteral("Orvane ") + shownVersion(result.version) + QStringLiteral(" is available");
        alert.informative = QStringLiteral("You have ") + version + QStringLiteral(". The new version is on ") + host + u'.';
        alert.buttons = {QStringLiteral("Open the Page"), QStringLiteral("Later")};
        alert.offersPage = true;
        break;
    case UpdateResult::Kind::current:
        alert.message = QStringLiteral("Orvane is up to date");
        alert.informative = QStringLiteral("You have the latest version, ") + version + u'.';
        alert.buttons = {QStringLiteral("OK")};
        break;
    case UpdateResult::Kind::unreachable:
        alert.message = QStringLiteral("Couldn’t check for updates");
        alert.informative = host + QStringLiteral(" didn’t answer. Check your internet connection and try again.");
        alert.buttons = {QStringLiteral("OK")};
        break;
    }
    return alert;
}

} // namespace orvane

/*
 * Turns the answer of an update check into a result, and a result into the texts of its alert. The
 * HTTP status and completeness are tested first, then the size and the JSON, and last the feed's
 * version is compared with the running one. A failure at any of the tests before that comparison
 * ends in the same unreachable result. No state is kept between calls.
 */
#include "UpdateFeed.h"

#include "AppInfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane {

namespace {

// A piece of a version: an optional sign and decimal digits of any length, nothing
// else; anything else (letters, spaces, an empty piece after a sign) counts as 0. Kept
// as its digits without leading zeros, so a piece of any length compares exactly.
struct VersionPiece {
    bool negative = false;
    // A view into the version text being compared, which must outlive the piece.
    QStringView digits; // no leading zeros; empty for 0

    // Takes off one sign only: "+-5" leaves "-5", which is not all digits and so counts as 0.
    static VersionPiece read(QStringView piece) {
        const bool minus = piece.startsWith(u'-');
        if (minus || piece.startsWith(u'+')) piece = piece.sliced(1);
        VersionPiece p{false, digitsOf(piece)};
        p.negative = minus && !p.digits.isEmpty(); // -0 is 0
        return p;
    }

    // Compares the values: negative, zero or positive as a is below, equal to or above b.
    static int compare(const VersionPiece& a, const VersionPiece& b) {
        if (a.negative != b.negative) return a.negative ? -1 : 1;
        // With leading zeros gone, the longer run of digits is the larger number, so 10 beats 9 by
        // length alone; at equal length, text order is numeric order. Nothing is converted to an
        // integer, so nothing can overflow.
        const int magnitude = a.digits.size() != b.digits.size() ? (a.digits.size() < b.digits.size() ? -1 : 1)
                                                                 : a.digits.compare(b.digits);
        const int sign = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
        // Between two negatives the larger magnitude is the lower value: for -3 and -2 the sign 1
        // becomes -1.
        return a.negative ? -sign : sign;
    }

private:
    // The significant digits of a piece that is all digits; empty otherwise.
    static QStringView digitsOf(QStringView piece) {
        for (const QChar c : piece)
            if (c < u'0' || c > u'9') return {};
        qsizetype first = 0;
        while (first < piece.size() && piece[first] == u'0') ++first;
        return piece.sliced(first);
    }
};

std::vector<VersionPiece> versionPieces(QStringView text) {
    std::vector<VersionPiece> pieces;
    for (const QStringView piece : text.split(u'.', Qt::SkipEmptyParts)) pieces.push_back(VersionPiece::read(piece));
    return pieces;
}

} // namespace

bool isVersionNewer(QStringView a, QStringView b) {
    const auto x = versionPieces(a);
    const auto y = versionPieces(b);
    const std::size_t count = std::max(x.size(), y.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A missing position is 0, so "1.0" and "1.0.0" are equal, while "1.0" is newer than
        // "1.0.-1".
        const VersionPiece p = i < x.size() ? x[i] : VersionPiece{};
        const VersionPiece q = i < y.size() ? y[i] : VersionPiece{};
        if (const int c = VersionPiece::compare(p, q); c != 0) return c > 0;
    }
    return false;
}

QUrl updatePageFrom(const QString& feedURL) {
    // An empty string is not a valid QUrl, so a feed without a "url" falls through to the product
    // page.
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
    // Members that are not used are checked too: {"version":"2.0","build":7} is unreachable
    // because of the 7.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isString()) return UpdateResult::unreachable();
    if (!object.contains(QLatin1String("version"))) return UpdateResult::unreachable();
    const QString version = object.value(QLatin1String("version")).toString();
    // An equal or older version counts as current, and so does text that is not a number, since
    // its pieces read as 0.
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
    // Walks code points, not UTF-16 units, so a character stored as a surrogate pair counts once
    // and is never cut in half. Characters that do not print are skipped before the limit is
    // tested and use up none of it.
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
    // The button order is part of the contract: Updater opens the page when offersPage is set and
    // the chosen index is 0.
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

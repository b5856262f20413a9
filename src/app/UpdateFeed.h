#pragma once
// The rules of the update check that need no network: the version comparison, reading
// the feed's answer into a result, and the texts of the alerts that report it.
//
// The feed comes from outside and is treated as untrusted: its size is bounded, only an
// HTTP 200 answer counts, its page address must be an https address with a host (so the
// program never opens a local file, a script or an unencrypted page for it), and its
// version text is shown as plain text, cut short.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <cstddef>

namespace orvane {

// The largest feed body read; a longer answer is not an answer.
inline constexpr std::size_t kUpdateFeedMaxBytes = 64 * 1024;
// The longest version text shown in an alert, in characters.
inline constexpr int kUpdateVersionShownMax = 32;

struct UpdateResult {
    enum class Kind { newer, current, unreachable };
    Kind kind = Kind::unreachable;
    QString version; // newer only: the feed's version text, as given
    QUrl url;        // newer only: the page to open

    static UpdateResult newer(QString version, QUrl url) { return {Kind::newer, std::move(version), std::move(url)}; }
    static UpdateResult current() { return {Kind::current, {}, {}}; }
    static UpdateResult unreachable() { return {Kind::unreachable, {}, {}}; }
};

// Whether version `a` is newer than `b`: both split at ".", empty pieces dropped, each
// piece read as a decimal integer of any length (0 when it is not one), compared
// position by position with missing positions as 0. "1.0.10" is newer than "1.0.9";
// "v2.0" reads as 0.0; a piece of 60,000 nines is larger than any shorter one.
bool isVersionNewer(QStringView a, QStringView b);

// The result of a feed body alone: a JSON object whose values are all strings, with a
// "version"; newer when that version is newer than the running one.
UpdateResult updateResultFromFeed(QByteArrayView body);

// The result of a whole answer: only a complete HTTP 200 answer within the size bound is
// read; anything else is unreachable.
UpdateResult updateResultFromAnswer(int httpStatus, bool complete, QByteArrayView body);

// The page a feed's "url" names when it is an https address with a host; otherwise the
// product page.
QUrl updatePageFrom(const QString& feedURL);

// A version text as the alert shows it: characters that do not print removed, at most
// kUpdateVersionShownMax characters.
QString shownVersion(const QString& version);

// One alert of "Check for Updates…": the first button is the default one.
struct UpdateAlert {
    QString message;
    QString informative;
    QStringList buttons;
    bool offersPage = false; // the first button opens the result's page
};

UpdateAlert updateAlertFor(const UpdateResult& result);

} // namespace orvane

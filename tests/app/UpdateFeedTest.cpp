// The update check's rules without a network: versions, the feed body, the answer as a
// whole, and the alert texts.
#include "app/AppInfo.h"
#include "app/UpdateFeed.h"
#include "app/Updater.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// One row of the table below: isVersion(a, b) must return newer. The flag means strictly above, so
// false covers both an equal and an older a.
struct VersionCase {
    const char* a;
    const char* b;
    bool newer;
};

// A missing piece counts as zero, so "1.0" and "1.0.0" are equal whichever side they stand on, as
// the fourth and the last rows check. Pieces carry a sign: "-2" is above "-10". "1.0.10" beats
// "1.0.9" because 10 is above 9, where a text comparison would put "1" before "9".
const VersionCase kVersionCases[] = {
    {"1.0.1", "1.0.0", true},
    {"1.1", "1.0.0", true},
    {"2", "1.0.0", true},
    {"1.0", "1.0.0", false},
    {"1.0.0", "1.0.0", false},
    {"0.9.9", "1.0.0", false},
    {"1.0.10", "1.0.9", true}, // numbers, not text
    {"1.0.9", "1.0.10", false},
    {"1.0.0-beta", "1.0.0", false}, // "0-beta" reads as 0
    {"v2.0", "1.0.0", false},       // "v2" reads as 0
    {"1..1", "1.0.0", true},        // empty pieces dropped: 1.1
    {"", "1.0.0", false},
    {"1.0.0.0.1", "1.0.0", true},
    {"+2", "1.0.0", true},
    {"-1", "0", false},
    {"99999999999999999999999", "1.0.0", true}, // numbers of any length
    {"1.99999999999999999999", "1.99999999999999999998", true},
    {"1.99999999999999999998", "1.99999999999999999999", false},
    {"0000000000000000000000002", "1.0.0", true}, // leading zeros do not count
    {"1.000000000000000000000000", "1", false},
    {"-0", "0", false},
    {"-2", "-10", true},
    {"-10", "-2", false},
    {"-99999999999999999999999", "0", false},
    {"+-5", "0", false}, // not a number: 0
    {"1.0.0", "1.0", false},
};

} // namespace

TEST(UpdateVersion, ComparesPieceByPieceAsNumbers) {
    for (const VersionCase& c : kVersionCases)
        EXPECT_EQ(Updater::isVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer) << c.a << " vs " << c.b;
}

// The length is far beyond what any integer type holds, so the digits have to be compared without
// converting them. Both directions and the equal case are checked, and 60,001 nines must beat
// 60,000: with no leading zeros, the longer number is the greater.
TEST(UpdateVersion, AVersionOfSixtyThousandNinesIsNewer) {
    const QString nines(60'001, u'9');
    EXPECT_TRUE(Updater::isVersion(nines, QStringLiteral("1.0.0")));
    EXPECT_FALSE(Updater::isVersion(QStringLiteral("1.0.0"), nines));
    EXPECT_FALSE(Updater::isVersion(nines, nines));
    EXPECT_TRUE(Updater::isVersion(nines, QString(60'000, u'9')));
    // The body is 60,015 bytes: 12 before the digits, 60,001 digits and 2 after. The assertion
    // ties the case to the bound, so that it stays a feed the check could really accept.
    const QByteArray feed = R"({"version":")" + nines.toLatin1() + R"("})";
    ASSERT_LE(static_cast<std::size_t>(feed.size()), kUpdateFeedMaxBytes);
    const UpdateResult r = updateResultFromFeed(feed);
    EXPECT_EQ(r.kind, UpdateResult::Kind::newer);
    // Only the shown text is shortened, to 32 characters.
    EXPECT_EQ(updateAlertFor(r).message, QStringLiteral("Orvane ") + QString(32, u'9') + QStringLiteral(" is available"));
}

namespace {

// One feed body and what it must give. The name only labels a failure.
struct FeedCase {
    const char* name;
    const char* body;
    UpdateResult::Kind kind;
    const char* url; // newer only; empty: the product page
};

// An address that is not https with a host does not spoil a newer version; it only loses its place
// to the product page. A value that is not a string does spoil the feed, even under a key nobody
// asked for: "size":3 makes a good "2.0" unreachable, while an extra string is ignored. The script
// row needs its own raw string delimiter, since its text holds a parenthesis followed by a quote,
// which would end a plain one.
const FeedCase kFeedCases[] = {
    {"newer with url", R"({"version":"1.2.0","url":"https://orvane.app/v120"})", UpdateResult::Kind::newer, "https://orvane.app/v120"},
    {"newer without url", R"({"version":"1.2.0"})", UpdateResult::Kind::newer, ""},
    {"http url", R"({"version":"2.0","url":"http://orvane.app/v2"})", UpdateResult::Kind::newer, ""},
    {"file url", R"({"version":"2.0","url":"file:///etc/passwd"})", UpdateResult::Kind::newer, ""},
    {"script url", R"json({"version":"2.0","url":"javascript:alert(1)"})json", UpdateResult::Kind::newer, ""},
    {"https without host", R"({"version":"2.0","url":"https:///x"})", UpdateResult::Kind::newer, ""},
    {"not a url", R"({"version":"2.0","url":"::::"})", UpdateResult::Kind::newer, ""},
    {"same", R"({"version":"1.0.0","url":"https://orvane.app/x"})", UpdateResult::Kind::current, ""},
    {"older", R"({"version":"0.9"})", UpdateResult::Kind::current, ""},
    {"extra string keys", R"({"version":"1.0.0","notes":"hello"})", UpdateResult::Kind::current, ""},
    {"number version", R"({"version":2})", UpdateResult::Kind::unreachable, ""},
    {"number elsewhere", R"({"version":"2.0","size":3})", UpdateResult::Kind::unreachable, ""},
    {"no version", R"({"url":"https://orvane.app/"})", UpdateResult::Kind::unreachable, ""},
    {"array", R"(["2.0"])", UpdateResult::Kind::unreachable, ""},
    {"not json", "<html>Bad gateway</html>", UpdateResult::Kind::unreachable, ""},
    {"non-finite", R"({"version":NaN})", UpdateResult::Kind::unreachable, ""},
    {"huge number", R"({"version":"2.0","x":1e999})", UpdateResult::Kind::unreachable, ""},
    {"empty", "", UpdateResult::Kind::unreachable, ""},
};

} // namespace

TEST(UpdateFeed, BodyRules) {
    for (const FeedCase& c : kFeedCases) {
        const UpdateResult r = updateResultFromFeed(QByteArray(c.body));
        EXPECT_EQ(r.kind, c.kind) << c.name;
        // The address is compared for newer results only; the "same" row carries one in its body
        // that plays no part.
        if (c.kind == UpdateResult::Kind::newer) {
            const QUrl expected = *c.url ? QUrl(QString::fromUtf8(c.url)) : AppInfo::pageURL();
            EXPECT_EQ(r.url, expected) << c.name;
        }
    }
}

// The arguments are the HTTP status, whether the answer arrived whole, and the body. The body is
// the same good one in the first five calls, so only the status or the flag can turn the result.
TEST(UpdateFeed, OnlyACompleteOkAnswerWithinTheBoundCounts) {
    const QByteArray newer = R"({"version":"2.0"})";
    EXPECT_EQ(updateResultFromAnswer(200, true, newer).kind, UpdateResult::Kind::newer);
    EXPECT_EQ(updateResultFromAnswer(500, true, newer).kind, UpdateResult::Kind::unreachable);
    EXPECT_EQ(updateResultFromAnswer(404, true, newer).kind, UpdateResult::Kind::unreachable);
    EXPECT_EQ(updateResultFromAnswer(0, true, newer).kind, UpdateResult::Kind::unreachable);
    EXPECT_EQ(updateResultFromAnswer(200, false, newer).kind, UpdateResult::Kind::unreachable);

    // Filled to exactly the bound, which is still accepted: the text around the filler takes 24 +
    // 2 bytes, so the filler is the bound less 26.
    QByteArray padded = R"({"version":"2.0","pad":")";
    const QByteArray tail = R"("})";
    padded += QByteArray(static_cast<qsizetype>(kUpdateFeedMaxBytes) - padded.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(padded.size(), static_cast<qsizetype>(kUpdateFeedMaxBytes));
    EXPECT_EQ(updateResultFromAnswer(200, true, padded).kind, UpdateResult::Kind::newer);
    // The extra byte goes in before the closing quote and brace, so the JSON stays valid and only
    // its length, now one over, can be the reason for the refusal.
    padded.insert(padded.size() - 2, 'x');
    EXPECT_EQ(updateResultFromAnswer(200, true, padded).kind, UpdateResult::Kind::unreachable);
}

TEST(UpdateFeed, ShownVersionIsCutAndHasNoControlCharacters) {
    EXPECT_EQ(shownVersion(QStringLiteral("1.2.0")), QStringLiteral("1.2.0"));
    EXPECT_EQ(shownVersion(QString(40, u'9')), QString(32, u'9'));
    // U+202E goes as well as the newline and tab: it would reverse the direction of the alert text
    // that follows it.
    EXPECT_EQ(shownVersion(QStringLiteral("2.0\n\tnow\u202e")), QStringLiteral("2.0now"));
    // A character outside the basic plane counts once and is never split.
    const QString wide = QString(31, u'1') + QString::fromUcs4(U"\U0001F600\U0001F600");
    // The input is 33 characters and the last is dropped. A cut at 32 UTF-16 units would leave
    // half of the first pair behind the 31 digits.
    EXPECT_EQ(shownVersion(wide), QString(31, u'1') + QString::fromUcs4(U"\U0001F600"));
}

// The texts name the running version, 1.0.0, so they change together with AppInfo::version.
TEST(UpdateAlertTexts, TheThreeOutcomes) {
    const UpdateAlert newer = updateAlertFor(UpdateResult::newer(QStringLiteral("1.2.0"), AppInfo::pageURL()));
    EXPECT_EQ(newer.message, QStringLiteral("Orvane 1.2.0 is available"));
    EXPECT_EQ(newer.informative, QStringLiteral("You have 1.0.0. The new version is on orvane.app."));
    // The order matters: an alert is answered by button index, and UpdaterTest.cpp answers 0 to
    // open the page and 1 for later.
    EXPECT_EQ(newer.buttons, QStringList({QStringLiteral("Open the Page"), QStringLiteral("Later")}));
    EXPECT_TRUE(newer.offersPage);

    const UpdateAlert current = updateAlertFor(UpdateResult::current());
    EXPECT_EQ(current.message, QStringLiteral("Orvane is up to date"));
    EXPECT_EQ(current.informative, QStringLiteral("You have the latest version, 1.0.0."));
    EXPECT_EQ(current.buttons.size(), 1);
    EXPECT_FALSE(current.offersPage);

    const UpdateAlert unreachable = updateAlertFor(UpdateResult::unreachable());
    EXPECT_EQ(unreachable.message, QStringLiteral("Couldn\u2019t check for updates"));
    EXPECT_EQ(unreachable.informative,
              QStringLiteral("orvane.app didn\u2019t answer. Check your internet connection and try again."));
    EXPECT_FALSE(unreachable.offersPage);

    // The newline is dropped before the cut: the 8 characters of "<b>9</b>" leave room for 24 of
    // the 60 x's within 32. The tags stay in the message as ordinary characters.
    const UpdateAlert hostile = updateAlertFor(UpdateResult::newer(QStringLiteral("<b>9</b>\n") + QString(60, u'x'), AppInfo::pageURL()));
    EXPECT_EQ(hostile.message, QStringLiteral("Orvane <b>9</b>") + QString(24, u'x') + QStringLiteral(" is available"));
}

TEST(AppInfoAddresses, SiteFeedAndOverrides) {
    EXPECT_EQ(AppInfo::pageURL(), QUrl(QStringLiteral("https://orvane.app/apps/orvane/")));
    EXPECT_EQ(AppInfo::defaultUpdateURL(), QUrl(QStringLiteral("https://orvane.app/updates/orvane.json")));
    EXPECT_STREQ(AppInfo::version, "1.0.0");

    // Holds only while the environment the tests start in does not set the variable.
    EXPECT_EQ(AppInfo::updateURL(), AppInfo::defaultUpdateURL());
    qputenv(AppInfo::updateURLVariable, "http://127.0.0.1:9/feed.json");
    EXPECT_EQ(AppInfo::updateURL(), QUrl(QStringLiteral("http://127.0.0.1:9/feed.json")));
    // An address of an unsuitable kind is ignored in favour of the default, not reported.
    qputenv(AppInfo::updateURLVariable, "file:///etc/passwd");
    EXPECT_EQ(AppInfo::updateURL(), AppInfo::defaultUpdateURL());
    // The variable belongs to the whole process, so it is removed before the other override is
    // tried and before later tests read the address.
    qunsetenv(AppInfo::updateURLVariable);

    AppInfo::setUpdateURLForTesting(QUrl(QStringLiteral("http://127.0.0.1:10/f.json")));
    EXPECT_EQ(AppInfo::updateURL(), QUrl(QStringLiteral("http://127.0.0.1:10/f.json")));
    // An empty URL takes the override away again.
    AppInfo::setUpdateURLForTesting({});
    EXPECT_EQ(AppInfo::updateURL(), AppInfo::defaultUpdateURL());
}

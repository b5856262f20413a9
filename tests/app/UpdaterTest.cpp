// The update check end to end against a loopback server: nothing leaves this machine.
#include "FeedServer.h"

#include "app/AppInfo.h"
#include "app/Updater.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace orvane;

namespace {

// Gives each test its own server, scripted alerts and updater, with the feed address pointed at
// that server.
class UpdaterCheck : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a server.
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        AppInfo::setUpdateURLForTesting(server.url());
        updater.setAlerts(&alerts);
    }
    // The override is shared by the whole process; left in place, it would send later tests to the
    // port of a server that is gone.
    void TearDown() override { AppInfo::setUpdateURLForTesting({}); }

    // Runs one check and waits for its result.
    std::optional<UpdateResult> fetch() {
        // Stays empty if no result comes in time, so callers assert has_value() before they read
        // it. The wait runs the event loop, without which the callback could not be delivered. The
        // failure is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        std::optional<UpdateResult> result;
        updater.fetch([&](const UpdateResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 15000)) << "the check gave no result";
        return result;
    }

    // The order counts: members are destroyed in reverse, so the updater goes first, while the
    // alerts it was given a pointer to and the server still exist.
    FeedServer server;
    ScriptedUpdateAlerts alerts;
    Updater updater;
};

// Valid JSON with a newer version, so nothing but its size can make it unreachable. With 71,680
// bytes of filler it comes to 71,706 bytes.
QByteArray oversized() {
    QByteArray body = R"({"version":"2.0","pad":")";
    body += QByteArray(70 * 1024, 'x');
    body += R"("})";
    return body;
}

// Unlike FeedCase, the expected address is written out in full, the product page included. It is
// compared for newer results only.
struct AnswerCase {
    const char* name;
    int status;
    QByteArray body;
    UpdateResult::Kind kind;
    QUrl url;
};

} // namespace

TEST_F(UpdaterCheck, ResultsOfCraftedAnswers) {
    // The two error answers carry a version that would count as newer, which shows that the status
    // decides before the body does.
    const AnswerCase cases[] = {
        {"newer with url", 200, R"({"version":"1.2.0","url":"https://orvane.app/v120"})", UpdateResult::Kind::newer,
         QUrl("https://orvane.app/v120")},
        {"newer without url", 200, R"({"version":"1.0.1"})", UpdateResult::Kind::newer, AppInfo::pageURL()},
        {"http url", 200, R"({"version":"2","url":"http://orvane.app/"})", UpdateResult::Kind::newer, AppInfo::pageURL()},
        {"file url", 200, R"({"version":"2","url":"file:///bin/sh"})", UpdateResult::Kind::newer, AppInfo::pageURL()},
        {"same", 200, R"({"version":"1.0.0"})", UpdateResult::Kind::current, {}},
        {"older", 200, R"({"version":"0.9.9"})", UpdateResult::Kind::current, {}},
        {"number version", 200, R"({"version":2})", UpdateResult::Kind::unreachable, {}},
        {"garbage", 200, "\x01\x02 not json at all", UpdateResult::Kind::unreachable, {}},
        {"empty", 200, "", UpdateResult::Kind::unreachable, {}},
        {"error page with json", 500, R"({"version":"9.9"})", UpdateResult::Kind::unreachable, {}},
        {"not found", 404, R"({"version":"9.9"})", UpdateResult::Kind::unreachable, {}},
        {"oversized", 200, oversized(), UpdateResult::Kind::unreachable, {}},
    };
    for (const AnswerCase& c : cases) {
        // One updater runs through all the rows, so a result must not depend on the check before
        // it.
        server.serve(c.status, c.body);
        const auto result = fetch();
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->kind, c.kind) << c.name;
        if (c.kind == UpdateResult::Kind::newer) {
            EXPECT_EQ(result->url, c.url) << c.name;
        }
    }
}

TEST_F(UpdaterCheck, TheBodyIsReadByItsFraming) {
    const QByteArray newer = R"({"version":"1.2.0"})";
    // Ends the headers as well as giving the length, so a status line put in front makes a whole
    // answer.
    const QByteArray length = "Content-Length: " + QByteArray::number(newer.size()) + "\r\n\r\n" + newer;
    const QByteArray nines = R"({"version":")" + QByteArray(60'001, '9') + R"("})";
    // Each answer is the raw bytes sent, headers included. The chunked one splits the 19-byte body
    // into 5 and 14 bytes; chunk sizes are hexadecimal, so the second is announced as "e". The
    // answers without a length end where the connection closes, and there the bound has to be kept
    // while reading, since no header tells the size. The one cut short promises 400 bytes and
    // delivers 19: its JSON is whole, yet the answer must not count.
    const struct {
        const char* name;
        QByteArray answer;
        UpdateResult::Kind kind;
    } cases[] = {
        {"plain", "HTTP/1.1 200 OK\r\n" + length, UpdateResult::Kind::newer},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" + newer.left(5) + "\r\n" +
                        QByteArray::number(newer.size() - 5, 16) + "\r\n" + newer.mid(5) + "\r\n0\r\n\r\n",
         UpdateResult::Kind::newer},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\n" + newer, UpdateResult::Kind::newer},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 400\r\n\r\n" + newer, UpdateResult::Kind::unreachable},
        {"over the bound to the close", "HTTP/1.0 200 OK\r\n\r\n" + oversized(), UpdateResult::Kind::unreachable},
        {"sixty thousand nines", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(nines.size()) + "\r\n\r\n" + nines,
         UpdateResult::Kind::newer},
    };
    for (const auto& c : cases) {
        // The key is the path of the feed address set in SetUp.
        server.raw["/updates/orvane.json"] = c.answer;
        const auto result = fetch();
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(result->kind, c.kind) << c.name;
    }
}

TEST_F(UpdaterCheck, FollowsAFewRedirectionsToWebAddressesOnly) {
    const QByteArray newer = R"({"version":"1.2.0"})";
    // The zero length ends the answer, so the client does not wait for a body.
    const auto redirect = [](const QByteArray& to) {
        return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\n\r\n";
    };
    // The target is a bare path, so it has to be resolved against the address that was asked.
    server.raw["/updates/orvane.json"] = redirect("/moved.json");
    server.raw["/moved.json"] = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(newer.size()) + "\r\n\r\n" + newer;
    auto result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::newer);

    // A loop ends as unreachable after a few rounds.
    server.raw["/moved.json"] = redirect("/updates/orvane.json");
    // Cleared so that the count below covers the loop alone.
    server.requests.clear();
    result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::unreachable);
    // The first request and then one for each redirection allowed; the redirection in the last
    // answer is not followed.
    EXPECT_EQ(server.requests.size(), Updater::kMaxRedirects + 1);

    // Another kind of address is never fetched.
    server.raw["/updates/orvane.json"] = redirect("file:///etc/passwd");
    result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::unreachable);
}

TEST_F(UpdaterCheck, GoesThroughTheProxyTheEnvironmentNames) {
    // The feed's host does not exist; only the proxy (the loopback server) can answer.
    const QUrl feed(QStringLiteral("http://feed.orvane.invalid/updates/orvane.json"));
    // Replaces the address from SetUp; TearDown clears this one just the same.
    AppInfo::setUpdateURLForTesting(feed);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(server.url().port());
    qputenv("http_proxy", proxy);
    server.serve(200, R"({"version":"1.2.0"})");
    const auto result = fetch();
    // Removed before the assertions, since a fatal one leaves the test at once and the variable
    // would then reach later tests.
    qunsetenv("http_proxy");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::newer);
    ASSERT_EQ(server.requests.size(), 1);
    // A proxy is sent the whole address in the request line, where a server asked directly gets
    // only the path. This line therefore proves the way the request took.
    EXPECT_TRUE(server.requests.front().startsWith("GET " + feed.toEncoded() + " HTTP/1.1\r\n"))
        << server.requests.front().constData();
}

TEST_F(UpdaterCheck, OnePlainGetPerCheckWithoutCacheHeaders) {
    server.serve(200, R"({"version":"1.0.0"})");
    ASSERT_TRUE(fetch().has_value());
    ASSERT_TRUE(fetch().has_value());
    ASSERT_EQ(server.requests.size(), 2); // nothing answered from a cache
    const QByteArray head = server.requests.front();
    EXPECT_TRUE(head.startsWith("GET /updates/orvane.json HTTP/1.1\r\n")) << head.constData();
    // Header names may come in either case, so the request is lowered before the search.
    EXPECT_FALSE(head.toLower().contains("cache-control")) << head.constData();
    EXPECT_FALSE(head.toLower().contains("pragma")) << head.constData();
}

TEST_F(UpdaterCheck, AServerThatNeverAnswersTimesOut) {
    server.answer = false;
    // Short, so that the updater gives up long before the 15 seconds fetch() waits.
    updater.setTimeoutForTesting(std::chrono::milliseconds(300));
    const auto result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::unreachable);
    // A check that timed out is not tried again.
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(UpdaterCheck, NothingListeningIsUnreachable) {
    // Port 0 lets the system choose a free port, and closing the socket leaves nobody listening
    // there. The number is read first because a closed server reports 0.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    AppInfo::setUpdateURLForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1/updates/orvane.json").arg(port)));
    const auto result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kind, UpdateResult::Kind::unreachable);
}

TEST_F(UpdaterCheck, ANewerVersionIsRememberedAndNeverCleared) {
    // Set up before the first check, so that no change is missed.
    QSignalSpy changes(&updater, &Updater::updateAvailableChanged);
    EXPECT_TRUE(updater.updateAvailable().isEmpty());

    server.serve(200, R"({"version":"1.2.0"})");
    // This call hands back no result, so the test waits for the remembered address instead. The
    // feed names no page, hence the product page.
    updater.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.updateAvailable().isEmpty(); }, 15000));
    EXPECT_EQ(updater.updateAvailable(), AppInfo::pageURL());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toUrl(), AppInfo::pageURL());

    // The same answer again changes nothing; failures and "current" never clear it.
    fetch();
    // A failed status, an older answer and a timeout follow in turn, each with an address already
    // remembered.
    server.serve(500, "");
    fetch();
    server.serve(200, R"({"version":"1.0.0"})");
    fetch();
    server.answer = false;
    updater.setTimeoutForTesting(std::chrono::milliseconds(200));
    fetch();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(updater.updateAvailable(), AppInfo::pageURL());
    EXPECT_TRUE(alerts.shown.empty()); // the silent check and fetch show nothing

    // A later newer version with its own page replaces it.
    server.serve(200, R"({"version":"1.3.0","url":"https://orvane.app/v130"})");
    fetch();
    // fetch() updates the remembered address just as check() does, and the signal comes once for
    // each real change.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(updater.updateAvailable(), QUrl("https://orvane.app/v130"));
}

TEST_F(UpdaterCheck, CheckNowShowsEachOutcome) {
    server.serve(200, R"({"version":"1.2.0","url":"https://orvane.app/v120"})");
    // The scripted answer is a button index: 0 is "Open the Page", 1 is "Later".
    alerts.answers = {0};
    updater.checkNow();
    // The list of shown alerts grows through the whole test, so each wait is for the next total
    // and the index of the newest alert is one less.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 1; }, 15000));
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Orvane 1.2.0 is available"));
    ASSERT_EQ(alerts.opened.size(), 1u);
    EXPECT_EQ(alerts.opened[0], QUrl("https://orvane.app/v120"));

    // "Later" opens nothing.
    alerts.answers = {1};
    updater.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 2; }, 15000));
    EXPECT_EQ(alerts.opened.size(), 1u);

    server.serve(200, R"({"version":"1.0.0"})");
    updater.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 3; }, 15000));
    EXPECT_EQ(alerts.shown[2].message, QStringLiteral("Orvane is up to date"));

    server.serve(503, "");
    updater.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown.size() == 4; }, 15000));
    EXPECT_EQ(alerts.shown[3].message, QStringLiteral("Couldn\u2019t check for updates"));
    // Still the one page from the first alert: being up to date or failing opens nothing.
    EXPECT_EQ(alerts.opened.size(), 1u);
}


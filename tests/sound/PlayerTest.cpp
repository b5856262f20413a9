// The player without an output device: a silent clock the transport can drive.
#include "sound/Player.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace orvane {
namespace {

// Checks AudioSinkPlayer as a silent clock, with zero samples and a null audio device, so no sound
// hardware is needed. The tests start, delay and stop it, then run the Qt event loop for a while
// before reading its place and state again. The last test goes through makeSoundPlayer with the
// machine's own output instead.
void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Two samples make a stereo frame: 10 s at 8000 gives 160,000 samples, 80,000 frames.
std::unique_ptr<AudioSinkPlayer> silentPlayer(double seconds, int rate = 8000) {
    auto pcm = ListeningCopy::inMemory(std::vector<std::int16_t>(static_cast<std::size_t>(seconds * rate) * 2, 0));
    return std::make_unique<AudioSinkPlayer>(pcm, 2, rate, QAudioDevice());
}

TEST(SilentClock, PlaysStopsAndKeepsItsPlace) {
    auto p = silentPlayer(10);
    EXPECT_TRUE(p->isSilentClock());
    EXPECT_DOUBLE_EQ(p->duration(), 10);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_EQ(p->currentTime(), 0);

    p->playAt(4);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_GE(p->currentTime(), 4);
    EXPECT_LE(p->currentTime(), 10);
    // Straight after playAt the clock may still read exactly 4, so only this wait proves that it
    // moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->currentTime() > 4; }));
    p->stop();
    EXPECT_FALSE(p->isPlaying());
    const double at = p->currentTime();
    EXPECT_GT(at, 4);
    spinFor(20);
    EXPECT_EQ(p->currentTime(), at);

    // Positions outside the sound are held to it.
    p->playAt(-3);
    EXPECT_GE(p->currentTime(), 0);
    p->playAt(99);
    // A start past the end lands on the end and does not play.
    EXPECT_EQ(p->currentTime(), 10);
    EXPECT_FALSE(p->isPlaying());
}

TEST(SilentClock, DelayedStartBeginsAtZeroAfterTheDelay) {
    auto p = silentPlayer(10);
    p->playAt(3);
    p->playAfter(0.03);
    EXPECT_TRUE(p->isStartPending());
    EXPECT_FALSE(p->isPlaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->isPlaying(); }));
    EXPECT_FALSE(p->isStartPending());
    // Below 3 means the place left by playAt(3) was dropped.
    EXPECT_LT(p->currentTime(), 3);
}

TEST(SilentClock, StopCancelsAPendingStart) {
    auto p = silentPlayer(10);
    p->playAfter(0.02);
    p->stop();
    EXPECT_FALSE(p->isStartPending());
    // Four times the delay, so a start that was not cancelled would have shown.
    spinFor(80);
    EXPECT_FALSE(p->isPlaying());
    // So does starting at once.
    p->playAfter(0.02);
    p->playAt(5);
    spinFor(80);
    // A surviving delayed start would have gone back to zero, far below 5.
    EXPECT_GE(p->currentTime(), 5);
}

TEST(SilentClock, RunsOutAtTheEnd) {
    auto p = silentPlayer(0.05);
    p->playAt(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p->isPlaying(); }));
    EXPECT_DOUBLE_EQ(p->currentTime(), p->duration());
}

TEST(PlayerMaking, DefaultOutputMakesAPlayerQuietly) {
    // Whatever this machine has: a player exists and nothing is printed through Qt.
    static int messages = 0;
    // Qt takes a plain function pointer here, so the lambda cannot capture and the count has to be
    // static.
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    auto pcm = ListeningCopy::inMemory(std::vector<std::int16_t>(8000, 0));
    for (int i = 0; i < 2; ++i) {
        auto player = makeSoundPlayer(pcm, 1, 8000, true);
        ASSERT_TRUE(player);
        player->playAt(0.5);
        player->playAfter(0.01);
        player->stop();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, 0);
    // An empty copy gives no player at all.
    EXPECT_FALSE(makeSoundPlayer(ListeningCopy::inMemory({}), 1, 8000, false));
}

} // namespace
} // namespace orvane

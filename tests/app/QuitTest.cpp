// Quitting writes the session first, then waits for the sound layer's threads it told to
// stop, for a bounded time only: a read held in the kernel (a network share that dropped)
// does not keep the program, which then ends at once, without it and without its static
// destruction.
#include "app/WindowRun.h"

#include "document/History.h"
#include "document/SoundLoading.h"
#include "model/ProjectModel.h"
#include "sound/BackgroundSoundLoad.h"
#include "sound/SoundWorkers.h"

#include "TestApp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace orvane;

namespace {

constexpr std::chrono::milliseconds kStopBound{10000};

// A load whose worker waits until let go, and hears the stop only when `hears`.
std::shared_ptr<BackgroundSoundLoad> heldLoad(std::atomic<bool>& entered, std::atomic<bool>& letGo, bool hears) {
    return BackgroundSoundLoad::start(QStringLiteral("/share/mix.wav"), PlayerOutput::none,
                                      [&entered, &letGo, hears](const std::atomic<bool>& cancel) {
                                          entered = true;
                                          while (!letGo && !(hears && cancel.load()))
                                              std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                          AudioResult<AnalysedSound> r;
                                          r.error = QStringLiteral("held");
                                          return r;
                                      });
}

} // namespace

TEST(Quit, WritesTheSessionAndWaitsABoundedTimeForAReadHeldInTheKernel) {
    for (const bool hears : {true, false}) {
        SCOPED_TRACE(hears ? "a worker that hears the stop" : "a worker held in the kernel");
        QTemporaryDir dir;
        ProjectModel project;
        History& history = History::of(project);
        const QString session = dir.filePath(QStringLiteral("session.json"));
        history.setSessionPath(session);
        history.setSessionEnabled();
        project.setDuration(7.5);

        std::atomic<bool> entered{false}, letGo{false};
        auto load = heldLoad(entered, letGo, hears);
        ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 10000));
        const bool allEnded = shutDown(project, hears ? kStopBound : std::chrono::milliseconds(100));
        // The session was written whatever the worker does.
        ProjectModel restored;
        EXPECT_TRUE(History::of(restored).restoreSession(session));
        EXPECT_EQ(restored.duration(), 7.5);
        // Quitting returned: at once for a worker that stops, after the bound for one that
        // does not (the program then ends without it).
        EXPECT_EQ(allEnded, hears);
        EXPECT_EQ(anyWorkerRunning(), !hears);
        letGo = true;
        EXPECT_TRUE(stopEveryWorker(kStopBound));
    }
}

// The end of the windowed program, in a process of its own: with a worker held in the
// kernel after the bounded wait, the process ends there with the window's status and
// runs none of what ends a process normally (a handler registered with atexit here); with
// every worker ended, the program returns its status and ends as usual.
TEST(Quit, AWorkerStillHeldEndsTheProcessAtOnceWithTheWindowsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quitWith = [](bool hears) {
        std::atexit([] { std::fputs("ended as usual\n", stderr); });
        ProjectModel project;
        std::atomic<bool> entered{false}, letGo{false};
        auto load = heldLoad(entered, letGo, hears);
        if (!QTest::qWaitFor([&] { return entered.load(); }, 10000)) std::_Exit(90);
        (void)shutDown(project, hears ? kStopBound : std::chrono::milliseconds(100));
        // What the process made of its own, removed here, since an end without static
        // destruction leaves it.
        std::error_code ec;
        std::filesystem::remove_all(orvaneTestRoot(), ec);
        std::exit(endWindowRun(7));
    };
    EXPECT_EXIT(quitWith(false), testing::ExitedWithCode(7), testing::Not(testing::HasSubstr("ended as usual")));
    EXPECT_EXIT(quitWith(true), testing::ExitedWithCode(7), testing::HasSubstr("ended as usual"));
}

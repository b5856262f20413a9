// Loading on a thread of its own: the result arrives on the asking thread through its
// event loop; a load given up returns at once, stops its worker and never delivers; any
// failure inside the worker is the load's error; a sound a server holds under a lease
// loads once the lease is let go, and a load that waits for one may be given up.
#include "HeldLease.h"
#include "LongSound.h"
#include "SoundTestUtil.h"

#include "sound/BackgroundSoundLoad.h"
#include "sound/SoundWorkers.h"

#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

namespace orvane::test {
namespace {

using BackgroundLoad = SoundFiles;

TEST_F(BackgroundLoad, TheTrackArrivesOnTheAskingThread) {
    const QString file = writeWav("b.wav", sines({220.0, 330.0}, 0.5, 8000, 16000), 2, 8000);
    const auto load = BackgroundSoundLoad::start(file, 100, PlayerOutput::none);
    EXPECT_FALSE(load->isFinished()); // never before the event loop turns
    QThread* arrivedOn = nullptr;
    QObject::connect(load.get(), &BackgroundSoundLoad::finished, [&] { arrivedOn = QThread::currentThread(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->isFinished(); }, 20000));
    EXPECT_EQ(arrivedOn, QThread::currentThread());
    ASSERT_TRUE(load->track());
    EXPECT_TRUE(load->error().isEmpty());
    EXPECT_EQ(load->track()->path, file);
    EXPECT_DOUBLE_EQ(load->track()->duration, 2.0);
    EXPECT_EQ(load->track()->peaks.size(), 100u);
    // The same as loading at once.
    const auto direct = loadAudioTrack(file, 100, PlayerOutput::none);
    EXPECT_EQ(load->track()->peaks, direct.value->peaks);
    EXPECT_TRUE(*load->track()->spectrum == *direct.value->spectrum);
}

TEST_F(BackgroundLoad, AFileThatDoesNotLoadArrivesAsItsReason) {
    const auto load = BackgroundSoundLoad::start(path("missing.wav"), 100, PlayerOutput::none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->isFinished(); }, 20000));
    EXPECT_FALSE(load->track());
    EXPECT_TRUE(load->error().contains("does not exist")) << load->error().toStdString();
}

TEST_F(BackgroundLoad, AResultOnItsWayIsNeverDeliveredOnceGivenUp) {
    const QString file = writeWav("g.wav", sines({220.0}, 0.5, 8000, 8000), 1, 8000);
    bool delivered = false;
    {
        auto load = BackgroundSoundLoad::start(file, 100, PlayerOutput::none);
        QObject::connect(load.get(), &BackgroundSoundLoad::finished, [&] { delivered = true; });
        load->waitForWorker(); // the result now waits in the event queue
    }
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(delivered);
}

// A work that stops until the test lets it go, as a decoder held by a slow read does.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, left = false;

    // Holds until released or told to stop (looking every few milliseconds, as the decoder
    // looks between packets). It never lets go by itself: a test whose stop does not reach
    // it fails, then releases it.
    AudioResult<AnalysedSound> hold(const std::atomic<bool>& cancel) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        while (!released && !cancel.load()) changed.wait_for(lock, std::chrono::milliseconds(5));
        left = true;
        AudioResult<AnalysedSound> r;
        r.error = QStringLiteral("held");
        return r;
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    bool hasLeft() {
        const std::lock_guard lock(mutex);
        return left;
    }
    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// Long enough for any worker that was told to stop; far shorter than a gate left held.
constexpr std::chrono::milliseconds kStopBound{10000};

TEST_F(BackgroundLoad, GivingUpReturnsAtOnceAndTheWorkerEndsInItsOwnTime) {
    const auto gate = std::make_shared<Gate>();
    bool delivered = false;
    auto load = BackgroundSoundLoad::start(path("held.wav"), PlayerOutput::none,
                                           [gate](const std::atomic<bool>&) {
                                               const std::atomic<bool> never{false};
                                               return gate->hold(never); // deaf to giving up, as a read that hangs
                                           });
    QObject::connect(load.get(), &BackgroundSoundLoad::finished, [&] { delivered = true; });
    gate->waitUntilEntered();
    load.reset(); // as the window gives a load up: another sound, undo, redo, open
    // Given up while the worker is still held: the asking thread did not wait for it.
    EXPECT_FALSE(gate->hasLeft());
    gate->release();
    EXPECT_TRUE(stopEveryWorker(kStopBound));
    EXPECT_TRUE(gate->hasLeft());
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(delivered);
}

TEST_F(BackgroundLoad, QuittingStopsEveryWorkerAndWaitsForThem) {
    // Loads given up and one still wanted, each held until told to stop.
    std::vector<std::shared_ptr<Gate>> gates;
    std::shared_ptr<BackgroundSoundLoad> wanted;
    for (int i = 0; i < 4; ++i) {
        const auto gate = gates.emplace_back(std::make_shared<Gate>());
        auto load = BackgroundSoundLoad::start(path("q.wav"), PlayerOutput::none,
                                               [gate](const std::atomic<bool>& cancel) { return gate->hold(cancel); });
        gate->waitUntilEntered();
        if (i == 0) wanted = std::move(load);
    }
    // Every worker heard the stop and ended within the wait.
    const bool stopped = stopEveryWorker(kStopBound);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(anyWorkerRunning());
    for (const auto& gate : gates) EXPECT_TRUE(gate->hasLeft());
    // A stop that did not reach them: let them go, so the test ends.
    for (const auto& gate : gates) gate->release();
    if (!stopped) {
        ASSERT_TRUE(stopEveryWorker(kStopBound));
    }
    wanted->waitForWorker(); // done already
}

TEST_F(BackgroundLoad, QuittingWaitsABoundedTimeForAWorkerHeldInTheKernel) {
    // A worker deaf to the stop, as one whose read never returns (a share that dropped).
    const auto gate = std::make_shared<Gate>();
    auto load = BackgroundSoundLoad::start(path("stuck.wav"), PlayerOutput::none, [gate](const std::atomic<bool>&) {
        const std::atomic<bool> never{false};
        return gate->hold(never);
    });
    gate->waitUntilEntered();
    // The wait ends, saying that a worker still runs.
    EXPECT_FALSE(stopEveryWorker(std::chrono::milliseconds(50)));
    EXPECT_TRUE(anyWorkerRunning());
    EXPECT_FALSE(gate->hasLeft());
    gate->release();
    EXPECT_TRUE(stopEveryWorker(kStopBound));
    EXPECT_FALSE(anyWorkerRunning());
}

TEST_F(BackgroundLoad, AFailureInsideTheWorkerIsTheLoadsError) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* message;
    };
    const std::vector<Case> cases{
        {"no thread for the spectrum", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         "loading it failed ("},
        {"any other failure", [] { throw std::runtime_error("a stage broke"); }, "loading it failed (a stage broke)"},
        {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory"},
        {"a size beyond any vector", [] { throw std::length_error("vector"); }, "not enough memory"},
        {"not even an exception", [] { throw 42; }, "loading it failed (an unknown failure)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto load = BackgroundSoundLoad::start(path("x.wav"), PlayerOutput::none, [&c](const std::atomic<bool>&) {
            c.fail();
            return AudioResult<AnalysedSound>{};
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return load->isFinished(); }, 20000));
        EXPECT_FALSE(load->track());
        EXPECT_TRUE(load->error().startsWith(QStringLiteral("Cannot load the sound file \u201Cx.wav\u201D: ")))
            << load->error().toStdString();
        EXPECT_TRUE(load->error().contains(QString::fromUtf8(c.message))) << load->error().toStdString();
    }
}

TEST_F(BackgroundLoad, ASoundUnderALeaseLoadsOnceTheLeaseIsLetGo) {
    const QString file = writeWav("leased.wav", sines({220.0}, 0.5, 8000, 8000), 1, 8000);
    const HeldLease lease(file, {});
    if (!lease.ok()) GTEST_SKIP() << "no lease can be taken here: " << lease.why();
    const auto load = BackgroundSoundLoad::start(file, 100, PlayerOutput::none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->isFinished(); }, 60000));
    EXPECT_TRUE(load->error().isEmpty()) << load->error().toStdString();
    ASSERT_TRUE(load->track());
    EXPECT_DOUBLE_EQ(load->track()->duration, 1.0);
    EXPECT_TRUE(lease.wasAsked());
}

TEST_F(BackgroundLoad, GivingUpALoadThatWaitsForALeaseStopsItsWorker) {
    const QString file = writeWav("held.wav", sines({220.0}, 0.5, 8000, 8000), 1, 8000);
    const HeldLease lease(file, {}, true);
    if (!lease.ok()) GTEST_SKIP() << "no lease can be taken here: " << lease.why();
    auto load = BackgroundSoundLoad::start(file, 100, PlayerOutput::none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lease.wasAsked(); }, 20000)) << "the load opened the file";
    load.reset(); // tells it to stop
    EXPECT_TRUE(stopEveryWorker(kStopBound));
    EXPECT_TRUE(lease.held());
}

TEST_F(BackgroundLoad, GivingUpALongLoadStopsItsWorkerAtOnce) {
    // Ten minutes at 48 kHz (115 MB of samples), far longer to decode than giving up may
    // take, in a sparse file: a few samples written, the rest a hole that reads as silence
    // and takes no room on the disk.
    constexpr std::uint32_t kFrames = 600 * 48000;
    const QString file = path(QStringLiteral("long.wav"));
    ASSERT_TRUE(writeSparseWav(file, 48000, 1, 600));
    const auto bytesRead = bytesReadByProcess;
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 5; ++i) {
        auto load = BackgroundSoundLoad::start(file, kWaveformBuckets, PlayerOutput::defaultDevice);
        QThread::msleep(static_cast<unsigned long>(i * 7)); // at several stages of the work
        load.reset(); // tells it to stop
    }
    // Every worker has ended (the sanitizers see any thread or memory left behind), each
    // stopped where it was: together they read less than one whole file.
    EXPECT_TRUE(stopEveryWorker(kStopBound));
    EXPECT_LT(bytesRead() - before, qint64{kFrames} * 4);
}

} // namespace
} // namespace orvane::test

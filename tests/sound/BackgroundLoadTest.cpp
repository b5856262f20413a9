// Loading on a thread of its own: the result arrives on the asking thread through its
// event loop; a load given up stops its worker and never delivers.
#include "SoundTestUtil.h"

#include "EventLoopWait.h"
#include "sound/BackgroundSoundLoad.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace orvane::test {
namespace {

using BackgroundLoad = SoundFiles;

TEST_F(BackgroundLoad, TheTrackArrivesOnTheAskingThread) {
    const QString file = writeWav("b.wav", sines({220.0, 330.0}, 0.5, 8000, 16000), 2, 8000);
    const auto load = BackgroundSoundLoad::start(file, 100, PlayerOutput::none);
    EXPECT_FALSE(load->isFinished()); // never before the event loop turns
    QThread* arrivedOn = nullptr;
    QObject::connect(load.get(), &BackgroundSoundLoad::finished, [&] { arrivedOn = QThread::currentThread(); });
    ASSERT_TRUE(orvane::testing::spinUntil([&] { return load->isFinished(); }, 20000));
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
    ASSERT_TRUE(orvane::testing::spinUntil([&] { return load->isFinished(); }, 20000));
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

TEST_F(BackgroundLoad, GivingUpALongLoadStopsItsWorkerAtOnce) {
    // Ten minutes at 48 kHz (115 MB of samples), far longer to decode than giving up may
    // take, in a sparse file: a second of samples written, the rest a hole that reads as
    // silence and takes no room on the disk.
    constexpr std::uint32_t kFrames = 600 * 48000;
    constexpr qint64 kHeader = 58; // RIFF, fmt, fact and data chunk heads
    const QString file = writeWav("long.wav", std::vector<float>(48000, 0.1f), 1, 48000);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const auto put32 = [&f](qint64 at, std::uint32_t v) {
            const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
            ASSERT_TRUE(f.seek(at));
            ASSERT_EQ(f.write(bytes, 4), 4);
        };
        put32(4, static_cast<std::uint32_t>(kHeader - 8) + kFrames * 4); // RIFF size
        put32(46, kFrames);                                                // fact: frames
        put32(54, kFrames * 4);                                            // data size
        ASSERT_TRUE(f.resize(kHeader + qint64{kFrames} * 4));
    }
    // What the process has read from files so far (all threads).
    const auto bytesRead = [] {
        QFile io(QStringLiteral("/proc/self/io"));
        if (!io.open(QIODevice::ReadOnly)) return qint64{-1};
        for (const QByteArray& line : io.readAll().split('\n'))
            if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
        return qint64{-1};
    };
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    for (int i = 0; i < 5; ++i) {
        auto load = BackgroundSoundLoad::start(file, kWaveformBuckets, PlayerOutput::defaultDevice);
        QThread::msleep(static_cast<unsigned long>(i * 7)); // at several stages of the work
        load.reset(); // stops and waits; the sanitizers see any thread or memory left behind
    }
    // Every worker stopped where it was: together they read less than one whole file.
    EXPECT_LT(bytesRead() - before, qint64{kFrames} * 4);
}

} // namespace
} // namespace orvane::test

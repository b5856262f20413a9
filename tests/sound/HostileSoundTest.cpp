// Sound files that lie: headers claiming absurd rates, channel counts or lengths, and
// huge files of nothing. Each must be refused (or read for what it really holds) quickly
// and with a message saying which refusal it was.
#include "SoundTestUtil.h"

#include <QFile>

#include <cstdint>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::test {
namespace {

using HostileSound = SoundFiles;

void put16(QByteArray& b, std::uint32_t v) {
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>((v >> 8) & 0xff));
}
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// A WAV header with whatever it claims, followed by `realBytes` zero bytes.
struct WavClaim {
    std::uint32_t rate = 8000;
    std::uint32_t channels = 1;
    std::uint32_t bits = 16;
    std::uint32_t format = 1; // 1 integer PCM, 3 float
    std::uint32_t dataBytes = 0xFFFFFFF0u;
    int realBytes = 400;
};

QByteArray wavBytes(const WavClaim& c) {
    QByteArray b;
    b.append("RIFF", 4);
    put32(b, 0xFFFFFFF0u);
    b.append("WAVE", 4);
    b.append("fmt ", 4);
    put32(b, 16);
    put16(b, c.format);
    put16(b, c.channels);
    put32(b, c.rate);
    const std::uint64_t align = std::uint64_t{c.channels} * c.bits / 8;
    put32(b, static_cast<std::uint32_t>(align * c.rate));
    put16(b, static_cast<std::uint32_t>(align));
    put16(b, c.bits);
    b.append("data", 4);
    put32(b, c.dataBytes);
    // A little real sound, so that what is decoded is not all silence.
    for (int i = 0; i < c.realBytes; ++i) b.append(static_cast<char>(i % 2 == 0 ? 0x10 : 0x20));
    return b;
}

// Writes `head` and makes the file `size` bytes long without writing the rest: the
// filesystem keeps it sparse, so gigabytes cost nothing. Removed by the fixture's folder.
QString sparseFile(const QString& path, const QByteArray& head, std::int64_t size) {
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    if (fd < 0) return path;
    EXPECT_EQ(::write(fd, head.constData(), static_cast<std::size_t>(head.size())), head.size());
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

class SparseFiles : public SoundFiles {
protected:
    void TearDown() override {
        // Gigabyte files go at once, not only when the folder is removed.
        for (const QString& f : made_) QFile::remove(f);
    }
    QString make(const QString& name, const QByteArray& head, std::int64_t size) {
        made_ << path(name);
        return sparseFile(path(name), head, size);
    }
    QStringList made_;
};

TEST_F(HostileSound, HeaderClaimsAreCheckedBeforeAnythingIsSized) {
    const struct Case {
        const char* name;
        WavClaim claim;
        const char* message; // empty: loads
    } cases[] = {
        {"absurd rate", {.rate = 0x7FFFFFFFu}, "sample rate of 2147483647 Hz"},
        {"rate just above the bound", {.rate = kMaxSoundSampleRate + 1}, "sample rate"},
        {"huge rate, float", {.rate = 0x40000000u, .bits = 32, .format = 3}, "sample rate"},
        {"zero rate", {.rate = 0}, ""},
        {"zero channels", {.channels = 0}, ""},
        {"too many channels", {.channels = 200}, ""},
        {"zero bits", {.bits = 0}, ""},
        {"highest rate, endless data", {.rate = kMaxSoundSampleRate, .channels = 2}, nullptr},
        {"endless float data", {.rate = 48000, .channels = 8, .bits = 32, .format = 3}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path(QStringLiteral("claim.wav")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(wavBytes(c.claim));
        f.close();
        const auto r = loadAudioTrack(f.fileName(), kWaveformBuckets, PlayerOutput::none);
        if (c.message == nullptr) {
            // Only what is really there is read: a few hundred bytes.
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            EXPECT_LT(r.value->duration, 0.01);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error.startsWith(QStringLiteral("Cannot load the sound file \u201Cclaim.wav\u201D: "))) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
        }
    }
}

TEST_F(HostileSound, EveryRefusalSaysWhich) {
    // Distinct texts for distinct refusals, so a user (and a test) can tell them apart.
    const QString tooLarge = [&] {
        const QString p = path(QStringLiteral("big.wav"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wavBytes({}));
        return p;
    }();
    SoundLimits small;
    small.maxFileBytes = 100;
    const auto big = decodeSoundFile(tooLarge, small);
    ASSERT_FALSE(big.ok());
    EXPECT_TRUE(big.error.contains(QStringLiteral("the file is too large"))) << big.error.toStdString();

    const QString garbage = [&] {
        const QString p = path(QStringLiteral("garbage.mp3"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1 << 20, '\x5a'));
        return p;
    }();
    SoundLimits little;
    little.maxBytesWithoutSound = 64 << 10;
    const auto noSound = decodeSoundFile(garbage, little);
    ASSERT_FALSE(noSound.ok());
    EXPECT_TRUE(noSound.error.contains(QStringLiteral("no sound was found in 1 MB of it"))) << noSound.error.toStdString();

    EXPECT_TRUE(decodeSoundFile(tooLarge).ok());
}

TEST_F(SparseFiles, GigabytesOfNothingAreRefusedOrCutQuickly) {
    const std::int64_t gib = std::int64_t{1} << 30;
    // Past the size bound: refused before FFmpeg reads a byte.
    const auto huge = loadAudioTrack(make("huge.wav", wavBytes({}), kMaxSoundFileBytes + 1), 10, PlayerOutput::none);
    ASSERT_FALSE(huge.ok());
    EXPECT_TRUE(huge.error.contains(QStringLiteral("too large"))) << huge.error.toStdString();

    // Zeros named as compressed sound: not a sound, found within the probe's bytes and time.
    for (const char* name : {"zeros.mp3", "zeros.aac", "zeros.ogg", "zeros.m4a"}) {
        SCOPED_TRACE(name);
        const auto r = loadAudioTrack(make(QString::fromLatin1(name), {}, 3 * gib), 10, PlayerOutput::none);
        EXPECT_FALSE(r.ok());
    }

    // A real header over gigabytes of silence: read up to the length cap, no further.
    const auto silence = decodeSoundFile(make("silence.wav", wavBytes({.rate = 8000}), 3 * gib));
    ASSERT_TRUE(silence.ok()) << silence.error.toStdString();
    EXPECT_TRUE(silence.value.cut);
    EXPECT_EQ(silence.value.frames(), static_cast<std::int64_t>(kMaxSoundSeconds * 8000));
}

} // namespace
} // namespace orvane::test

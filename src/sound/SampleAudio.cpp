/*
 * Synthesises a short drum loop in memory and stores it as a 32-bit float WAV file in a per-user
 * cache folder. sampleBeat drives the whole path: it asks for the folder, has the samples computed
 * as mono floats, and passes them to the WAV writer, which builds the entire file in one byte
 * buffer before replacing the target. The functions share no state, so the writer also serves
 * other samples and channel counts.
 */
#include "SampleAudio.h"

#include "MediaFiles.h"

#include "Audio.h"
#include "model/AtomicWrite.h"
#include "model/Numeric.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <numbers>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

void put16(QByteArray& b, std::uint16_t v) {
    b.append(static_cast<char>(v & 0xff));
    b.append(static_cast<char>(v >> 8));
}
// Low byte first whatever the host's byte order, as RIFF requires: 44100 (0xAC44) becomes the
// bytes 44 AC 00 00.
void put32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
}


} // namespace

bool writeFloatWav(const QString& path, std::span<const float> samples, int channels, int sampleRate) {
    if (channels < 1 || channels > 0xffff || sampleRate < 1) return false;
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(samples.size()) * 4;
    const std::uint64_t blockAlign = static_cast<std::uint64_t>(channels) * 4;
    // What the RIFF size counts besides the samples: the WAVE tag, the fmt and fact chunks with
    // their 8-byte headers, and the data chunk's header. Four mono samples give 50 + 16 = 66, in a
    // file of 74 bytes, since the first 8 are not counted. Keep this sum in step with the fields
    // appended below.
    constexpr std::uint64_t kHeaderBytes = 4 + (8 + 18) + (8 + 4) + 8;
    // A partial last frame is refused, such as 5 samples for 2 channels.
    if (samples.size() % static_cast<std::size_t>(channels) != 0) return false;
    if (dataBytes + kHeaderBytes > 0xffffffffULL || blockAlign * static_cast<std::uint64_t>(sampleRate) > 0xffffffffULL)
        return false;

    QByteArray head;
    head.append("RIFF", 4);
    put32(head, static_cast<std::uint32_t>(kHeaderBytes + dataBytes));
    head.append("WAVE", 4);
    head.append("fmt ", 4);
    put32(head, 18);
    put16(head, 3); // IEEE float samples
    put16(head, static_cast<std::uint16_t>(channels));
    put32(head, static_cast<std::uint32_t>(sampleRate));
    put32(head, static_cast<std::uint32_t>(blockAlign * static_cast<std::uint64_t>(sampleRate)));
    put16(head, static_cast<std::uint16_t>(blockAlign));
    put16(head, 32);
    // No extension bytes follow; this length field is what makes the fmt chunk 18 bytes long.
    put16(head, 0);
    head.append("fact", 4);
    put32(head, 4);
    put32(head, static_cast<std::uint32_t>(samples.size() / static_cast<std::size_t>(channels)));
    head.append("data", 4);
    put32(head, static_cast<std::uint32_t>(dataBytes));

    // Little-endian floats after the header, the whole file written at once.
    QByteArray bytes = head;
    bytes.resize(head.size() + static_cast<qsizetype>(samples.size() * 4));
    char* out = bytes.data() + head.size();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(samples[i]);
        for (int k = 0; k < 4; ++k) out[i * 4 + k] = static_cast<char>((bits >> (8 * k)) & 0xff);
    }
    return replaced(replaceFileAtomically(path, bytes, nullptr));
}

std::vector<float> beatSamples(double seconds, double bpm) {
    constexpr double sr = kBeatSampleRate;
    // NaN is tested first because clamp would let it through; infinity becomes the cap.
    const double wanted = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, kMaxSoundSeconds);
    const auto n = static_cast<std::size_t>(saturatingTrunc<std::int64_t>(wanted * sr));
    std::vector<float> out(n);
    const bool beats = std::isfinite(bpm) && bpm > 0;
    const double beat = beats ? 60 / bpm : 1;
    const double half = beat / 2;
    // The fixed seed makes the noise the same on every run. It must not be zero, which the shifts
    // below would never leave.
    std::uint32_t x = 22222;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sr;
        const double pad = 0.12 * std::sin(t * 515.221195188726); // 82 Hz
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        double sample = pad;
        if (beats) {
            const double p = std::fmod(t, beat);        // since the last beat
            // At 120 bpm a beat is 0.5 s, so this reaches zero at t = 0.25 s, where the hat is
            // loudest.
            const double q = std::fmod(half + t, beat); // since the last off-beat
            const double b = std::trunc(t / beat);      // beat number
            const double noise = static_cast<double>(x) / 4294967295.0 * 2 - 1;
            const double hat = std::exp(-60 * q) * noise * 0.3;
            const double accent = std::fmod(b, 4) == 0 ? 1.0 : 0.8;
            // The pitch factor falls from 145 towards 55 as the beat ages, and the sine starts at
            // zero, so the kick begins without a jump.
            const double kick = std::sin((std::exp(-30 * p) * 90 + 55) * 2 * std::numbers::pi * p) *
                                std::exp(-9 * p) * accent;
            sample = kick + hat + pad;
        }
        // A tiny tempo can make the beat length infinite and the hat NaN, which clamp would not
        // remove.
        if (!std::isfinite(sample)) sample = 0;
        out[i] = static_cast<float>(std::clamp(sample, -1.0, 1.0));
    }
    return out;
}

QString generatedSoundFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) return {};
    const QString dir = cache + QStringLiteral("/Orvane");
    return media::makePrivateDir(dir) ? dir : QString();
}

QString sampleBeat(double seconds, double bpm) {
    const QString folder = generatedSoundFolder();
    const QString path = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QLatin1String(kBeatFileName);
    // Without a folder nothing is written, and the path is the bare file name.
    if (!folder.isEmpty()) writeFloatWav(path, beatSamples(seconds, bpm), 1, kBeatSampleRate);
    return path;
}

} // namespace orvane

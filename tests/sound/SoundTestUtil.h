#pragma once
// Helpers of the sound tests: a private folder per test, generated sounds and the
// ffmpeg command for fixtures in formats we do not write ourselves.

#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvane::test {

// Interleaved samples of `channels` sines of amplitude `amp`, channel c at freqs[c].
inline std::vector<float> sines(const std::vector<double>& freqs, double amp, int sampleRate, std::size_t frames) {
    const std::size_t c = freqs.size();
    std::vector<float> out(frames * c);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t ch = 0; ch < c; ++ch)
            out[i * c + ch] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * freqs[ch] * static_cast<double>(i) / sampleRate));
    return out;
}

class SoundFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString writeWav(const QString& name, const std::vector<float>& samples, int channels, int sampleRate) const {
        const QString p = path(name);
        EXPECT_TRUE(writeFloatWav(p, samples, channels, sampleRate));
        return p;
    }

    static bool haveFfmpeg() { return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty(); }

    // Encodes `input` into `name` with the ffmpeg command and extra arguments; an empty
    // string when that fails.
    QString encode(const QString& input, const QString& name, const QStringList& extra) const {
        const QString out = path(name);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-y"), QStringLiteral("-i"), input};
        args << extra << out;
        p.start(QStringLiteral("ffmpeg"), args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
        return out;
    }

    QTemporaryDir dir_;
};

} // namespace orvane::test

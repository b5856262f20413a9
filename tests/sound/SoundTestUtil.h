#pragma once
// Helpers of the sound tests: a private folder per test, generated sounds and the
// ffmpeg command for fixtures in formats we do not write ourselves.

#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <numbers>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // string when that fails. Started with posix_spawn rather than QProcess: after Qt has
    // started a process, the thread sanitizer no longer sees the calling thread's locks,
    // and every later hand-off of that thread looks like a race.
    QString encode(const QString& input, const QString& name, const QStringList& extra) const {
        const QString out = path(name);
        QStringList args{QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                         QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), input};
        args << extra << out;
        std::vector<QByteArray> bytes;
        for (const QString& a : args) bytes.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& b : bytes) argv.push_back(b.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        const int started = posix_spawnp(&pid, "ffmpeg", &quiet, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (started != 0) return {};
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return {};
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
        return out;
    }

    QTemporaryDir dir_;
};

} // namespace orvane::test

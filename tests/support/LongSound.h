#pragma once
// A long sound that costs nothing to write, and what the process has read: for tests that a
// long read is given up part way.

#include "sound/SampleAudio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// A float WAV file at `path` of `seconds` of `channels` at `rate`: its first thousand frames
// written, the rest a hole that the file system keeps sparse and that reads as silence.
// False when it could not be written (or its header cannot say that much).
inline bool writeSparseWav(const QString& path, int rate, int channels, std::uint32_t seconds) {
    const std::uint64_t frames = std::uint64_t{seconds} * static_cast<std::uint64_t>(rate);
    const std::uint64_t dataBytes = frames * static_cast<std::uint64_t>(channels) * 4;
    constexpr qint64 kHeader = 58; // RIFF, fmt, fact and data chunk heads, as writeFloatWav writes them
    if (kHeader - 8 + dataBytes > 0xffffffffULL) return false;
    if (!orvane::writeFloatWav(path, std::vector<float>(static_cast<std::size_t>(channels) * 1000, 0.1f), channels, rate))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const auto put32 = [&f](qint64 at, std::uint64_t v) {
        const char bytes[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        return f.seek(at) && f.write(bytes, 4) == 4;
    };
    return put32(4, kHeader - 8 + dataBytes) && put32(46, frames) && put32(54, dataBytes) &&
           f.resize(kHeader + static_cast<qint64>(dataBytes));
}

// What the process has read from files so far (all its threads); -1 when it cannot tell.
inline qint64 bytesReadByProcess() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

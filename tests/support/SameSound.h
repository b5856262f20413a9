#pragma once
// Whether a movie carries a sound file's own samples: the movie's sound as stored, from its
// start, against the file decoded at its own rate and depth, sample for sample.

#include "render/MovieProbe.h"
#include "sound/MovieSound.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstddef>
#include <cstring>

// The movie's first `frames` stored frames are the file's first ones (float files).
inline ::testing::AssertionResult carriesSoundOf(const QString& movie, const QString& file, std::size_t frames) {
    const orvane::StoredSound stored = orvane::readStoredSound(movie);
    if (!stored.ok()) return ::testing::AssertionFailure() << "the movie's sound: " << stored.error.toStdString();
    const orvane::AudioResult<orvane::MovieSound> own = orvane::decodeMovieSound(file);
    if (!own.ok()) return ::testing::AssertionFailure() << "the file: " << own.error.toStdString();
    if (own.value.depth != orvane::PcmDepth::float32) return ::testing::AssertionFailure() << "not a float file";
    if (stored.sampleRate != own.value.sampleRate || stored.channels != own.value.channels)
        return ::testing::AssertionFailure() << "another rate or channel count";
    const std::size_t n = frames * static_cast<std::size_t>(stored.channels);
    if (stored.samples.size() != n || own.value.pcm.size() < 4 * n)
        return ::testing::AssertionFailure() << stored.samples.size() << " samples in the movie, " << n << " wanted";
    for (std::size_t i = 0; i < n; ++i) {
        float v = 0;
        std::memcpy(&v, own.value.pcm.data() + 4 * i, 4);
        if (stored.samples[i] != static_cast<double>(v))
            return ::testing::AssertionFailure() << "sample " << i << ": " << stored.samples[i] << " in the movie, " << v << " in the file";
    }
    return ::testing::AssertionSuccess();
}

#pragma once
// A movie's sound track: the sound file's samples at its own rate and as deep as its own
// (a 24-bit file's 24 bits, a float file's floats), ready to be stored as PCM. Only what
// the track needs is kept: no mix, no peaks, no spectrum.

#include "Audio.h"
#include "SoundDecoder.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace orvane {

struct MovieSound {
    int sampleRate = 0;                // the file's
    int channels = 0;                  // 1 or 2: a file of more channels is mixed down to two
    PcmDepth depth = PcmDepth::int16;
    // Interleaved little-endian samples at `depth`: signed integers, or IEEE floats.
    std::vector<std::uint8_t> pcm;
    bool cut = false;                  // longer than kMaxSoundSeconds; the rest was not decoded

    std::int64_t frames() const {
        const std::int64_t frame = static_cast<std::int64_t>(channels) * pcmBytes(depth);
        return frame > 0 ? static_cast<std::int64_t>(pcm.size()) / frame : 0;
    }
};

// Decodes the file at `path` (the rules of decodeSoundFile) into a movie's sound track.
// A layout the converter cannot mix down gives the mono mix, as float samples. When
// `version` exists, only that version of the file is read (another one is refused with
// the reason); `cancel`, when given and set, stops it early with an error. Any thread.
AudioResult<MovieSound> decodeMovieSound(const QString& path, const SoundLimits& limits = {},
                                         const FileVersion& version = {}, const std::atomic<bool>* cancel = nullptr);

} // namespace orvane

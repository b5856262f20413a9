#pragma once
// The streaming decoder beneath every way of reading a sound file: it opens the file under
// the untrusted-input rules, decodes it packet by packet and hands each decoded block to a
// sink, once as planar float samples at the file's own rate (for analysis) and once as
// interleaved listening samples: 16-bit for the player, or as deep as the file's own for a
// movie's sound. What is kept of them is the sink's business, so a caller that needs only
// a summary never holds the whole sound.

#include "Audio.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane {

// How deep listening samples are: 16-bit for the player; for a movie's sound, at least as
// deep as the file's own (pcmDepthOf).
enum class PcmDepth { int16, int24, int32, float32, float64 };

// Bytes of one sample stored at a depth: 2, 3, 4, 4, 8.
int pcmBytes(PcmDepth depth);

// The depth that keeps every bit a decoder gives in `sampleFormat` (an AVSampleFormat)
// with `bitsPerRawSample` significant bits (0: unknown): 8- and 16-bit samples as
// int16, 32-bit integers of at most 24 significant bits as int24 and others as int32,
// floats as float32, doubles as float64.
PcmDepth pcmDepthOf(int sampleFormat, int bitsPerRawSample);

// The shape of the decoded stream, known once the first frame is decoded.
struct DecodedShape {
    int sampleRate = 0;            // of the file, and of the analysis samples
    int channels = 0;              // of the file, and of the analysis samples
    std::int64_t maxFrames = 0;    // analysis frames taken at most (kMaxSoundSeconds)
    // The length the container claims, in frames at sampleRate, capped at maxFrames; 0
    // when it claims none. Exact for most formats, an estimate for some (MP3).
    std::int64_t claimedFrames = 0;
    // A first reservation for the analysis frames: the claim bounded by what the file's
    // size can hold; 0 when the length is unknown. More frames can still come.
    std::int64_t reserveFrames = 0;
    int playbackRate = 0;          // of the listening samples; 0 when there are none
    int playbackChannels = 0;      // 1 or 2; 0 when there are none
    PcmDepth playbackDepth = PcmDepth::int16;
    // False when no converter could be made for the listening samples (a layout it cannot
    // mix down): the sink gets none and may make its own from the mix.
    bool playbackConverted = false;
};

class DecodeSink {
public:
    virtual ~DecodeSink() = default;
    // Once, before any samples.
    virtual void begin(const DecodedShape& shape) = 0;
    // `frames` frames of the analysis samples, one plane per channel in channel order,
    // as decoded (not yet cleaned of non-finite or absurd values).
    virtual void analysis(const float* const* planes, int channels, std::int64_t frames) = 0;
    // `frames` frames of interleaved 16-bit listening samples.
    virtual void playback(const std::int16_t* samples, std::int64_t frames) = 0;
    // With DecodeRequest::sourceDepth, the listening samples come here instead, at the
    // shape's playbackDepth: int16_t for int16, int32_t for int24 and int32 (the
    // significant bits at the top), float for float32, double for float64.
    virtual void deepPlayback(const void* samples, std::int64_t frames) {
        (void)samples;
        (void)frames;
    }
};

struct DecodeRequest {
    SoundLimits limits;
    // Listening samples are made only when asked for, at the file's rate capped at
    // maxPlaybackRate (0: no cap).
    bool playback = true;
    int maxPlaybackRate = 0;
    // Listening samples as deep as the file's own (a movie's sound), through deepPlayback.
    bool sourceDepth = false;
    // Set from elsewhere to stop decoding early; the outcome is then an error.
    const std::atomic<bool>* cancel = nullptr;
    // When it exists: the version of the file that must be read (the one a track was
    // loaded from). Another version is refused, and so is one rewritten while it is read.
    FileVersion version;
};

struct DecodeOutcome {
    QString error;                  // empty on success
    DecodedShape shape;
    FileVersion version;            // of the file that was opened and read
    std::int64_t frames = 0;        // analysis frames handed to the sink
    bool cut = false;               // longer than kMaxSoundSeconds; the rest was not decoded
    // False when the listening samples could not be made (a layout the converter cannot
    // mix down); the sink then got none, or only the first part.
    bool playbackOk = true;
};

// Decodes the file at `path` into `sink`. The rules of decodeSoundFile hold: only a
// regular local file, opened once and read through that descriptor by audio demuxers;
// bounds on size, rate, channels, the sound decoded and bytes read without sound.
DecodeOutcome decodeSound(const QString& path, const DecodeRequest& request, DecodeSink& sink);

// Asks for large pages behind a buffer that is about to be written from start to end (a
// spectrum, a listening copy): a first write to fresh memory costs a fault per page, and
// that, more than the arithmetic, is what filling many megabytes takes.
void adviseLargePages(void* data, std::size_t bytes);

// The message of an allocation failure while loading `path`.
QString outOfMemory(const QString& path);

// A sample as the analysis takes it: non-finite values read as silence, and absurd levels
// (far beyond any real sound, only corrupt data has them) are held at a bound at which
// the spectrum's powers stay finite.
inline float cleanSample(float v) {
    constexpr float kMaxSampleLevel = 1.0e6f;
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, -kMaxSampleLevel, kMaxSampleLevel);
}

} // namespace orvane

/*
 * Decodes a sound file into the PCM bytes of a movie track, from one of two sources of samples.
 * decodeMovieSound runs the decoder into a MovieSamples sink, which takes either the converter's
 * samples in deepPlayback or the channel planes in analysis. The sink's begin has to come first,
 * since it settles that choice and sets the channels and depth the later calls rely on. When the
 * converter fails partway, the pass is thrown away and a second one builds the whole track from
 * the mix.
 */
#include "MovieSound.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace orvane {

namespace {

// Appends `count` values of T as little-endian bytes of their low `bytes` bytes (of their
// high ones for `shift` 8: a 24-bit sample held at the top of 32 bits).
template <class T, class U>
void appendLittleEndian(std::vector<std::uint8_t>& out, const T* values, std::int64_t count, int bytes, int shift) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(count) * static_cast<std::size_t>(bytes));
    std::uint8_t* dst = out.data() + at;
    for (std::int64_t k = 0; k < count; ++k) {
        // The value's bits are copied into an unsigned type so that floats can be shifted too and
        // no sign bits come in from the left. A 24-bit sample held as 0x12345600 becomes 0x123456
        // with `shift` 8 and is written as 56 34 12.
        U bits;
        static_assert(sizeof(U) == sizeof(T));
        std::memcpy(&bits, values + k, sizeof bits);
        bits >>= shift;
        for (int b = 0; b < bytes; ++b) *dst++ = static_cast<std::uint8_t>(bits >> (8 * b));
    }
}

// Keeps the listening samples at the file's depth: the converter's, or, where it cannot mix
// the layout down, the mono mix as floats.
class MovieSamples final : public DecodeSink {
public:
    MovieSamples(MovieSound& out, bool fromMix) : out_(out), fromMix_(fromMix) {}

    void begin(const DecodedShape& shape) override {
        out_.sampleRate = shape.sampleRate;
        // A layout the converter cannot handle switches to the mix here, already in the first
        // pass, so the file is not decoded twice for it.
        fromMix_ = fromMix_ || !shape.playbackConverted;
        out_.channels = fromMix_ ? 1 : shape.playbackChannels;
        out_.depth = fromMix_ ? PcmDepth::float32 : shape.playbackDepth;
        // One second of 48 kHz stereo at 24 bits reserves 48000 * 2 * 3 = 288000 bytes. A size
        // that cannot be had throws, and decodeMovieSound turns that into an error.
        out_.pcm.reserve(static_cast<std::size_t>(shape.reserveFrames) * static_cast<std::size_t>(out_.channels) *
                         static_cast<std::size_t>(pcmBytes(out_.depth)));
    }
    void analysis(const float* const* planes, int channels, std::int64_t frames) override {
        if (!fromMix_) return;
        constexpr std::int64_t kBlock = 1024;
        float mono[kBlock];
        const float fc = static_cast<float>(channels);
        for (std::int64_t at = 0; at < frames; at += kBlock) {
            const std::int64_t n = std::min(kBlock, frames - at);
            std::fill(mono, mono + n, 0.0f);
            // Each channel adds its share, so the sum is the average: 0.5 and 0.25 in stereo give
            // 0.375.
            for (int ch = 0; ch < channels; ++ch)
                for (std::int64_t i = 0; i < n; ++i) mono[i] += cleanSample(planes[ch][at + i]) / fc;
            appendLittleEndian<float, std::uint32_t>(out_.pcm, mono, n, 4, 0);
        }
    }
    void playback(const std::int16_t*, std::int64_t) override {}
    void deepPlayback(const void* samples, std::int64_t frames) override {
        if (fromMix_) return;
        // Values, not frames: 1000 stereo frames are 2000 values.
        const std::int64_t n = frames * out_.channels;
        switch (out_.depth) {
        case PcmDepth::int16:
            appendLittleEndian<std::int16_t, std::uint16_t>(out_.pcm, static_cast<const std::int16_t*>(samples), n, 2, 0);
            break;
        case PcmDepth::int24:
            appendLittleEndian<std::int32_t, std::uint32_t>(out_.pcm, static_cast<const std::int32_t*>(samples), n, 3, 8);
            break;
        case PcmDepth::int32:
            appendLittleEndian<std::int32_t, std::uint32_t>(out_.pcm, static_cast<const std::int32_t*>(samples), n, 4, 0);
            break;
        case PcmDepth::float32:
            appendLittleEndian<float, std::uint32_t>(out_.pcm, static_cast<const float*>(samples), n, 4, 0);
            break;
        case PcmDepth::float64:
            appendLittleEndian<double, std::uint64_t>(out_.pcm, static_cast<const double*>(samples), n, 8, 0);
            break;
        }
    }

    bool fromMix() const { return fromMix_; }

private:
    MovieSound& out_;
    // Decides which of analysis and deepPlayback writes; the other returns at once, so samples are
    // not stored twice.
    bool fromMix_;
};

} // namespace

AudioResult<MovieSound> decodeMovieSound(const QString& path, const SoundLimits& limits, const FileVersion& version,
                                         const std::atomic<bool>* cancel) {
    AudioResult<MovieSound> result;
    // A header can still claim more than memory holds: an allocation failure is a refusal
    // like any other.
    try {
        DecodeRequest request;
        request.limits = limits;
        request.sourceDepth = true;
        request.version = version;
        request.cancel = cancel;
        // Each pass has its own `out` and sink, so nothing of an abandoned first pass reaches the
        // result. The second pass cannot repeat, as its sink reports fromMix(), and a decoding
        // error ends the loop in either pass.
        for (const bool fromMix : {false, true}) {
            MovieSound out;
            MovieSamples sink(out, fromMix);
            request.playback = !fromMix;
            const DecodeOutcome outcome = decodeSound(path, request, sink);
            // A converter that gave up midway: once more, from the mix throughout.
            if (outcome.error.isEmpty() && !outcome.playbackOk && !sink.fromMix()) continue;
            out.cut = outcome.cut;
            result.value = std::move(out);
            result.error = outcome.error;
            break;
        }
        return result;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Leaving the try block has already released the samples gathered so far, so the message is
    // built with that memory free again.
    result = {};
    result.error = outOfMemory(path);
    return result;
}

} // namespace orvane

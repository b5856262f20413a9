#include "Audio.h"

#include "MediaFiles.h"
#include "Player.h"
#include "SoundDecoder.h"
#include "SpectrumBuilder.h"
#include "WaveformBuckets.h"

#include "model/ShownText.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <iterator>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

namespace orvane {

void silenceMediaLogs() { av_log_set_level(AV_LOG_QUIET); }

QString loadingFailed(const QString& path, const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr || dynamic_cast<const std::length_error*>(&e) != nullptr)
        return outOfMemory(path);
    return QStringLiteral("Cannot load the sound file \u201C%1\u201D: loading it failed (%2).")
        .arg(shownFileName(path), boundedText(QString::fromLocal8Bit(e.what())));
}

namespace {

// Frames mixed at a time: the block's mix and peaks stay in the first-level cache.
constexpr std::int64_t kMixBlock = 1024;

// Mixes `n` frames from `offset` on: mono[i] is the sum of the channels' samples, each
// divided by the channel count, added in channel order; peak[i] the largest absolute
// sample of any channel. Samples are cleaned first (cleanSample).
void mixBlock(const float* const* planes, int channels, std::int64_t offset, std::int64_t n, float* mono, float* peak) {
    const float fc = static_cast<float>(channels);
    const float* s = planes[0] + offset;
    for (std::int64_t i = 0; i < n; ++i) {
        const float v = cleanSample(s[i]);
        peak[i] = std::max(0.0f, std::fabs(v));
        mono[i] = 0.0f + v / fc; // as if added to a zeroed sum: -0 becomes +0
    }
    for (int ch = 1; ch < channels; ++ch) {
        s = planes[ch] + offset;
        for (std::int64_t i = 0; i < n; ++i) {
            const float v = cleanSample(s[i]);
            peak[i] = std::max(peak[i], std::fabs(v));
            mono[i] += v / fc;
        }
    }
}

std::int16_t toPcm16(float v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

// Keeps the whole decoded sound: the mono mix, each frame's peak and the listening copy.
class WholeSound final : public DecodeSink {
public:
    explicit WholeSound(DecodedSound& out) : out_(out) {}

    void begin(const DecodedShape& shape) override {
        out_.sampleRate = shape.sampleRate;
        out_.channels = shape.channels;
        out_.playbackChannels = shape.playbackChannels;
        const auto frames = static_cast<std::size_t>(shape.reserveFrames);
        out_.mono.reserve(frames);
        out_.framePeaks.reserve(frames);
        playback_.reserve(frames * static_cast<std::size_t>(shape.playbackChannels));
    }
    void analysis(const float* const* planes, int channels, std::int64_t frames) override {
        float mono[kMixBlock], peak[kMixBlock];
        for (std::int64_t at = 0; at < frames; at += kMixBlock) {
            const std::int64_t n = std::min(kMixBlock, frames - at);
            mixBlock(planes, channels, at, n, mono, peak);
            out_.mono.insert(out_.mono.end(), mono, mono + n);
            out_.framePeaks.insert(out_.framePeaks.end(), peak, peak + n);
        }
    }
    void playback(const std::int16_t* samples, std::int64_t frames) override {
        playback_.insert(playback_.end(), samples, samples + frames * out_.playbackChannels);
    }

    std::vector<std::int16_t>& pcm() { return playback_; }

private:
    DecodedSound& out_;
    std::vector<std::int16_t> playback_;
};

// The one pass of loading a track: each block of frames is mixed, its peaks go into the
// waveform's buckets and its mix into the spectrum, at the file's own rate, and the
// listening copy is written once (to a file when it is long: ListeningCopy). Nothing of the
// length of the sound is held but the spectrum.
class TrackAnalysis final : public DecodeSink {
public:
    explicit TrackAnalysis(int buckets) : buckets_(buckets) {}

    void begin(const DecodedShape& shape) override {
        shape_ = shape;
        spectrum_.emplace(shape.sampleRate, shape.reserveFrames, SpectrumBuilder::Worker::ownThreads);
        waveform_.emplace(buckets_, shape.claimedFrames, shape.maxFrames);
        if (shape.playbackChannels > 0) {
            // Without a converter of its own (a layout it cannot mix down) the listening copy
            // is the mono mix, brought to the listening rate.
            ownPlayback_ = !shape.playbackConverted;
            if (ownPlayback_) {
                shape_.playbackChannels = 1;
                if (shape.playbackRate != shape.sampleRate) startResampling();
            }
            const std::int64_t expected =
                shape.reserveFrames > 0 ? (shape.reserveFrames * shape_.playbackRate / shape.sampleRate + 1) * shape_.playbackChannels : 0;
            playback_.emplace(expected);
        }
    }
    void analysis(const float* const* planes, int channels, std::int64_t frames) override {
        float mono[kMixBlock], peak[kMixBlock];
        for (std::int64_t at = 0; at < frames; at += kMixBlock) {
            const std::int64_t n = std::min(kMixBlock, frames - at);
            mixBlock(planes, channels, at, n, mono, peak);
            waveform_->add({peak, static_cast<std::size_t>(n)});
            spectrum_->add(mono, n);
            if (ownPlayback_) listenTo(mono, n);
        }
    }
    void playback(const std::int16_t* samples, std::int64_t frames) override {
        if (!ownPlayback_) playback_->append(samples, frames * shape_.playbackChannels);
    }

    // The result of a finished decode.
    AnalysedSound finish(const QString& path, const DecodeOutcome& outcome) {
        if (ownPlayback_ && resampler_) listenTo(nullptr, 0); // what the resampler still holds
        AnalysedSound s;
        s.path = path;
        s.version = outcome.version;
        s.sampleRate = shape_.sampleRate;
        s.duration = static_cast<double>(outcome.frames) / shape_.sampleRate;
        s.peaks = waveform_->finish();
        s.spectrum = std::make_shared<const Spectrum>(spectrum_->finish());
        // A converter that failed midway leaves a listening copy shorter than the sound:
        // none then, and the track keeps time silently.
        if (playback_ && (outcome.playbackOk || ownPlayback_) && playback_->samples() > 0) {
            s.playback = playback_->finish();
            s.playbackChannels = shape_.playbackChannels;
            s.playbackRate = shape_.playbackRate;
        }
        return s;
    }

private:
    void startResampling() {
        AVChannelLayout mono{};
        av_channel_layout_default(&mono, 1);
        SwrContext* r = nullptr;
        const bool made = swr_alloc_set_opts2(&r, &mono, AV_SAMPLE_FMT_FLT, shape_.playbackRate, &mono, AV_SAMPLE_FMT_FLT,
                                              shape_.sampleRate, 0, nullptr) >= 0 &&
                          swr_init(r) >= 0;
        resampler_.reset(r);
        av_channel_layout_uninit(&mono);
        if (made) return;
        // Heard at the file's own rate, then.
        resampler_.reset();
        shape_.playbackRate = shape_.sampleRate;
    }

    // A block of the mix into the listening copy (none: what the resampler still holds).
    void listenTo(const float* mono, std::int64_t n) {
        if (resampler_) {
            // Room for all it can give now: the input is always taken whole.
            const int room = std::max(swr_get_out_samples(resampler_.get(), static_cast<int>(n)), 1);
            resampled_.resize(static_cast<std::size_t>(room));
            auto* out = reinterpret_cast<std::uint8_t*>(resampled_.data());
            const auto* in = reinterpret_cast<const std::uint8_t*>(mono);
            const int got = swr_convert(resampler_.get(), &out, room, mono ? &in : nullptr, static_cast<int>(n));
            mono = resampled_.data();
            n = std::max(got, 0);
        }
        std::int16_t pcm[kMixBlock];
        for (std::int64_t at = 0; at < n; at += kMixBlock) {
            const std::int64_t m = std::min(kMixBlock, n - at);
            std::transform(mono + at, mono + at + m, pcm, toPcm16);
            playback_->append(pcm, m);
        }
    }

    int buckets_;
    DecodedShape shape_;
    media::SwrPtr resampler_; // of the own listening copy, to the listening rate
    std::vector<float> resampled_;
    std::optional<SpectrumBuilder> spectrum_;
    std::optional<WaveformBuckets> waveform_;
    bool ownPlayback_ = false;
    std::optional<ListeningCopyWriter> playback_;
};

template <class T, class F>
AudioResult<T> refusingFailures(const QString& path, F&& work) {
    // A header can still claim more than memory holds (a long sound at a high rate on a
    // small machine), and the system can refuse the spectrum a thread: such a failure is a
    // refusal like any other.
    AudioResult<T> result;
    try {
        return work();
    } catch (const std::exception& e) {
        result.error = loadingFailed(path, e);
    }
    return result;
}

} // namespace

AudioResult<DecodedSound> decodeSoundFile(const QString& path, const SoundLimits& limits) {
    return refusingFailures<DecodedSound>(path, [&] {
        AudioResult<DecodedSound> result;
        DecodedSound& out = result.value;
        WholeSound sink(out);
        DecodeRequest request;
        request.limits = limits;
        const DecodeOutcome outcome = decodeSound(path, request, sink);
        out.cut = outcome.cut;
        if (!outcome.error.isEmpty()) {
            result.error = outcome.error;
            return result;
        }
        // The listening copy: the converter's, or the mono mix when it could not convert.
        auto& pcm = sink.pcm();
        if (!outcome.playbackOk) {
            out.playbackChannels = 1;
            pcm.resize(out.mono.size());
            std::transform(out.mono.begin(), out.mono.end(), pcm.begin(), toPcm16);
        }
        out.playback = std::make_shared<const std::vector<std::int16_t>>(std::move(pcm));
        return result;
    });
}

AudioResult<AnalysedSound> analyseSoundFile(const QString& path, int buckets, bool withPlayback,
                                            const SoundLimits& limits, const std::atomic<bool>* cancel) {
    return refusingFailures<AnalysedSound>(path, [&] {
        AudioResult<AnalysedSound> result;
        TrackAnalysis sink(buckets);
        DecodeRequest request;
        request.limits = limits;
        request.playback = withPlayback;
        request.maxPlaybackRate = kMaxListeningRate;
        request.cancel = cancel;
        const DecodeOutcome outcome = decodeSound(path, request, sink);
        if (!outcome.error.isEmpty())
            result.error = outcome.error;
        else
            result.value = sink.finish(path, outcome);
        return result;
    });
}

std::unique_ptr<AudioTrack> makeAudioTrack(AnalysedSound&& sound, PlayerOutput output) {
    auto track = std::make_unique<AudioTrack>();
    track->path = std::move(sound.path);
    track->version = sound.version;
    track->sampleRate = sound.sampleRate;
    track->duration = sound.duration;
    track->peaks = std::move(sound.peaks);
    track->spectrum = std::move(sound.spectrum);
    if (sound.playback && !sound.playback->empty())
        track->player = makeSoundPlayer(std::move(sound.playback), sound.playbackChannels, sound.playbackRate,
                                        output == PlayerOutput::defaultDevice);
    else
        track->player = std::make_unique<AudioSinkPlayer>(sound.duration);
    return track;
}

AudioResult<std::unique_ptr<AudioTrack>> loadAudioTrack(const QString& path, int buckets, PlayerOutput output,
                                                        const SoundLimits& limits) {
    return refusingFailures<std::unique_ptr<AudioTrack>>(path, [&] {
        AudioResult<std::unique_ptr<AudioTrack>> result;
        auto analysed = analyseSoundFile(path, buckets, output == PlayerOutput::defaultDevice, limits);
        if (!analysed.ok())
            result.error = analysed.error;
        else
            result.value = makeAudioTrack(std::move(analysed.value), output);
        return result;
    });
}

} // namespace orvane

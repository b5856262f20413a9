#pragma once
// Loading a sound file: decoding with the FFmpeg libraries, the mono mix, the waveform
// peaks, the spectrum analysis and the player of the loaded track.

#include "ListeningCopy.h"

#include "model/AudioRecords.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <vector>

namespace orvane {

// The longest sound that is decoded, in seconds: the project's 600 s limit plus a
// margin. Anything after it is cut and never decoded.
inline constexpr double kMaxSoundSeconds = 601;

// What a sound file may make the decoder do. Rates above the largest studio rate and
// channel counts beyond any real layout are refused before anything is allocated; the
// file size is bounded by 601 s of the largest sound accepted (192 kHz, 8 channels of
// 32-bit samples: 3.7 GB), so a huge file is refused before FFmpeg reads any of it.
inline constexpr int kMaxSoundSampleRate = 192000;
inline constexpr int kMaxSoundChannels = 64;
inline constexpr std::int64_t kMaxSoundFileBytes = std::int64_t{4} << 30; // 4 GiB

// Bounds on what one decode may read and keep. Time is not among them: a long sound on a
// slow disk or a busy machine takes what it takes, and only whoever asked gives it up. What
// a regular local file can make the decoder do is bounded by its bytes instead: its size,
// the bytes read without any sound, and kMaxSoundSeconds of sound (a file that keeps
// growing while it is read ends at one of these).
struct SoundLimits {
    std::int64_t maxFileBytes = kMaxSoundFileBytes;
    std::int64_t probeBytes = 1 << 20; // bytes FFmpeg may read to find the streams
    // Bytes read without any sound decoded (opening included) before the file is refused.
    std::int64_t maxBytesWithoutSound = std::int64_t{64} << 20;
};

// Turns FFmpeg's own log off for the whole process (headless runs and tests call it).
void silenceMediaLogs();

// The message of a load of `path` that failed by an exception: out of memory, or the
// system's reason (a thread it would not start).
QString loadingFailed(const QString& path, const std::exception& e);

// A whole sound file, decoded.
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0;               // of the file
    std::vector<float> mono;        // the channels mixed in channel order, one per frame
    std::vector<float> framePeaks;  // per frame: the largest absolute sample of any channel
    // For listening: interleaved 16-bit samples, one or two channels.
    std::shared_ptr<const std::vector<std::int16_t>> playback;
    int playbackChannels = 0;
    bool cut = false;               // longer than kMaxSoundSeconds; the rest was not decoded
    std::int64_t frames() const { return static_cast<std::int64_t>(mono.size()); }
};

// The outcome of decoding or loading: a value, or a message saying why there is none.
template <class T>
struct AudioResult {
    T value{};
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

// Decodes the file at `path` (a local path, never a URL). Only a regular local file is
// opened, once, by this program, and FFmpeg reads it through that descriptor alone, by
// audio demuxers only. Non-finite
// samples read as 0, and levels beyond +-1e6 (only corrupt data has them) are held
// there. Buffers grow with what is really decoded; what a header claims only sizes a
// first reservation, itself bounded by kMaxSoundSeconds at kMaxSoundSampleRate. Errors
// name the file and say which refusal it was: missing, not a regular file, unreadable,
// empty, too large, not a sound, a rate or channel count out of range, no sound in the
// bytes read so far, out of memory, undecodable, or without any sound in it.
AudioResult<DecodedSound> decodeSoundFile(const QString& path, const SoundLimits& limits = {});

// Waveform peaks of decoded frames: bucket k holds the largest value of the frames u
// with u * buckets / n == k (integer quotient), then every bucket is divided by the
// loudest (taken as at least 0.0001) and capped at 1. `buckets` below 0 reads as 0.
std::vector<float> waveformPeaks(std::span<const float> framePeaks, int buckets);

// The spectrum of a mono sound (64 logarithmic bins per 512-sample hop). Empty when the
// rate is not above 40 Hz (no bin lies between 20 Hz and half the rate), there are no
// samples, or the transform cannot be set up.
Spectrum analyzeSpectrum(std::span<const float> mono, double sampleRate);

// Which audio output a loaded track's player uses.
enum class PlayerOutput { defaultDevice, none };

// The highest rate a loaded track is heard at. Above it lies nothing anyone hears, and a
// listening copy at a studio rate would be four times the memory for nothing: a file at a
// higher rate is resampled to it for listening only. Its spectrum and waveform are the
// file's own, at its own rate, and a movie's sound is decoded afresh from the file (decodeMovieSound).
inline constexpr int kMaxListeningRate = 48000;

// Everything of a loaded track but its player: what a load gives back from any thread.
struct AnalysedSound {
    QString path;
    FileVersion version;             // of the file as it was read
    int sampleRate = 0;              // of the file and its spectrum
    double duration = 0;             // seconds of decoded sound
    std::vector<float> peaks;
    std::shared_ptr<const Spectrum> spectrum = std::make_shared<const Spectrum>();
    // For listening: interleaved 16-bit samples, one or two channels; none when not asked for.
    std::shared_ptr<const ListeningCopy> playback;
    int playbackChannels = 0;
    int playbackRate = 0;
};

// Decodes and analyses a sound file in one pass: the channels are mixed, the waveform
// peaks gathered and the spectrum worked out as frames arrive, and only the summaries
// (and the listening samples, when `withPlayback`) are kept. Any thread; `cancel`, when
// given and set, stops it early with an error. Peaks and spectrum are those of
// waveformPeaks and analyzeSpectrum of the whole decoded sound, except that the peaks'
// buckets are those of the length the container claims whenever it comes true (see
// WaveformBuckets). The listening samples are at most at kMaxListeningRate.
AudioResult<AnalysedSound> analyseSoundFile(const QString& path, int buckets, bool withPlayback,
                                            const SoundLimits& limits = {},
                                            const std::atomic<bool>* cancel = nullptr);

// The track of an analysed sound, with its player: on the default output when asked for and
// there are listening samples, else a silent clock as long as the sound. Main thread (the
// player lives there).
std::unique_ptr<AudioTrack> makeAudioTrack(AnalysedSound&& sound, PlayerOutput output);

// Loads a sound file into a track: analyseSoundFile, then makeAudioTrack, on the calling
// thread. `output` none gives a player that is a silent clock, and keeps no listening
// samples. A failure anywhere on the way (memory, a thread refused) is an error, never an
// exception.
AudioResult<std::unique_ptr<AudioTrack>> loadAudioTrack(const QString& path,
                                                        int buckets = kWaveformBuckets,
                                                        PlayerOutput output = PlayerOutput::defaultDevice,
                                                        const SoundLimits& limits = {});

} // namespace orvane

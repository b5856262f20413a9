#pragma once
// The player of a loaded sound: decoded 16-bit PCM played through the audio output.
// Without an output device (or one that cannot take the sound's format) it is a silent
// clock: it keeps time as if it played, and nothing fails or is printed.

#include "model/SoundPlayer.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace orvane {

class PcmSource;

class AudioSinkPlayer : public QObject, public SoundPlayer {
public:
    // `pcm` holds interleaved samples of `channels` channels (1 or 2) at `sampleRate`.
    // A null `device` makes a silent clock.
    AudioSinkPlayer(std::shared_ptr<const std::vector<std::int16_t>> pcm, int channels, int sampleRate,
                    const QAudioDevice& device);
    // A silent clock `seconds` long, for a sound that nobody listens to.
    explicit AudioSinkPlayer(double seconds);
    ~AudioSinkPlayer() override;

    void playAt(double position) override;
    void playAfter(double delay) override;
    void stop() override;
    bool isPlaying() const override;
    double currentTime() const override;

    // Length of the sound in seconds.
    double duration() const { return duration_; }
    // True when no sound reaches an output.
    bool isSilentClock() const { return sink_ == nullptr; }
    // True while a delayed start waits.
    bool isStartPending() const { return delay_.isActive(); }

private:
    void start(double position);

    std::shared_ptr<const std::vector<std::int16_t>> pcm_;
    int channels_;
    int sampleRate_;
    double duration_;
    QTimer delay_;
    QElapsedTimer clock_;
    double startPosition_ = 0;
    bool playing_ = false;
    std::unique_ptr<PcmSource> source_;
    std::unique_ptr<QAudioSink> sink_;
};

// A player of decoded sound, on the default output when `useOutputDevice` and one
// exists, else a silent clock. None when there is nothing to play.
std::unique_ptr<SoundPlayer> makeSoundPlayer(std::shared_ptr<const std::vector<std::int16_t>> pcm,
                                             int channels, int sampleRate, bool useOutputDevice);

} // namespace orvane

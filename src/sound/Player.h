#pragma once
// The player of a loaded sound: decoded 16-bit PCM played through the audio output.
// Without an output device (or one that cannot take the sound's format) it is a silent
// clock: it keeps time as if it played, and nothing fails or is printed.

#include "ListeningCopy.h"

#include "model/SoundPlayer.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;

namespace orvane {

// Hands an audio sink the samples of a listening copy from a start frame on; the end of
// the samples ends playing.
class PcmSource : public QIODevice {
public:
    PcmSource(std::shared_ptr<const ListeningCopy> pcm, int channels);
    void rewindTo(qint64 frame);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const ListeningCopy> pcm_;
    qint64 channels_;
    qint64 at_ = 0; // the next sample
};

class AudioSinkPlayer : public QObject, public SoundPlayer {
public:
    // `pcm` holds interleaved samples of `channels` channels (1 or 2) at `sampleRate`.
    // A null `device` makes a silent clock.
    AudioSinkPlayer(std::shared_ptr<const ListeningCopy> pcm, int channels, int sampleRate, const QAudioDevice& device);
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

    std::shared_ptr<const ListeningCopy> pcm_;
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
std::unique_ptr<SoundPlayer> makeSoundPlayer(std::shared_ptr<const ListeningCopy> pcm, int channels, int sampleRate,
                                             bool useOutputDevice);

} // namespace orvane

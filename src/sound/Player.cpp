/*
 * Plays a listening copy through an audio output or, without a usable one, just keeps time. The
 * sink pulls bytes from PcmSource, which reads the copy from its own position on. The current time
 * is the start position plus what the sink has processed, or plus the clock's elapsed time when
 * there is no sink. The sink and its source are made together, so a check of the sink covers both.
 */
#include "Player.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

PcmSource::PcmSource(std::shared_ptr<const ListeningCopy> pcm, int channels)
    : pcm_(std::move(pcm)), channels_(std::max(channels, 1)) {}

// Frame 100 of a stereo sound is sample 200. The clamp keeps the position inside the copy, so a
// start past the end finds no data rather than a negative remainder.
void PcmSource::rewindTo(qint64 frame) { at_ = std::clamp<qint64>(frame * channels_, 0, pcm_->samples()); }

qint64 PcmSource::bytesAvailable() const { return (pcm_->samples() - at_) * 2 + QIODevice::bytesAvailable(); }

qint64 PcmSource::readData(char* data, qint64 maxSize) {
    // Whole samples only; the sink asks again for the rest.
    const std::int64_t n = std::min<std::int64_t>(maxSize / 2, pcm_->samples() - at_);
    if (n <= 0) return 0;
    // `data` is a plain byte pointer that need not be aligned for 16-bit samples, so they pass
    // through this buffer.
    std::int16_t buffer[4096];
    std::int64_t done = 0;
    while (done < n) {
        const std::int64_t got = pcm_->read(at_, buffer, std::min<std::int64_t>(n - done, 4096));
        // A copy that cannot be read further ends the loop; what was read before still goes out.
        if (got <= 0) break;
        std::memcpy(data + done * 2, buffer, static_cast<std::size_t>(got) * 2);
        at_ += got;
        done += got;
    }
    return done * 2;
}

AudioSinkPlayer::AudioSinkPlayer(std::shared_ptr<const ListeningCopy> pcm, int channels, int sampleRate,
                                 const QAudioDevice& device)
    : pcm_(std::move(pcm)), channels_(std::max(channels, 1)), sampleRate_(std::max(sampleRate, 1)) {
    if (!pcm_) pcm_ = ListeningCopy::inMemory({});
    // The integer division drops an incomplete last frame: 96001 stereo samples at 48 kHz are
    // 48000 frames, 1 second.
    duration_ = static_cast<double>(pcm_->samples() / channels_) / sampleRate_;
    delay_.setSingleShot(true);
    QObject::connect(&delay_, &QTimer::timeout, this, [this] { start(0); });
    // From here on a missing device or an unsupported format leaves the sink null, and the player
    // runs as a silent clock.
    if (device.isNull()) return;
    QAudioFormat format;
    format.setSampleRate(sampleRate_);
    format.setChannelCount(channels_);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return;
    source_ = std::make_unique<PcmSource>(pcm_, channels_);
    source_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State s) {
        // The data ran out: the sound has played to its end.
        if (s == QAudio::IdleState && playing_) stop();
    });
}

// The null device keeps this player silent; the empty copy's duration of 0 is then replaced by the
// one asked for.
AudioSinkPlayer::AudioSinkPlayer(double seconds) : AudioSinkPlayer(nullptr, 1, 1, QAudioDevice()) {
    duration_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}

AudioSinkPlayer::~AudioSinkPlayer() {
    delay_.stop();
    if (sink_) sink_->stop();
}

void AudioSinkPlayer::start(double position) {
    // NaN would pass through the clamp unchanged, so it is turned into 0 first.
    const double p = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, duration_);
    startPosition_ = p;
    playing_ = true;
    clock_.start();
    if (sink_) {
        // The sink lets go of the source before its position moves. Starting again also counts
        // processed time from 0, which currentTime() adds to the start position.
        sink_->stop();
        source_->rewindTo(static_cast<qint64>(std::floor(p * sampleRate_)));
        sink_->start(source_.get());
    }
}

void AudioSinkPlayer::playAt(double position) {
    delay_.stop();
    start(position);
}

void AudioSinkPlayer::playAfter(double delay) {
    stop();
    // Rounded up so the sound does not start early: 0.0123 s becomes 13 ms. The cap of a million
    // seconds gives 1e9 ms, which still fits an int.
    const double ms = std::ceil(std::clamp(std::isnan(delay) ? 0.0 : delay, 0.0, 1.0e6) * 1000.0);
    delay_.start(static_cast<int>(ms));
}

void AudioSinkPlayer::stop() {
    delay_.stop();
    // Read while `playing_` is still true and the sink still runs; afterwards currentTime() would
    // return the old start position.
    if (playing_) startPosition_ = currentTime(); // a stopped player stays where it was
    playing_ = false;
    if (sink_) sink_->stop();
}

bool AudioSinkPlayer::isPlaying() const {
    if (!playing_) return false;
    // A silent clock plays until its time passes the end.
    return sink_ || startPosition_ + clock_.nsecsElapsed() * 1e-9 < duration_;
}

double AudioSinkPlayer::currentTime() const {
    if (!playing_) return startPosition_;
    const double played = sink_ ? static_cast<double>(sink_->processedUSecs()) * 1e-6
                                : static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    return std::min(startPosition_ + played, duration_);
}

namespace {

// The default output, asked without letting the audio backend print: without a sound
// server it warns once while it sets itself up, and a missing output is no fault here.
QAudioDevice quietDefaultOutput() {
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // The message handler belongs to the whole process, so the previous one returns as soon as the
    // device is known.
    qInstallMessageHandler(previous);
    return device;
}

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer(std::shared_ptr<const ListeningCopy> pcm, int channels, int sampleRate,
                                             bool useOutputDevice) {
    // Callers get null for a sound with nothing to play.
    if (!pcm || pcm->empty() || channels < 1 || sampleRate < 1) return nullptr;
    const QAudioDevice device = useOutputDevice ? quietDefaultOutput() : QAudioDevice();
    return std::make_unique<AudioSinkPlayer>(std::move(pcm), channels, sampleRate, device);
}

} // namespace orvane

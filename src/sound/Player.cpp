#include "Player.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

// Hands the sink the PCM from a start frame on; the end of the data ends playing.
class PcmSource : public QIODevice {
public:
    PcmSource(std::shared_ptr<const std::vector<std::int16_t>> pcm, int channels)
        : pcm_(std::move(pcm)), frameBytes_(static_cast<qint64>(channels) * 2) {}

    void rewindTo(qint64 frame) {
        const qint64 total = static_cast<qint64>(pcm_->size()) * 2;
        offset_ = std::clamp<qint64>(frame * frameBytes_, 0, total);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return static_cast<qint64>(pcm_->size()) * 2 - offset_ + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 total = static_cast<qint64>(pcm_->size()) * 2;
        const qint64 n = std::min(maxSize, total - offset_);
        if (n <= 0) return 0;
        std::memcpy(data, reinterpret_cast<const char*>(pcm_->data()) + offset_, static_cast<std::size_t>(n));
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<const std::vector<std::int16_t>> pcm_;
    qint64 frameBytes_;
    qint64 offset_ = 0;
};

AudioSinkPlayer::AudioSinkPlayer(std::shared_ptr<const std::vector<std::int16_t>> pcm, int channels,
                                 int sampleRate, const QAudioDevice& device)
    : pcm_(std::move(pcm)), channels_(std::max(channels, 1)), sampleRate_(std::max(sampleRate, 1)) {
    if (!pcm_) pcm_ = std::make_shared<const std::vector<std::int16_t>>();
    duration_ = static_cast<double>(pcm_->size() / static_cast<std::size_t>(channels_)) / sampleRate_;
    delay_.setSingleShot(true);
    QObject::connect(&delay_, &QTimer::timeout, this, [this] { start(0); });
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

AudioSinkPlayer::AudioSinkPlayer(double seconds) : AudioSinkPlayer(nullptr, 1, 1, QAudioDevice()) {
    duration_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}

AudioSinkPlayer::~AudioSinkPlayer() {
    delay_.stop();
    if (sink_) sink_->stop();
}

void AudioSinkPlayer::start(double position) {
    const double p = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, duration_);
    startPosition_ = p;
    playing_ = true;
    clock_.start();
    if (sink_) {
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
    const double ms = std::ceil(std::clamp(std::isnan(delay) ? 0.0 : delay, 0.0, 1.0e6) * 1000.0);
    delay_.start(static_cast<int>(ms));
}

void AudioSinkPlayer::stop() {
    delay_.stop();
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
    qInstallMessageHandler(previous);
    return device;
}

} // namespace

std::unique_ptr<SoundPlayer> makeSoundPlayer(std::shared_ptr<const std::vector<std::int16_t>> pcm,
                                             int channels, int sampleRate, bool useOutputDevice) {
    if (!pcm || pcm->empty() || channels < 1 || sampleRate < 1) return nullptr;
    const QAudioDevice device = useOutputDevice ? quietDefaultOutput() : QAudioDevice();
    return std::make_unique<AudioSinkPlayer>(std::move(pcm), channels, sampleRate, device);
}

} // namespace orvane

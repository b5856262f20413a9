#pragma once
// The plain records of the project's sound: the spectrum of a loaded sound, the loaded
// track itself, the listened bands, the links from bands to targets and the target a
// link derives. The work on them (decoding, analysis, envelopes, playback) lives in the
// sound layer; the project model only holds these values.

#include "FileVersion.h"
#include "Param.h"
#include "ScreenLook.h"
#include "SoundPlayer.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kSpectrumBins = 64;
inline constexpr int kSpectrumHop = 512;
inline constexpr int kSpectrumFFTSize = 2048;
// The number of waveform peaks every track keeps for the timeline.
inline constexpr int kWaveformBuckets = 3000;

// The analysis of a sound: for every 512-sample hop the energy in 64 logarithmic bins
// between 20 Hz and fMax.
struct Spectrum {
    double fMax = 20000;     // upper frequency of the analysis, Hz
    double rate = 86;        // analysis frames per second
    std::int64_t frames = 0; // number of analysis frames
    std::vector<float> power; // frames x 64, frame-major
    float peak = 1;          // largest power value, at least 1e-12 (1 without frames)

    // The spectrum of nothing: no frames.
    static Spectrum empty() { return Spectrum{}; }

    // The 65 bin edges in Hz: 20, then 20 * (fMax / 20)^(k / 64); the last is fMax.
    std::array<double, kSpectrumBins + 1> edges() const;
    // The share 0...1 of each bin's logarithmic width that the range low...high covers
    // (the ends may come in either order).
    std::array<double, kSpectrumBins> weights(double low, double high) const;
    // Bar heights 0...1 of the moment t seconds into the sound: the 60 dB below the
    // loudest value of the whole sound. Zeros before the start and past the end.
    std::array<double, kSpectrumBins> bars(double t) const;

    friend bool operator==(const Spectrum&, const Spectrum&) = default;
};

// A fresh number for every track made in this process; never reused, so caches keyed
// by it cannot confuse a new track with a freed one.
std::uint64_t nextAudioTrackSerial();

// A loaded sound. Immutable after loading except for its player, which the transport
// drives. Not copyable: one track, one player.
struct AudioTrack {
    QString path;                           // the file the sound was loaded from
    double duration = 0;                    // seconds of decoded sound
    int sampleRate = 0;                     // of the decoded sound
    std::vector<float> peaks;               // waveform summary, 0...1 each
    std::shared_ptr<const Spectrum> spectrum = std::make_shared<const Spectrum>();
    std::unique_ptr<SoundPlayer> player;    // none when no player could be made
    // The version of the file the sound was read from; one that does not exist for a
    // track made by other means than loading a file (its file is then taken as it is).
    FileVersion version;
    const std::uint64_t serial = nextAudioTrackSerial();

    AudioTrack() = default;
    AudioTrack(const AudioTrack&) = delete;
    AudioTrack& operator=(const AudioTrack&) = delete;
};

// The sound a project names whose file could not be loaded (missing, unreadable, not
// sound): the project keeps naming it, at its offset, and says why it is not heard.
struct UnplayableSound {
    QString path;   // as the project names it
    QString reason; // the whole message, its file name already bounded
    friend bool operator==(const UnplayableSound&, const UnplayableSound&) = default;
};

// A listened frequency range of the sound, giving a level 0...1 over time.
struct AudioBand {
    QUuid id;
    QString name;
    double low = 20;       // Hz
    double high = 16000;   // Hz
    double gain = 1;       // multiplier of the normalised energy (negative acts as 0)
    double floor = 0.1;    // part of the range ignored at the bottom (0...0.95 effective)
    double attack = 0.02;  // rise time constant, seconds (0.001 at least)
    double release = 0.3;  // fall time constant, seconds (0.001 at least)

    // The nine ready-made bands, each with an id made once per run.
    static const std::vector<AudioBand>& presets();

    friend bool operator==(const AudioBand&, const AudioBand&) = default;
};

// What a link moves: a numeric parameter of one layer, or a value of the screen look.
// Derived from a link, never stored.
class LinkTarget {
public:
    enum class Kind { layer, screen };

    static LinkTarget layer(const QUuid& layerID, Param p) {
        LinkTarget t;
        t.kind_ = Kind::layer;
        t.layerID_ = layerID;
        t.param_ = p;
        return t;
    }
    static LinkTarget screen(LookParam v) {
        LinkTarget t;
        t.kind_ = Kind::screen;
        t.look_ = v;
        return t;
    }

    Kind kind() const { return kind_; }
    bool isLayer() const { return kind_ == Kind::layer; }
    bool isScreen() const { return kind_ == Kind::screen; }
    // Meaningful for layer targets only.
    const QUuid& layerID() const { return layerID_; }
    Param param() const { return param_; }
    // Meaningful for screen targets only.
    LookParam look() const { return look_; }

    // By case and payload: the unused payload of the other case never counts.
    friend bool operator==(const LinkTarget& a, const LinkTarget& b) {
        if (a.kind_ != b.kind_) return false;
        if (a.kind_ == Kind::screen) return a.look_ == b.look_;
        return a.layerID_ == b.layerID_ && a.param_ == b.param_;
    }

    std::size_t hash() const;

private:
    LinkTarget() = default;
    Kind kind_ = Kind::screen;
    QUuid layerID_;
    Param param_ = Param::posX;
    LookParam look_ = LookParam::glow;
};

// A link from a band to a target: at every frame the target gets level x amount.
struct AudioLink {
    QUuid id;
    QUuid band;                  // the band that drives it
    std::optional<QUuid> layer;  // the target layer; none for a screen-look value
    std::string param;           // a Param case name with a layer, a LookParam one without
    double amount = 0;           // offset at level 1, in the target's units; may be negative

    // The target named by layer and param; none for a name that is neither, or a look
    // name together with a layer id.
    std::optional<LinkTarget> target() const;

    friend bool operator==(const AudioLink&, const AudioLink&) = default;
};

// A new link's amount for a layer parameter: a quarter of the slider span, rounded to
// the parameter's step (halves away from zero).
double defaultLinkAmount(Param p);
// A new link's amount for a look value: 1 for glow, 0.5 for the others.
double defaultLinkAmount(LookParam v);
// Either of the above, by the target's case.
double defaultLinkAmount(const LinkTarget& t);

} // namespace orvane

template <>
struct std::hash<orvane::LinkTarget> {
    std::size_t operator()(const orvane::LinkTarget& t) const noexcept { return t.hash(); }
};

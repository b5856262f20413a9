/*
 * Works out which spectrum bins a frequency range covers, how tall the bars stand at a moment, and
 * which target a link names with what starting amount. The spectrum methods only read their
 * record, and weights() takes its bin bounds from edges(), so the two agree. The track counter and
 * the ready-made bands are the only state kept between calls.
 */
#include "AudioRecords.h"

#include "Numeric.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvane {

// --- Spectrum --------------------------------------------------------------------

std::array<double, kSpectrumBins + 1> Spectrum::edges() const {
    std::array<double, kSpectrumBins + 1> e{};
    e[0] = 20;
    // Equal ratios, not equal steps: with fMax 20000, edge 32 is 20 * sqrt(1000), about 632 Hz.
    for (int k = 1; k <= kSpectrumBins; ++k)
        e[k] = 20 * std::pow(fMax / 20, static_cast<double>(k) / kSpectrumBins);
    return e;
}

std::array<double, kSpectrumBins> Spectrum::weights(double low, double high) const {
    std::array<double, kSpectrumBins> w{};
    // A ceiling at or below 20 Hz leaves no bins (and would divide by zero below).
    if (!(fMax > 20)) return w;
    const double lo = std::max(std::min(low, high), 20.0);
    const double hi = std::min(std::max(low, high), fMax);
    const auto e = edges();
    const double lnLo = std::log(lo);
    // Keeps the range from turning inside out when clamping leaves hi below lo; a range wholly
    // above fMax then gives all zeros.
    const double lnHi = std::log(std::max(hi, lo + 1e-6));
    for (int i = 0; i < kSpectrumBins; ++i) {
        const double a = std::log(e[i]);
        const double b = std::log(e[i + 1]);
        // Overlap over bin width, in logarithms. With fMax 20000 a bin is about 0.108 wide, so 20
        // to 60 Hz (ln 3, about 1.099) fills ten bins and 0.18 of the eleventh.
        w[i] = std::max(0.0, (std::min(lnHi, b) - std::max(lnLo, a)) / (b - a));
    }
    return w;
}

std::array<double, kSpectrumBins> Spectrum::bars(double t) const {
    std::array<double, kSpectrumBins> out{};
    // Written as negated comparisons so that a NaN time also gives zeros.
    if (frames <= 0 || !(t >= 0) || !(t <= static_cast<double>(frames) / rate)) return out;
    // A time exactly at the end gives index `frames`, one past the last, hence the upper clamp.
    const std::int64_t f = std::min<std::int64_t>(
        std::max<std::int64_t>(saturatingTrunc<std::int64_t>(t * rate), 0), frames - 1);
    // Despite its name, this is the bottom of the 60 dB window: with peak 1 it is -60, so a power
    // of 0.001 (-30 dB) gives a bar of 0.5.
    const double top = 10 * std::log10(static_cast<double>(peak)) - 60;
    for (int b = 0; b < kSpectrumBins; ++b) {
        const double p = std::max(static_cast<double>(power[static_cast<std::size_t>(f * kSpectrumBins + b)]), 1e-12);
        out[b] = clamp01((10 * std::log10(p) - top) / 60);
    }
    return out;
}

// --- Tracks ------------------------------------------------------------------------

std::uint64_t nextAudioTrackSerial() {
    // Atomic, so tracks made on different threads still get different numbers; the first is 1.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// --- Bands ---------------------------------------------------------------------------

const std::vector<AudioBand>& AudioBand::presets() {
    static const std::vector<AudioBand> list = [] {
        const auto band = [](const char* name, double low, double high, double floor,
                             double attack, double release) {
            AudioBand b;
            // Runs once, inside the static's initialiser; a copied preset keeps this id until
            // given another.
            b.id = QUuid::createUuid();
            b.name = QString::fromUtf8(name);
            b.low = low;
            b.high = high;
            b.gain = 1;
            b.floor = floor;
            b.attack = attack;
            b.release = release;
            return b;
        };
        return std::vector<AudioBand>{
            band("Kick", 40, 120, 0.35, 0.005, 0.18),
            band("Sub", 20, 60, 0.3, 0.01, 0.2),
            band("Bass", 60, 250, 0.3, 0.01, 0.2),
            band("Low mids", 250, 500, 0.3, 0.01, 0.2),
            band("Mids", 500, 2000, 0.3, 0.01, 0.2),
            band("Snare and claps", 1500, 5000, 0.35, 0.005, 0.15),
            band("Highs", 2000, 6000, 0.3, 0.01, 0.2),
            band("Air", 6000, 16000, 0.3, 0.01, 0.2),
            band("Everything", 20, 16000, 0.1, 0.02, 0.3),
        };
    }();
    return list;
}

// --- Links ---------------------------------------------------------------------------

std::size_t LinkTarget::hash() const {
    // Mixes only what operator== compares, so equal targets hash alike; change the two together.
    std::size_t h = static_cast<std::size_t>(kind_);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    if (kind_ == Kind::screen) {
        mix(static_cast<std::size_t>(look_));
    } else {
        mix(static_cast<std::size_t>(qHash(layerID_)));
        mix(static_cast<std::size_t>(param_));
    }
    return h;
}

std::optional<LinkTarget> AudioLink::target() const {
    if (layer) {
        if (const auto p = enumFromString<Param>(param)) return LinkTarget::layer(*layer, *p);
        return std::nullopt;
    }
    if (const auto v = enumFromString<LookParam>(param)) return LinkTarget::screen(*v);
    return std::nullopt;
}

double defaultLinkAmount(Param p) {
    // Steps per unit (the step is its inverse); dividing by a whole number gives the
    // nearest double of results such as 0.24.
    double perUnit = 1;
    // Under the default of whole steps a span below 2 rounds to 0, so a finer parameter needs its
    // own case.
    switch (p) {
    case Param::freq:
    case Param::stampAspect:
    case Param::radiusDepth: perUnit = 100; break;
    case Param::decay: perUnit = 20; break;
    case Param::radiusFreq:
    case Param::loops: perUnit = 10; break;
    case Param::strokeWidth: perUnit = 2; break;
    default: break;
    }
    const Range r = paramRange(p);
    // A span of 0.95 at 100 steps per unit gives 23.75, rounded to 24, so 0.24.
    return roundHalfAway((r.hi - r.lo) / 4 * perUnit) / perUnit;
}

double defaultLinkAmount(LookParam v) { return v == LookParam::glow ? 1.0 : 0.5; }

double defaultLinkAmount(const LinkTarget& t) {
    return t.isLayer() ? defaultLinkAmount(t.param()) : defaultLinkAmount(t.look());
}

} // namespace orvane

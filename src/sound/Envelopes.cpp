/*
 * Turns a band's share of the spectrum into a smoothed 0 to 1 curve over time, and reads levels
 * from it. `computeEnvelope` needs the whole sound at once, because it scales by a loudness taken
 * over all frames. The cache therefore keeps one curve per band id and recomputes it when the
 * band's settings or the track change.
 */
#include "Envelopes.h"

#include "model/Numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {

Envelope computeEnvelope(const AudioBand& band, const Spectrum& spectrum) {
    const std::int64_t frames = spectrum.frames;
    if (frames < 1 || spectrum.power.size() < static_cast<std::size_t>(frames * kSpectrumBins)) return {};
    const auto w = spectrum.weights(band.low, band.high);

    std::vector<float> raw(static_cast<std::size_t>(frames));
    for (std::int64_t t = 0; t < frames; ++t) {
        const float* row = spectrum.power.data() + t * kSpectrumBins;
        double sum = 0;
        for (int i = 0; i < kSpectrumBins; ++i)
            if (w[i] > 0) sum += w[i] * static_cast<double>(row[i]);
        raw[static_cast<std::size_t>(t)] = static_cast<float>(std::sqrt(sum));
    }

    // The reference is the 98th percentile, so a few peaks cannot squash the rest.
    std::vector<float> sorted = raw;
    // An index into the sorted values: 10 frames give 9.8, cut to 9; a single frame gives 0.
    const auto at = static_cast<std::size_t>(std::min<std::int64_t>(frames - 1, saturatingTrunc<std::int64_t>(frames * 0.98)));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    double ref = sorted[at];
    // Keeps the division below valid for silence; written negated so that NaN is caught too.
    if (!(ref > 1e-9)) ref = 1e-9;

    // The cap keeps 1 - fl at 0.05 or more, so the division by it below stays finite.
    const double fl = clampTo(band.floor, 0, 0.95);
    const double g = std::max(band.gain, 0.0);
    // The share of the old value kept per frame. At 100 frames a second and an attack of 0.1 s it
    // is exp(-0.1), about 0.905, so a rise closes roughly 9.5% of the gap each frame.
    const double rise = std::exp(-1 / spectrum.rate / std::max(band.attack, 0.001));
    const double fall = std::exp(-1 / spectrum.rate / std::max(band.release, 0.001));

    Envelope env(static_cast<std::size_t>(frames));
    double y = 0;
    for (std::size_t t = 0; t < raw.size(); ++t) {
        double v = std::min(raw[t] / ref * g, 1.5);
        // Rescales what lies above the floor to the full range: with floor 0.2, a value of 0.5
        // becomes 0.3 / 0.8 = 0.375.
        v = clamp01((v - fl) / (1 - fl));
        const double c = v > y ? rise : fall; // rising uses the attack, else the release
        y = y + (v - y) * (1 - c);
        env[t] = static_cast<float>(y);
    }
    return env;
}

// Interpolates between neighbouring frames: at rate 100, 0.256 s falls 0.6 of the way from frame
// 25 to 26. On the last frame both neighbours are the same, which holds its value.
double envelopeLevel(const Envelope& env, double rate, double duration, double s) {
    if (env.empty() || !(s >= 0) || s > duration) return 0;
    const double x = s * rate;
    const auto count = static_cast<std::int64_t>(env.size());
    const std::int64_t i = std::min(std::max<std::int64_t>(saturatingTrunc<std::int64_t>(x), 0), count - 1);
    const std::int64_t j = std::min(i + 1, count - 1);
    const double a = env[static_cast<std::size_t>(i)];
    const double b = env[static_cast<std::size_t>(j)];
    return a + (b - a) * (x - static_cast<double>(i));
}

EnvelopeCache::Signature EnvelopeCache::signatureOf(const AudioBand& band, const AudioTrack& track) {
    Signature s;
    const double values[6] = {band.low, band.high, band.gain, band.floor, band.attack, band.release};
    // Comparing bits lets a NaN setting match itself; compared as doubles it would force a new
    // computation on each call.
    for (int i = 0; i < 6; ++i) s.numbers[i] = std::bit_cast<std::uint64_t>(positiveZero(values[i]));
    s.track = track.serial;
    return s;
}

std::shared_ptr<const Envelope> EnvelopeCache::envelope(const AudioBand& band, const AudioTrack* track) {
    static const auto kEmpty = std::make_shared<const Envelope>();
    if (track == nullptr) return kEmpty;
    const Signature sig = signatureOf(band, *track);
    const auto it = entries_.constFind(band.id);
    if (it != entries_.constEnd() && it->signature == sig) return it->envelope;
    if (!track->spectrum) return kEmpty;
    auto env = std::make_shared<const Envelope>(computeEnvelope(band, *track->spectrum));
    // Replaces the band's previous entry, so old settings don't pile up.
    entries_.insert(band.id, Entry{sig, env});
    return env;
}

double EnvelopeCache::level(const AudioBand& band, const AudioTrack* track, double audioOffset, double time) {
    if (track == nullptr || !track->spectrum) return 0;
    const double s = time - audioOffset;
    // Checked before the envelope is asked for, so a time outside the sound computes nothing. With
    // offset 2, project time 5 reads the sound at 3 s.
    if (!(s >= 0) || s > track->duration) return 0;
    return envelopeLevel(*envelope(band, track), track->spectrum->rate, track->duration, s);
}

void EnvelopeCache::remove(const QUuid& bandID) { entries_.remove(bandID); }

} // namespace orvane

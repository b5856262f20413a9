#pragma once
// Band envelopes: a band's energy over the analysis frames of a sound, normalised
// against its own loud moments, gated by the band's floor and smoothed with separate
// rise and fall times; and the cache that keeps one envelope per band.

#include "model/AudioRecords.h"

#include <QHash>
#include <QUuid>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

using Envelope = std::vector<float>;

// A fresh envelope of `band` over `spectrum`: one level 0...1 per analysis frame.
Envelope computeEnvelope(const AudioBand& band, const Spectrum& spectrum);

// The envelope's level at `s` seconds into the sound, blended linearly between
// neighbouring analysis frames: 0 before 0, after `duration`, or for an empty envelope.
double envelopeLevel(const Envelope& env, double rate, double duration, double s);

// The project's envelopes, one per band id, each remembered with the inputs it was
// made from (the band's six numbers and the serial number of the track) and reused
// only while they are unchanged. Not observed: filling it notifies nobody.
class EnvelopeCache {
public:
    // The band's envelope over `track`; empty without a track.
    std::shared_ptr<const Envelope> envelope(const AudioBand& band, const AudioTrack* track);
    // The band's level 0...1 at project time `time` for a sound that starts at
    // `audioOffset`; 0 without a track.
    double level(const AudioBand& band, const AudioTrack* track, double audioOffset, double time);
    // Forgets the band's entry.
    void remove(const QUuid& bandID);
    void clear() { entries_.clear(); }
    std::size_t size() const { return static_cast<std::size_t>(entries_.size()); }

private:
    struct Signature {
        std::array<std::uint64_t, 6> numbers{}; // bit patterns, -0 read as 0
        std::uint64_t track = 0;
        friend bool operator==(const Signature&, const Signature&) = default;
    };
    struct Entry {
        Signature signature;
        std::shared_ptr<const Envelope> envelope;
    };
    static Signature signatureOf(const AudioBand& band, const AudioTrack& track);

    QHash<QUuid, Entry> entries_;
};

} // namespace orvane

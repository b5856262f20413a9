#pragma once
// Waveform peaks gathered as a sound's frames are decoded, without a value kept per frame.
//
// Bucket k of n frames holds the frames u with u * buckets / n == k. The length is known
// for sure only at the end, so two summaries are kept on the way: the buckets of the
// length the container claims (exact whenever the claim comes true, as it does for most
// formats), and the maxima of runs of a power-of-two number of frames (at most 262,144
// runs: a run is one frame up to 5.5 s at 48 kHz). When the decoded length differs from
// the claim, the buckets are made from the runs instead, each run counted in the bucket
// of its first frame, so a bucket's edge may be off by less than one run (128 frames, 2.7
// ms, for 10 minutes at 48 kHz; none for a sound that short).

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

class WaveformBuckets {
public:
    // `claimedFrames` 0 when the length is unknown; `maxFrames` the most that can come.
    WaveformBuckets(int buckets, std::int64_t claimedFrames, std::int64_t maxFrames);

    // The peaks (the loudest absolute sample of any channel) of the next frames.
    void add(std::span<const float> framePeaks);
    // The buckets of the `frames` frames added, normalised as waveformPeaks does.
    std::vector<float> finish();

private:
    std::int64_t edge(std::int64_t k) const; // the first frame of claimed bucket k

    std::int64_t buckets_;
    std::int64_t claimed_;
    int runShift_ = 0;
    std::int64_t frames_ = 0;
    std::vector<float> claimedPeaks_;
    std::int64_t bucket_ = 0;     // the claimed bucket of the next frame
    std::int64_t nextEdge_ = 0;   // where the claimed bucket after it starts
    std::vector<float> runs_;
};

// Divides every bucket by the loudest (taken as at least 0.0001) and caps it at 1.
void normalisePeaks(std::vector<float>& peaks);

} // namespace orvane

#include "WaveformBuckets.h"

#include "Audio.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvane {

namespace {

// The most runs kept: past it, neighbouring runs are merged and runs grow twice as long.
constexpr std::size_t kMaxRuns = std::size_t{1} << 18;

// The largest of n values of 0 or more (never NaN), eight at a time in two vectors: the
// compiler keeps a float maximum scalar, since it cannot know there is no NaN.
float largest(const float* p, std::int64_t n) {
    using Lanes = float __attribute__((vector_size(16)));
    Lanes a{}, b{};
    std::int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Lanes x, y;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, p + i + 4, sizeof y);
        a = a < x ? x : a;
        b = b < y ? y : b;
    }
    a = a < b ? b : a;
    float top = std::max({a[0], a[1], a[2], a[3]});
    for (; i < n; ++i) top = std::max(top, p[i]);
    return top;
}

} // namespace

void normalisePeaks(std::vector<float>& peaks) {
    if (peaks.empty()) return;
    const float top = std::max(*std::max_element(peaks.begin(), peaks.end()), 0.0001f);
    for (float& p : peaks) p = std::min(p / top, 1.0f);
}

std::vector<float> waveformPeaks(std::span<const float> framePeaks, int buckets) {
    const std::int64_t b = std::max(buckets, 0);
    std::vector<float> peaks(static_cast<std::size_t>(b), 0.0f);
    const auto n = static_cast<std::int64_t>(framePeaks.size());
    if (b == 0 || n == 0) return peaks;
    for (std::int64_t u = 0; u < n; ++u) {
        const auto k = static_cast<std::size_t>(std::min(u * b / n, b - 1));
        peaks[k] = std::max(peaks[k], framePeaks[static_cast<std::size_t>(u)]);
    }
    normalisePeaks(peaks);
    return peaks;
}

WaveformBuckets::WaveformBuckets(int buckets, std::int64_t claimedFrames, std::int64_t maxFrames)
    : buckets_(std::max(buckets, 0)), claimed_(std::clamp<std::int64_t>(claimedFrames, 0, std::max<std::int64_t>(maxFrames, 0))) {
    if (buckets_ > 0 && claimed_ > 0) {
        claimedPeaks_.assign(static_cast<std::size_t>(buckets_), 0.0f);
        nextEdge_ = edge(1);
    }
    // Runs as short as the claim allows, so a length that comes true never merges them.
    while (static_cast<std::size_t>(claimed_ >> runShift_) >= kMaxRuns) ++runShift_;
    runs_.reserve(std::min(kMaxRuns, static_cast<std::size_t>(claimed_ >> runShift_) + 1));
}

std::int64_t WaveformBuckets::edge(std::int64_t k) const {
    if (k >= buckets_) return std::numeric_limits<std::int64_t>::max();
    return (k * claimed_ + buckets_ - 1) / buckets_; // the first u with u * buckets / claimed >= k
}

void WaveformBuckets::add(std::span<const float> framePeaks) {
    if (buckets_ == 0) return;
    const auto m = static_cast<std::int64_t>(framePeaks.size());
    const float* p = framePeaks.data();

    // The claimed buckets: frames past the claim stay in the last.
    for (std::int64_t i = 0, u = frames_; !claimedPeaks_.empty() && i < m;) {
        while (u >= nextEdge_) nextEdge_ = edge(++bucket_ + 1);
        const std::int64_t run = std::min(m - i, nextEdge_ - u);
        float& peak = claimedPeaks_[static_cast<std::size_t>(bucket_)];
        peak = std::max(peak, largest(p + i, run));
        i += run;
        u += run;
    }

    // The runs.
    for (std::int64_t i = 0, u = frames_; i < m;) {
        const std::int64_t r = u >> runShift_;
        const std::int64_t run = std::min(m - i, ((r + 1) << runShift_) - u);
        const float v = largest(p + i, run);
        if (static_cast<std::size_t>(r) < runs_.size()) {
            runs_[static_cast<std::size_t>(r)] = std::max(runs_[static_cast<std::size_t>(r)], v);
        } else {
            runs_.push_back(v);
        }
        i += run;
        u += run;
        if (runs_.size() > kMaxRuns) {
            // Twice as long runs: each the larger of a neighbouring pair.
            for (std::size_t j = 0; 2 * j < runs_.size(); ++j)
                runs_[j] = 2 * j + 1 < runs_.size() ? std::max(runs_[2 * j], runs_[2 * j + 1]) : runs_[2 * j];
            runs_.resize((runs_.size() + 1) / 2);
            ++runShift_;
        }
    }
    frames_ += m;
}

std::vector<float> WaveformBuckets::finish() {
    std::vector<float> peaks;
    if (claimed_ > 0 && frames_ == claimed_) {
        peaks = std::move(claimedPeaks_);
    } else {
        peaks.assign(static_cast<std::size_t>(buckets_), 0.0f);
        for (std::size_t r = 0; buckets_ > 0 && r < runs_.size(); ++r) {
            const std::int64_t first = static_cast<std::int64_t>(r) << runShift_;
            const auto k = static_cast<std::size_t>(std::min(first * buckets_ / frames_, buckets_ - 1));
            peaks[k] = std::max(peaks[k], runs_[r]);
        }
    }
    normalisePeaks(peaks);
    return peaks;
}

} // namespace orvane

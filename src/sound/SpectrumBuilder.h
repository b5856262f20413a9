#pragma once
// The spectrum of a mono sound, worked out as its samples arrive: every 512-sample hop a
// 2048-point frame centred on it is windowed, transformed and summed into 64 logarithmic
// bins. Only the samples the next frames still need are kept, so a sound of any length
// costs its spectrum and no more. Fed the whole sound, it gives what analyzeSpectrum
// gives, bit for bit (analyzeSpectrum is this, fed at once).

#include "model/AudioRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

typedef float fftwf_complex[2];
struct fftwf_plan_s;

namespace orvane {

class SpectrumBuilder {
public:
    // Where the frames are analysed: on the thread that adds the samples, or on a thread
    // of the builder's own, so that a decoder can go on while the frames are transformed.
    // The result is the same either way.
    enum class Worker { caller, ownThread };

    // `expectedSamples` sizes the first reservation of the result (0: none).
    explicit SpectrumBuilder(double sampleRate, std::int64_t expectedSamples = 0, Worker worker = Worker::caller);
    ~SpectrumBuilder();
    SpectrumBuilder(const SpectrumBuilder&) = delete;
    SpectrumBuilder& operator=(const SpectrumBuilder&) = delete;

    // The next `count` samples of the sound.
    void add(const float* samples, std::int64_t count);
    // The spectrum of all samples added; empty when the rate is not above 40 Hz, no
    // sample came, or the transform could not be set up. Once only. Throws bad_alloc
    // when memory ran out on the builder's own thread.
    Spectrum finish();

private:
    class Feed;
    void take(const float* samples, std::int64_t count);
    void analyseFrame(std::int64_t t);

    std::unique_ptr<Feed> feed_;

    double sampleRate_;
    fftwf_plan_s* plan_ = nullptr;
    float* in_ = nullptr;
    fftwf_complex* out_ = nullptr;
    // The FFT bins k that sum into spectrum bin b: firstOf_[b] <= k < firstOf_[b + 1]
    // (bins are consecutive runs of k, rising with it).
    std::array<int, kSpectrumBins + 1> firstOf_{};
    std::array<float, kSpectrumFFTSize / 2> magnitude_{};
    std::array<float, kSpectrumFFTSize> window_{};
    std::vector<float> samples_;   // the samples from index first_ on
    std::int64_t first_ = 0;
    std::int64_t total_ = 0;       // samples added
    std::int64_t next_ = 0;        // the next frame to analyse
    std::vector<float> power_;
    double fMax_ = 0;
};

} // namespace orvane

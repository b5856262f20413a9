#pragma once
// The spectrum of a mono sound, worked out as its samples arrive: every 512-sample hop a
// 2048-point frame centred on it is windowed, transformed and summed into 64 logarithmic
// bins. The frames are worked out in runs of 128 (a job: 65,536 samples and the 1,024 on
// either side that its frames reach into), on the adding thread or on threads of the
// builder's own while the adding thread goes on decoding. Only the samples of the jobs on
// their way are kept, so a sound of any length costs its spectrum and no more.
//
// Every frame is computed from the same samples by the same steps wherever it runs, so the
// result is the same bit for bit whatever the threads and however the samples arrive
// (analyzeSpectrum is this, fed at once on the calling thread).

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
    // Where the frames are worked out: on the thread that adds the samples, or on `threads`
    // threads of the builder's own. One keeps up with any decoder here (a frame costs about
    // 2 microseconds, its 512 samples take longer to decode and mix); more only add waking.
    enum class Worker { caller, ownThreads };

    // `expectedSamples` sizes the first reservation of the result (0: none).
    explicit SpectrumBuilder(double sampleRate, std::int64_t expectedSamples = 0, Worker worker = Worker::caller,
                             int threads = 1);
    ~SpectrumBuilder();
    SpectrumBuilder(const SpectrumBuilder&) = delete;
    SpectrumBuilder& operator=(const SpectrumBuilder&) = delete;

    // The next `count` samples of the sound.
    void add(const float* samples, std::int64_t count);
    // The spectrum of all samples added; empty when the rate is not above 40 Hz, no
    // sample came, or the transform could not be set up. Once only. Throws bad_alloc
    // when memory ran out on one of the builder's threads.
    Spectrum finish();

    // One run of frames to work out: frames [firstFrame, endFrame) from the samples with
    // indices [samplesStart, samplesStart + samples.size()); samples outside that range,
    // or at or past `soundEnd`, count as silence.
    struct Job {
        std::int64_t index = 0;
        std::int64_t firstFrame = 0, endFrame = 0;
        std::int64_t samplesStart = 0;
        std::int64_t soundEnd = 0;
        std::vector<float> samples;
    };

private:
    class Pool;
    struct Scratch;

    // The bin map, the window, the first reservation and the threads, once the plan is made.
    void prepare(std::int64_t expectedSamples, Worker worker, int threads);
    // Sends the job gathered: the last takes every frame left.
    void send(bool last);
    void run(Job& job, Scratch& scratch, std::vector<float>& rows) const;

    std::unique_ptr<Pool> pool_;
    std::unique_ptr<Scratch> scratch_; // of the adding thread

    double sampleRate_;
    fftwf_plan_s* plan_ = nullptr;
    // The FFT bins k that sum into spectrum bin b: firstOf_[b] <= k < firstOf_[b + 1]
    // (bins are consecutive runs of k, rising with it).
    std::array<int, kSpectrumBins + 1> firstOf_{};
    std::array<float, kSpectrumFFTSize> window_{};
    Job gathering_;                // the next job, its samples as they arrive
    std::int64_t total_ = 0;       // samples added
    std::vector<float> rows_;      // of a job worked out on the adding thread
    std::vector<float> power_;
    double fMax_ = 0;
};

} // namespace orvane

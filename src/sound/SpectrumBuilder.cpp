#include "SpectrumBuilder.h"

#include "Audio.h"
#include "SoundDecoder.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>

namespace orvane {

namespace {

constexpr int N = kSpectrumFFTSize;
constexpr int kHalf = N / 2;
// Frames in a job, and the samples its frames are centred in.
constexpr std::int64_t kJobFrames = 128;
constexpr std::int64_t kJobSamples = kJobFrames * kSpectrumHop;
// Jobs waiting per thread before the adding thread waits too.
constexpr std::size_t kJobsWaitingPerThread = 3;

// FFTW's planner is not reentrant; loads on worker threads and on the main thread set
// up their transforms one at a time.
std::mutex& plannerLock() {
    static std::mutex m;
    return m;
}

// The first sample job k needs, and the end of those it needs.
std::int64_t jobStart(std::int64_t k) { return k * kJobSamples - kHalf; }
std::int64_t jobEnd(std::int64_t k) { return (k + 1) * kJobSamples + kHalf; }

} // namespace

// What one thread needs to work out frames: its own transform arrays.
struct SpectrumBuilder::Scratch {
    float* in = fftwf_alloc_real(N);
    fftwf_complex* out = fftwf_alloc_complex(kHalf + 1);
    std::array<float, kHalf> magnitude{};

    Scratch() {
        if (in == nullptr || out == nullptr) {
            fftwf_free(in);
            fftwf_free(out);
            throw std::bad_alloc();
        }
    }
    ~Scratch() {
        fftwf_free(in);
        fftwf_free(out);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// The builder's own threads: they take jobs in order of arrival, and their rows join the
// spectrum in the order of the jobs, whichever thread ends first. Each side is woken only
// when it waits for what the other just did (a job, room for one, the end of all).
class SpectrumBuilder::Pool {
public:
    // Throws when the system gives no thread; the threads already started end first.
    Pool(SpectrumBuilder& builder, int threads) : builder_(builder) {
        threads_.reserve(static_cast<std::size_t>(threads));
        try {
            for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
        } catch (...) {
            stop();
            throw;
        }
    }
    // Gives up what still waits.
    ~Pool() { stop(); }

    // A vector for the samples of the next job: one given back when there is one.
    std::vector<float> spare() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        std::vector<float> v = std::move(spare_.back());
        spare_.pop_back();
        return v;
    }
    void submit(Job&& job) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return waiting_.size() < kJobsWaitingPerThread * threads_.size(); });
        waiting_.push_back(std::move(job));
        if (idleThreads_ > 0) jobs_.notify_one();
    }
    // Waits until every job is done; false when a thread ran out of memory.
    bool finish() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
        return !failed_;
    }

private:
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        jobs_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void work() {
        std::unique_ptr<Scratch> scratch;
        std::vector<float> rows;
        std::unique_lock lock(mutex_);
        while (true) {
            ++idleThreads_;
            jobs_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
            --idleThreads_;
            if (stopping_) return;
            Job job = std::move(waiting_.front());
            const bool wasFull = waiting_.size() == kJobsWaitingPerThread * threads_.size();
            waiting_.pop_front();
            ++busy_;
            if (wasFull) room_.notify_one();
            lock.unlock();
            bool ok = true;
            try {
                if (!scratch) scratch = std::make_unique<Scratch>();
                builder_.run(job, *scratch, rows);
            } catch (const std::exception&) {
                ok = false;
            }
            lock.lock();
            try {
                if (ok && !failed_) {
                    finished_.emplace(job.index, std::move(rows));
                    // The rows that are next in order join the spectrum.
                    for (auto it = finished_.find(joined_); it != finished_.end(); it = finished_.find(joined_)) {
                        builder_.power_.insert(builder_.power_.end(), it->second.begin(), it->second.end());
                        rows = std::move(it->second);
                        finished_.erase(it);
                        ++joined_;
                    }
                } else {
                    failed_ = true;
                }
                job.samples.clear();
                spare_.push_back(std::move(job.samples));
            } catch (const std::exception&) {
                failed_ = true;
            }
            --busy_;
            if (busy_ == 0 && waiting_.empty()) done_.notify_all();
        }
    }

    SpectrumBuilder& builder_;
    std::mutex mutex_;
    std::condition_variable jobs_, room_, done_;
    std::deque<Job> waiting_;
    std::map<std::int64_t, std::vector<float>> finished_; // rows of jobs that ended before an earlier one
    std::int64_t joined_ = 0;                             // the next job whose rows join the spectrum
    std::vector<std::vector<float>> spare_;
    int busy_ = 0;
    int idleThreads_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
    std::vector<std::thread> threads_;
};

SpectrumBuilder::SpectrumBuilder(double sampleRate, std::int64_t expectedSamples, Worker worker, int threads)
    : sampleRate_(sampleRate) {
    // At or below 40 Hz no frequency lies between 20 Hz and half the rate, and the
    // logarithmic bin map would divide by zero.
    if (!(sampleRate > 40)) return;
    scratch_ = std::make_unique<Scratch>();
    {
        // Every thread's arrays are aligned as these (fftwf_alloc), so the plan runs on them all.
        const std::lock_guard lock(plannerLock());
        plan_ = fftwf_plan_dft_r2c_1d(N, scratch_->in, scratch_->out, FFTW_ESTIMATE);
    }
    if (plan_ == nullptr) return;
    try {
        prepare(expectedSamples, worker, threads);
    } catch (...) {
        // No destructor runs for a builder that was never made (out of memory, or the
        // system gave no thread).
        const std::lock_guard lock(plannerLock());
        fftwf_destroy_plan(plan_);
        throw;
    }
}

void SpectrumBuilder::prepare(std::int64_t expectedSamples, Worker worker, int threads) {
    const double sampleRate = sampleRate_;
    fMax_ = std::min(0.5 * sampleRate, 20000.0);
    // FFT bin k -> spectrum bin, or -1 outside 20 Hz...fMax (k = 0 never counts). The
    // spectrum bin rises with k, so each is a run of consecutive k.
    const double span = std::log(fMax_ / 20);
    std::array<int, kHalf> binOf{};
    for (int k = 0; k < kHalf; ++k) {
        binOf[k] = -1;
        if (k == 0) continue;
        const double f = k * sampleRate / N;
        if (f >= 20 && f < fMax_)
            binOf[k] = std::min(kSpectrumBins - 1, static_cast<int>(std::log(f / 20) / span * kSpectrumBins));
    }
    const int first = static_cast<int>(std::find_if(binOf.begin(), binOf.end(), [](int b) { return b >= 0; }) - binOf.begin());
    for (int b = 0; b <= kSpectrumBins; ++b) {
        int k = first;
        while (k < kHalf && binOf[k] >= 0 && binOf[k] < b) ++k;
        firstOf_[b] = k;
    }
    // A periodic Hann window scaled by 0.8165 (about the square root of 2/3, which gives
    // the window unit mean square): w[j] = 0.8165 * (1 - cos(2 pi j / N)).
    for (int j = 0; j < N; ++j)
        window_[j] = static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * j / N)));
    if (expectedSamples > 0) {
        power_.reserve(static_cast<std::size_t>((expectedSamples + kSpectrumHop - 1) / kSpectrumHop * kSpectrumBins));
        adviseLargePages(power_.data(), power_.capacity() * sizeof(float));
    }
    // The first job starts with the silence before the sound, which its first frames reach into.
    gathering_.samplesStart = jobStart(0);
    gathering_.samples.reserve(static_cast<std::size_t>(jobEnd(0) - jobStart(0)));
    gathering_.samples.assign(static_cast<std::size_t>(kHalf), 0.0f);
    if (worker == Worker::ownThreads) pool_ = std::make_unique<Pool>(*this, std::max(threads, 1));
}

SpectrumBuilder::~SpectrumBuilder() {
    pool_.reset();
    const std::lock_guard lock(plannerLock());
    if (plan_ != nullptr) fftwf_destroy_plan(plan_);
}

void SpectrumBuilder::add(const float* samples, std::int64_t count) {
    if (count <= 0) return;
    total_ += count;
    if (plan_ == nullptr) return;
    // Straight into the job being gathered; a whole one goes, and the next starts with the
    // 2,048 samples the two share.
    const auto whole = static_cast<std::size_t>(jobEnd(0) - jobStart(0));
    while (count > 0) {
        const auto n = static_cast<std::int64_t>(std::min<std::size_t>(whole - gathering_.samples.size(), static_cast<std::size_t>(count)));
        gathering_.samples.insert(gathering_.samples.end(), samples, samples + n);
        samples += n;
        count -= n;
        if (gathering_.samples.size() == whole) send(false);
    }
}

void SpectrumBuilder::send(bool last) {
    Job job = std::move(gathering_);
    job.firstFrame = job.index * kJobFrames;
    const std::int64_t frames = (total_ + kSpectrumHop - 1) / kSpectrumHop;
    // The last job takes every frame left, up to two beyond a whole job's.
    job.endFrame = last ? frames : job.firstFrame + kJobFrames;
    job.soundEnd = total_;
    gathering_ = Job();
    gathering_.index = job.index + 1;
    gathering_.samplesStart = jobStart(gathering_.index);
    if (!last) {
        if (pool_) gathering_.samples = pool_->spare();
        gathering_.samples.reserve(static_cast<std::size_t>(jobEnd(0) - jobStart(0)));
        gathering_.samples.assign(job.samples.end() - (jobEnd(job.index) - gathering_.samplesStart), job.samples.end());
    }
    if (job.endFrame <= job.firstFrame) return;
    if (pool_) return pool_->submit(std::move(job));
    run(job, *scratch_, rows_);
    power_.insert(power_.end(), rows_.begin(), rows_.end());
}

void SpectrumBuilder::run(Job& job, Scratch& scratch, std::vector<float>& rows) const {
    rows.resize(static_cast<std::size_t>((job.endFrame - job.firstFrame) * kSpectrumBins));
    const std::int64_t available = std::min(job.samplesStart + static_cast<std::int64_t>(job.samples.size()), job.soundEnd);
    float* in = scratch.in;
    for (std::int64_t t = job.firstFrame; t < job.endFrame; ++t) {
        // Frame t is centred on sample t * 512.
        const std::int64_t start = t * kSpectrumHop - kHalf;
        if (start >= job.samplesStart && start + N <= available) {
            const float* s = job.samples.data() + (start - job.samplesStart);
            for (int j = 0; j < N; ++j) in[j] = s[j] * window_[j];
        } else {
            // Silence before the sound's start and after its end.
            for (int j = 0; j < N; ++j) {
                const std::int64_t idx = start + j;
                in[j] = (idx >= 0 && idx >= job.samplesStart && idx < available)
                            ? job.samples[static_cast<std::size_t>(idx - job.samplesStart)] * window_[j]
                            : 0.0f;
            }
        }
        fftwf_execute_dft_r2c(plan_, in, scratch.out);
        // The power scale is that of a packed real FFT whose bins come out twice the
        // mathematical DFT: each squared magnitude is 4 |X[k]|^2. The floors of 1e-12
        // (bars) and 1e-9 (envelope reference) are set against this scale.
        for (int k = firstOf_[0]; k < firstOf_[kSpectrumBins]; ++k) {
            const float re = 2.0f * scratch.out[k][0];
            const float im = 2.0f * scratch.out[k][1];
            scratch.magnitude[k] = re * re + im * im;
        }
        // Each bin's sum in rising k from zero, the order that fixes its rounding.
        float* row = rows.data() + (t - job.firstFrame) * kSpectrumBins;
        for (int b = 0; b < kSpectrumBins; ++b) {
            float sum = 0.0f;
            for (int k = firstOf_[b]; k < firstOf_[b + 1]; ++k) sum += scratch.magnitude[k];
            row[b] = sum;
        }
    }
}

Spectrum SpectrumBuilder::finish() {
    if (plan_ != nullptr && total_ > 0) send(true);
    if (pool_) {
        const bool complete = pool_->finish();
        pool_.reset();
        if (!complete) throw std::bad_alloc();
    }
    if (plan_ == nullptr || total_ == 0) return Spectrum::empty();
    Spectrum s;
    s.fMax = fMax_;
    s.rate = sampleRate_ / kSpectrumHop;
    s.frames = (total_ + kSpectrumHop - 1) / kSpectrumHop;
    s.power = std::move(power_);
    float peak = 0;
    for (float p : s.power) peak = std::max(peak, p);
    s.peak = std::max(peak, 1e-12f);
    gathering_ = Job();
    return s;
}

Spectrum analyzeSpectrum(std::span<const float> mono, double sampleRate) {
    const auto n = static_cast<std::int64_t>(mono.size());
    SpectrumBuilder builder(sampleRate, n);
    builder.add(mono.data(), n);
    return builder.finish();
}

} // namespace orvane

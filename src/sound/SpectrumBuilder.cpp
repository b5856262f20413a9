#include "SpectrumBuilder.h"

#include "Audio.h"
#include "SoundDecoder.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <numbers>
#include <thread>

namespace orvane {

namespace {

constexpr int N = kSpectrumFFTSize;
constexpr int kHalf = N / 2;
// Samples already analysed are dropped once this many have gathered.
constexpr std::int64_t kDropAt = 1 << 16;

// FFTW's planner is not reentrant; loads on worker threads and on the main thread set
// up their transforms one at a time.
std::mutex& plannerLock() {
    static std::mutex m;
    return m;
}

// Samples handed to the builder's own thread at a time, and how many such chunks may wait.
constexpr std::size_t kChunk = 1 << 15;
constexpr std::size_t kChunksWaiting = 8;

} // namespace

// The samples on their way to the builder's own thread: full chunks in order, the adding
// thread waiting when too many wait, so memory stays bounded however far it runs ahead.
class SpectrumBuilder::Feed {
public:
    explicit Feed(SpectrumBuilder& builder) : builder_(builder), thread_([this] { run(); }) {}
    // Gives up what still waits.
    ~Feed() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }

    void add(const float* samples, std::int64_t count) {
        while (count > 0) {
            if (filling_.capacity() < kChunk) filling_.reserve(kChunk);
            const auto n = static_cast<std::int64_t>(std::min<std::size_t>(kChunk - filling_.size(), static_cast<std::size_t>(count)));
            filling_.insert(filling_.end(), samples, samples + n);
            samples += n;
            count -= n;
            if (filling_.size() == kChunk) send();
        }
    }
    // Sends what is left, waits until every sample was taken; false when the thread ran
    // out of memory.
    bool finish() {
        if (!filling_.empty()) send();
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return idle_; });
        return !failed_;
    }

private:
    void send() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < kChunksWaiting || idle_; });
        waiting_.push_back(std::move(filling_));
        filling_ = spare_.empty() ? std::vector<float>() : std::move(spare_.back());
        if (!spare_.empty()) spare_.pop_back();
        filling_.clear();
        changed_.notify_all();
    }
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
            if (waiting_.empty()) break;
            std::vector<float> chunk = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            lock.unlock();
            try {
                if (!failed_) builder_.take(chunk.data(), static_cast<std::int64_t>(chunk.size()));
            } catch (const std::exception&) {
                failed_ = true;
            }
            lock.lock();
            spare_.push_back(std::move(chunk));
        }
        idle_ = true;
        changed_.notify_all();
    }

    SpectrumBuilder& builder_;
    std::vector<float> filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> waiting_;
    std::vector<std::vector<float>> spare_;
    bool stopping_ = false;
    bool idle_ = false;
    bool failed_ = false; // out of memory; written by the thread only, read once it is idle
    std::thread thread_;
};

SpectrumBuilder::SpectrumBuilder(double sampleRate, std::int64_t expectedSamples, Worker worker) : sampleRate_(sampleRate) {
    // At or below 40 Hz no frequency lies between 20 Hz and half the rate, and the
    // logarithmic bin map would divide by zero.
    if (!(sampleRate > 40)) return;
    {
        const std::lock_guard lock(plannerLock());
        in_ = fftwf_alloc_real(N);
        out_ = fftwf_alloc_complex(kHalf + 1);
        if (in_ && out_) plan_ = fftwf_plan_dft_r2c_1d(N, in_, out_, FFTW_ESTIMATE);
    }
    if (plan_ == nullptr) return;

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
    samples_.reserve(static_cast<std::size_t>(kDropAt + N));
    if (worker == Worker::ownThread) feed_ = std::make_unique<Feed>(*this);
}

SpectrumBuilder::~SpectrumBuilder() {
    feed_.reset();
    const std::lock_guard lock(plannerLock());
    if (plan_ != nullptr) fftwf_destroy_plan(plan_);
    fftwf_free(in_);
    fftwf_free(out_);
}

void SpectrumBuilder::add(const float* samples, std::int64_t count) {
    if (feed_)
        feed_->add(samples, count);
    else
        take(samples, count);
}

void SpectrumBuilder::take(const float* samples, std::int64_t count) {
    if (plan_ == nullptr || count <= 0) {
        total_ += std::max<std::int64_t>(count, 0);
        return;
    }
    samples_.insert(samples_.end(), samples, samples + count);
    total_ += count;
    // Frame t is centred on sample t * 512 and reaches 1024 samples past it.
    while (next_ * kSpectrumHop + kHalf <= total_) analyseFrame(next_++);
    const std::int64_t stillNeeded = next_ * kSpectrumHop - kHalf;
    if (stillNeeded - first_ >= kDropAt) {
        samples_.erase(samples_.begin(), samples_.begin() + (stillNeeded - first_));
        first_ = stillNeeded;
    }
}

void SpectrumBuilder::analyseFrame(std::int64_t t) {
    const std::int64_t start = t * kSpectrumHop - kHalf;
    if (start >= 0 && start + N <= total_) {
        const float* s = samples_.data() + (start - first_);
        for (int j = 0; j < N; ++j) in_[j] = s[j] * window_[j];
    } else {
        // Zeros before the sound's start and after its end.
        for (int j = 0; j < N; ++j) {
            const std::int64_t idx = start + j;
            in_[j] = (idx >= 0 && idx < total_) ? samples_[static_cast<std::size_t>(idx - first_)] * window_[j] : 0.0f;
        }
    }
    fftwf_execute(plan_);
    // The power scale is that of a packed real FFT whose bins come out twice the
    // mathematical DFT: each squared magnitude is 4 |X[k]|^2. The floors of 1e-12
    // (bars) and 1e-9 (envelope reference) are set against this scale.
    for (int k = firstOf_[0]; k < firstOf_[kSpectrumBins]; ++k) {
        const float re = 2.0f * out_[k][0];
        const float im = 2.0f * out_[k][1];
        magnitude_[k] = re * re + im * im;
    }
    // Each bin's sum in rising k from zero, the order that fixes its rounding.
    std::array<float, kSpectrumBins> row;
    for (int b = 0; b < kSpectrumBins; ++b) {
        float sum = 0.0f;
        for (int k = firstOf_[b]; k < firstOf_[b + 1]; ++k) sum += magnitude_[k];
        row[b] = sum;
    }
    power_.insert(power_.end(), row.begin(), row.end());
}

Spectrum SpectrumBuilder::finish() {
    if (feed_) {
        const bool complete = feed_->finish();
        feed_.reset();
        if (!complete) throw std::bad_alloc();
    }
    if (plan_ == nullptr || total_ == 0) return Spectrum::empty();
    const std::int64_t frames = (total_ + kSpectrumHop - 1) / kSpectrumHop;
    while (next_ < frames) analyseFrame(next_++);
    Spectrum s;
    s.fMax = fMax_;
    s.rate = sampleRate_ / kSpectrumHop;
    s.frames = frames;
    s.power = std::move(power_);
    float peak = 0;
    for (float p : s.power) peak = std::max(peak, p);
    s.peak = std::max(peak, 1e-12f);
    samples_ = {};
    return s;
}

Spectrum analyzeSpectrum(std::span<const float> mono, double sampleRate) {
    const auto n = static_cast<std::int64_t>(mono.size());
    SpectrumBuilder builder(sampleRate, n);
    for (std::int64_t i = 0; i < n; i += kDropAt)
        builder.add(mono.data() + i, std::min(kDropAt, n - i));
    return builder.finish();
}

} // namespace orvane

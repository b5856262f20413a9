// The spectrum analysis and the pure readers of a spectrum.
#include "SoundTestUtil.h"

#include "sound/SpectrumBuilder.h"

#include <fftw3.h>

#include <complex>
#include <random>

namespace orvane::test {
namespace {

constexpr double kPi = std::numbers::pi;

// A straightforward reference of one analysis frame: the windowed 2048-sample frame
// centred on `centre`, its DFT in double precision, each bin's power taken at the
// analysis scale (four times the squared DFT magnitude), summed into the 64 bins.
std::array<double, 64> referenceFrame(const std::vector<float>& mono, double sr, std::int64_t centre) {
    const int N = 2048;
    const double fMax = std::min(sr / 2, 20000.0);
    std::vector<double> x(N);
    for (int j = 0; j < N; ++j) {
        const std::int64_t i = centre - N / 2 + j;
        const double w = 0.8165 * (1 - std::cos(2 * kPi * j / N));
        x[j] = (i >= 0 && i < static_cast<std::int64_t>(mono.size())) ? mono[static_cast<std::size_t>(i)] * w : 0;
    }
    std::array<double, 64> bins{};
    for (int k = 1; k < N / 2; ++k) {
        const double f = k * sr / N;
        if (f < 20 || f >= fMax) continue;
        std::complex<double> X = 0;
        for (int j = 0; j < N; ++j) X += x[j] * std::polar(1.0, -2 * kPi * k * j / N);
        const int b = std::min(63, static_cast<int>(std::log(f / 20) / std::log(fMax / 20) * 64));
        bins[b] += 4 * std::norm(X);
    }
    return bins;
}

TEST(SpectrumAnalysis, PureToneAtABinCentreHasTheExpectedPower) {
    // A sine on FFT bin 64 at 44.1 kHz: with the window's mean square of 2/3 and the
    // doubled transform, its three bins hold A^2 * N^2 together, all in one log bin.
    const double sr = 44100;
    const double f = 64 * sr / 2048;
    const auto mono = sines({f}, 0.5, static_cast<int>(sr), 44100);
    const Spectrum s = analyzeSpectrum(mono, sr);
    EXPECT_EQ(s.frames, (44100 + 511) / 512);
    EXPECT_DOUBLE_EQ(s.rate, 86.1328125);
    EXPECT_DOUBLE_EQ(s.fMax, 20000);
    const int bin = static_cast<int>(std::log(f / 20) / std::log(1000.0) * 64);
    ASSERT_EQ(bin, 39);
    const float* row = s.power.data() + 40 * 64;
    EXPECT_NEAR(row[bin], 0.25 * 2048.0 * 2048.0, 0.25 * 2048.0 * 2048.0 * 1e-3);
    for (int b = 0; b < 64; ++b) {
        if (b != bin) {
            EXPECT_LT(row[b], row[bin] * 1e-6) << b;
        }
    }
    EXPECT_EQ(s.peak, *std::max_element(s.power.begin(), s.power.end()));
}

TEST(SpectrumAnalysis, FramesMatchADirectTransform) {
    // Off-centre tones leak into neighbouring bins; every bin must match a direct DFT.
    const struct Case {
        double sr;
        std::vector<double> freqs;
    } cases[] = {{44100, {440.0}}, {22050, {97.0}}, {48000, {3000.0}}, {44100, {15000.0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sr);
        const auto mono = sines(c.freqs, 0.3, static_cast<int>(c.sr), 20000);
        const Spectrum s = analyzeSpectrum(mono, c.sr);
        for (std::int64_t t : {std::int64_t{0}, std::int64_t{13}, s.frames - 1}) {
            const auto ref = referenceFrame(mono, c.sr, t * 512);
            for (int b = 0; b < 64; ++b)
                EXPECT_NEAR(s.power[static_cast<std::size_t>(t * 64 + b)], ref[b], 1e-3 * s.peak + 1e-9) << t << " " << b;
        }
    }
}

// The analysis as one loop over the whole sound, frame by frame, as it was written before
// the samples streamed: the reference every streamed, threaded spectrum must equal bit for bit.
Spectrum wholeSoundSpectrum(const std::vector<float>& mono, double sr) {
    constexpr int N = 2048, half = 1024;
    float* in = fftwf_alloc_real(N);
    fftwf_complex* out = fftwf_alloc_complex(half + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(N, in, out, FFTW_ESTIMATE);
    Spectrum s;
    s.fMax = std::min(0.5 * sr, 20000.0);
    s.rate = sr / 512;
    std::array<int, half> binOf{};
    for (int k = 0; k < half; ++k) {
        binOf[k] = -1;
        const double f = k * sr / N;
        if (k > 0 && f >= 20 && f < s.fMax) binOf[k] = std::min(63, static_cast<int>(std::log(f / 20) / std::log(s.fMax / 20) * 64));
    }
    std::array<float, N> window{};
    for (int j = 0; j < N; ++j) window[j] = static_cast<float>(0.8165 * (1 - std::cos(2 * kPi * j / N)));
    const auto n = static_cast<std::int64_t>(mono.size());
    s.frames = (n + 511) / 512;
    s.power.assign(static_cast<std::size_t>(s.frames * 64), 0.0f);
    for (std::int64_t t = 0; t < s.frames; ++t) {
        for (int j = 0; j < N; ++j) {
            const std::int64_t idx = t * 512 - half + j;
            in[j] = (idx >= 0 && idx < n) ? mono[static_cast<std::size_t>(idx)] * window[j] : 0.0f;
        }
        fftwf_execute(plan);
        float* row = s.power.data() + t * 64;
        for (int k = 1; k < half; ++k)
            if (binOf[k] >= 0) row[binOf[k]] += (2.0f * out[k][0]) * (2.0f * out[k][0]) + (2.0f * out[k][1]) * (2.0f * out[k][1]);
    }
    s.peak = std::max(*std::max_element(s.power.begin(), s.power.end()), 1e-12f);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return s;
}

TEST(SpectrumAnalysis, StreamedOnAnyThreadsItIsTheWholeSoundsBitForBit) {
    // Lengths around a job's 65,536 samples and the 1,024 its frames reach beyond it.
    const std::int64_t lengths[] = {1, 511, 512, 2049, 65536 + 1023, 65536 + 1024, 65536 + 1025, 131072 + 500, 400000};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const double sr : {8000.0, 44100.0, 192000.0}) {
        for (const std::int64_t n : lengths) {
            SCOPED_TRACE(testing::Message() << sr << " Hz, " << n << " samples");
            std::vector<float> mono(static_cast<std::size_t>(n));
            for (float& v : mono) v = noise(rng);
            const Spectrum reference = wholeSoundSpectrum(mono, sr);
            EXPECT_TRUE(analyzeSpectrum(mono, sr) == reference);
            for (const int threads : {1, 2, 3}) {
                SpectrumBuilder builder(sr, threads == 2 ? n : 0, SpectrumBuilder::Worker::ownThreads, threads);
                // In uneven pieces, as a decoder hands them over.
                for (std::int64_t at = 0; at < n;) {
                    const std::int64_t m = std::min<std::int64_t>(1 + at % 7919, n - at);
                    builder.add(mono.data() + at, m);
                    at += m;
                }
                EXPECT_TRUE(builder.finish() == reference) << threads << " threads";
            }
        }
    }
}

TEST(SpectrumAnalysis, RatesAndEmptyCases) {
    const std::vector<float> one(1000, 0.1f);
    EXPECT_DOUBLE_EQ(analyzeSpectrum(one, 22050).fMax, 11025);
    EXPECT_EQ(analyzeSpectrum(one, 22050).frames, 2);
    for (double sr : {0.0, -5.0, 40.0, std::nan("")}) EXPECT_EQ(analyzeSpectrum(one, sr), Spectrum::empty()) << sr;
    EXPECT_EQ(analyzeSpectrum({}, 44100), Spectrum::empty());
    const Spectrum silent = analyzeSpectrum(std::vector<float>(3000, 0.0f), 44100);
    EXPECT_EQ(silent.peak, 1e-12f);
    // Just above 40 Hz works: a sliver of frequencies, nothing divides by zero.
    const Spectrum low = analyzeSpectrum(one, 41);
    EXPECT_EQ(low.frames, 2);
    EXPECT_DOUBLE_EQ(low.fMax, 20.5);
    for (float p : low.power) EXPECT_TRUE(std::isfinite(p));
}

TEST(SpectrumReaders, EdgesWeightsAndBars) {
    Spectrum s;
    s.fMax = 20000;
    const auto e = s.edges();
    EXPECT_EQ(e[0], 20);
    EXPECT_DOUBLE_EQ(e[64], 20000);
    EXPECT_DOUBLE_EQ(e[32], 20 * std::sqrt(1000.0));

    // Whole bins weigh 1, a partial bin its logarithmic share, outside 0.
    const auto w = s.weights(e[10], e[12]);
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(w[i], (i == 10 || i == 11) ? 1.0 : 0.0, 1e-9) << i;
    const double mid = std::sqrt(e[20] * e[21]);
    EXPECT_NEAR(s.weights(mid, e[22])[20], 0.5, 1e-9);
    EXPECT_EQ(s.weights(500, 100), s.weights(100, 500));
    for (double x : s.weights(25000, 30000)) EXPECT_EQ(x, 0);
    const auto below = s.weights(5, 10);
    EXPECT_GT(below[0], 0);
    EXPECT_LT(below[0], 1e-6);

    s.rate = 10;
    s.frames = 2;
    s.power.assign(128, 0.0f);
    s.power[0] = 1e6f;
    s.power[64 + 1] = 1e3f;
    s.peak = 1e6f;
    EXPECT_DOUBLE_EQ(s.bars(0.05)[0], 1.0);
    EXPECT_NEAR(s.bars(0.15)[1], 0.5, 1e-6); // 30 dB under the peak
    EXPECT_EQ(s.bars(0.15)[0], 0.0);         // silence is 60 dB under or lower
    EXPECT_EQ(s.bars(0.2)[1], s.bars(0.15)[1]); // the end itself reads the last frame
    for (double t : {-0.01, 0.21, std::nan("")})
        for (double b : s.bars(t)) EXPECT_EQ(b, 0.0);
}

} // namespace
} // namespace orvane::test

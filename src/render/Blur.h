#pragma once
// The glow's blur: three box passes per direction approximating a Gaussian, on float
// planes of premultiplied pixels that a wide blur first shrinks. The planes and their
// passes are shared with the look's compositor, which blurs and stretches back only where
// there is light.

#include "Parallel.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace orvane {

// Three box passes per direction approximating a Gaussian blur with standard deviation
// `radius` pixels, on premultiplied ARGB32 pixels. Pixels outside the image count as
// transparent. The cost does not depend on the radius. Rows and columns are shared out
// among `threads` workers (0: one per core); the result is the same for any count.
// A radius that is not above 0 (NaN included) returns the image unchanged.
QImage blurred(const QImage& src, double radius, int threads = 0);

// The half-widths of the three box passes that approximate a Gaussian of this
// standard deviation (0 means the pass leaves its input unchanged).
std::array<int, 3> blurBoxRadii(double radius);

// Scratch floats of the calling thread (buffers 0...2), kept between calls so that a
// frame's passes do not allocate and fault in fresh memory each time.
float* scratch(int which, std::size_t n);

inline constexpr int kRowsPerJob = 8; // rows per job of the row loops

// Calls f(y0, y1) over [0, rows) in fixed jobs of kRowsPerJob rows.
template <class F>
void forRows(int rows, int threads, const F& f) {
    const int jobs = (rows + kRowsPerJob - 1) / kRowsPerJob;
    parallelFor(jobs, threads, [&](int j) { f(j * kRowsPerJob, std::min(rows, (j + 1) * kRowsPerJob)); });
}

// A run of samples (or tiles) [lo, hi) of one row; empty when lo >= hi.
struct Span {
    int lo = 0, hi = 0;
    bool empty() const { return lo >= hi; }
};

// The factor a blur of this radius may shrink the picture by first: a power of two that
// leaves at least 2.25 pixels of radius, at most 32. (A Gaussian that wide is smooth
// enough between samples for the stretch back to stay within a level or two of the blur
// at full size: the looks' frames differ from it by at most 2 levels.)
int blurReduction(double radius);

// A picture as four floats a sample (the bytes of a premultiplied pixel, in memory
// order), possibly shrunk by `d`: sample (x, y) is the mean of the d x d block of pixels
// from (x·d, y·d), pixels outside the picture counting as transparent.
struct Plane {
    int w = 0, h = 0, d = 1;
    float* v = nullptr;
    std::size_t rowFloats() const { return static_cast<std::size_t>(w) * 4; }
    float* row(int y) const { return v + rowFloats() * y; }
};

// A picture of w x h premultiplied pixels.
struct ImageRows {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int w = 0, h = 0;
};

// Samples lo...hi-1 of row y of the picture shrunk by d (the block means) into acc, four
// floats a sample, from acc[lo * 4].
void shrinkRow(const ImageRows& img, int d, int y, int lo, int hi, float* acc);

// The block means of d x d pixels of the picture into `out`. `light`, when given, holds
// for each sample row the samples outside which it is dark.
// With `further` (its factor d × 2, 4 or 8 and its storage set), the picture is shrunk by
// that factor too in the same pass, w and h set: the samples halving would give (block
// means of bytes by powers of two are exact), `furtherLight` its light as above.
Plane shrinkImage(const ImageRows& img, int d, float* out, int threads, const std::vector<Span>* light = nullptr,
                  Plane* further = nullptr, const std::vector<Span>* furtherLight = nullptr);

// shrinkImage's pass as jobs to run in a loop of one's own (with other work): each of
// jobs() jobs run once, in any order, on any thread, fills `plane` (and the further one).
struct ShrinkPass {
    ShrinkPass(const ImageRows& img, int d, float* out, const std::vector<Span>* light = nullptr,
               Plane* further = nullptr, const std::vector<Span>* furtherLight = nullptr);
    int jobs() const { return (plane.h + kRowsPerJob - 1) / kRowsPerJob; }
    void run(int job) const;

    Plane plane;

private:
    ImageRows img_;
    const std::vector<Span>* light_;
    Plane* further_;
    const std::vector<Span>* furtherLight_;
};

// The same picture shrunk by a further 2 into `out`: each sample the mean of a 2 x 2
// block, missing samples past the edges counting as transparent. `light` as above, for
// the result.
Plane halvePlane(const Plane& in, float* out, int threads, const std::vector<Span>* light = nullptr);

// Three box passes across and three down, in place. `light`, when given, holds for each
// row the samples outside which it is dark: each row is then blurred only from its light
// to as far as the boxes carry it, and each column strip only over the rows that light
// reaches, the rest of the plane being dark and staying so. (The running sums leave no
// residue there, so this is the whole-plane blur to within a tiny fraction of a level.)
// With `from`, the plane is that picture shrunk by p.d, taken from it row by row as the
// passes across need it rather than read from the plane (whose contents are not read).
void blurPlane(const Plane& p, const std::array<int, 3>& radii, int threads,
               const std::vector<Span>* light = nullptr, const ImageRows* from = nullptr);

// Where output pixel x of n samples shrunk by d reads from: bilinear from sample
// centres; beyond the outermost centres, extrapolated from the two outermost samples
// (t below 0 or above 1), so the result may need holding at 0.
struct Lerp {
    int i0 = 0, i1 = 0;
    float t = 0;
};
Lerp locate(int x, int d, int n);

} // namespace orvane

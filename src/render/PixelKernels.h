#pragma once
// The look's per-pixel helpers: its composition modes as QPainter computes them, and the
// rows the sweep reads from (vignette darkness, rows between two rows).

#include <QImage>

#include <cstddef>

namespace orvane {

// The composition modes of the look's passes, computed here as QPainter's raster engine
// computes CompositionMode_SourceOver, _Plus, _Screen and _Overlay on premultiplied
// pixels at an opacity, without rounding between passes.
enum class Blend { over, plus, screen, overlay };

// Composites src into dst pixel for pixel from the top left (both premultiplied ARGB32;
// other formats are left alone) with `mode` at `opacity` (0...1).
void compositeImage(QImage& dst, const QImage& src, Blend mode, double opacity);

// The darkness of the vignette along one pixel row (dy2: the row's squared distance from
// the centre), 0 up to 0.35 of the radius rising to `opacity` at it, combined with a
// further black of alpha `under` painted first: out = 1 - (1 - under)(1 - vignette).
void vignetteRow(float* out, int W, float dy2, float cx, float invR, float opacity, float under);

// out[i] = a[i] + (b[i] - a[i]) × t: a row between two rows.
void lerpRow(const float* __restrict a, const float* __restrict b, float t, float* __restrict out, std::size_t n);

} // namespace orvane

/*
 * Works out what the plot of a value curve shows: its value range, the grid and its labels, the
 * handle points and the sampled curve. A CurvePlot carries the range and maps times and values to
 * points for the other functions. A range that cannot be plotted is marked as not finite, and
 * curveSamples returns no points for it. Keys have to be in time order, as the label search and
 * the split at the last key depend on it.
 */
#include "CurveGeometry.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/Numeric.h"

#include <algorithm>
#include <cmath>

namespace orvane::curves {

double plotCoord(double c) {
    // std::clamp would hand NaN back unchanged, so it is turned into 0 first; infinities are held
    // at the limits.
    if (std::isnan(c)) return 0;
    return std::clamp(c, -kCoordLimit, kCoordLimit);
}

ValueRange fitRange(const LayerModel& layer, Param p, double duration) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool unplottable = false;
    const auto take = [&](double v) {
        // NaN fails both comparisons below, so without the flag it would leave the range looking
        // sound.
        if (std::isnan(v)) unplottable = true;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    };

    for (int i = 0; i < kRangeSamples; ++i)
        take(layer.value(p, static_cast<double>(i) * duration / (kRangeSamples - 1)));

    if (const KeyTrack* track = layer.track(p)) {
        const std::span<const Keyframe> keys = *track;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Keys and handle ends are taken besides the samples, since a peak can fall between
            // two samples and a handle can reach beyond the curve.
            take(keys[i].value);
            if (const auto h = handlePoints(keys, static_cast<std::ptrdiff_t>(i))) {
                take(h->out.value);
                take(h->in.value);
            }
        }
    }

    const ValueRange unplotted{0, 1, false};
    if (unplottable || !std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(hi - lo))
        return unplotted;
    if (hi - lo < 1e-6) {
        // A flat curve at 50 opens by 5 to 45...55, and one at 0 opens by 1 to -1...1. The 8%
        // margin below then makes the first 44.2...55.8.
        const double open = std::max(std::fabs(lo) * 0.1, 1.0);
        lo -= open;
        hi += open;
    }
    const double g = (hi - lo) * 0.08;
    const ValueRange fitted{lo - g, hi + g, true};
    // Checked again because the margin can overflow a range that was finite before it.
    if (!std::isfinite(fitted.lo) || !std::isfinite(fitted.hi) || !std::isfinite(fitted.hi - fitted.lo))
        return unplotted;
    return fitted;
}

double CurvePlot::x(double t) const { return plotCoord(left + t * pps); }

double CurvePlot::y(double v) const {
    const double span = std::max(1e-9, range.hi - range.lo);
    return plotCoord((1 - (v - range.lo) / span) * (height - top - kPad) + top);
}

double CurvePlot::time(double px) const { return (px - left) / (pps > 1e-9 ? pps : 1e-9); }

double CurvePlot::value(double py) const {
    return (1 - (py - top) / std::max(1.0, height - top - kPad)) * (range.hi - range.lo) + range.lo;
}

double gridStep(const ValueRange& range) {
    const double raw = (range.hi - range.lo) / 5;
    // The power of ten at or below the raw step: a range of 0...12 gives raw 2.4 and m 1, and 2.5
    // is the first factor to reach it.
    const double m = std::pow(10.0, std::floor(std::log10(std::max(1e-9, raw))));
    for (const double f : {1.0, 2.0, 2.5, 5.0})
        if (f * m >= raw) return f * m;
    return 10 * m;
}

std::vector<GridLine> gridLines(const ValueRange& range, const QLocale& locale) {
    std::vector<GridLine> lines;
    const double step = gridStep(range);
    if (!(step > 0) || !std::isfinite(step)) return lines;
    // Lines are whole multiples of the step, counted by index: -3...12 has step 5 and indexes 0 to
    // 2, so lines at 0, 5 and 10. Multiplying by the index keeps rounding errors from adding up.
    const double first = std::ceil(range.lo / step);
    const double last = std::floor(range.hi / step);
    if (!(last >= first)) return lines;
    const double count = std::min(last - first + 1, static_cast<double>(kMaxGridLines));
    const int n = saturatingTrunc<int>(count);
    lines.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GridLine line;
        line.value = (first + i) * step;
        line.zero = std::fabs(line.value) < 1e-6 * step;
        // ceil(-0.6) is -0, so the zero line hands the formatter a plain 0 instead.
        const double shown = line.zero ? 0.0 : line.value;
        line.label = step < 1 ? formatDecimals(shown, locale, 2) : formatGeneral(shown, locale);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::size_t> labelledGridLines(const std::vector<GridLine>& lines, const CurvePlot& plot) {
    const auto centre = [&](const GridLine& g) { return plot.y(g.value) - kGridLabelRise; };
    const auto inside = [&](double c) {
        return c - kGridLabelHeight / 2 >= 0 && c + kGridLabelHeight / 2 <= plot.height;
    };
    // The zero line's label is placed ahead of the others, so labels on either side of it give
    // way.
    std::optional<double> zero;
    for (const GridLine& g : lines)
        if (g.zero && inside(centre(g))) zero = centre(g);
    std::vector<std::size_t> kept;
    std::optional<double> last;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double c = centre(lines[i]);
        if (lines[i].zero) {
            if (zero) {
                kept.push_back(i);
                last = c;
            }
            continue;
        }
        if (!inside(c)) continue;
        // Lines come in increasing value, so a label can only meet the last one kept, or
        // the zero line's, kept ahead of its turn.
        if (last && std::fabs(c - *last) < kGridLabelHeight) continue;
        if (zero && std::fabs(c - *zero) < kGridLabelHeight) continue;
        kept.push_back(i);
        last = c;
    }
    return kept;
}

double gridLabelLeft(double value, double labelWidth, std::span<const Keyframe> keys, const CurvePlot& plot,
                     const std::optional<QUuid>& picked) {
    double left = plot.left + kGridLabelInset;
    const double centre = plot.y(value) - kGridLabelRise;
    const double top = centre - kGridLabelHeight / 2, bottom = centre + kGridLabelHeight / 2;
    const double width = std::isfinite(labelWidth) ? std::max(labelWidth, 0.0) : 0.0;
    // Keys whose square ends left of the label cannot meet it, now or after it moves.
    auto it = std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& k) {
        return plot.x(k.time) + kPickedKeyHalfSide < left;
    });
    for (; it != keys.end(); ++it) {
        const double x = plot.x(it->time);
        const double half = picked && it->id == *picked ? kPickedKeyHalfSide : kKeyHalfSide;
        // This key and every later one lie right of the label, whatever their size.
        if (x - kPickedKeyHalfSide >= left + width) break;
        const double y = plot.y(it->value);
        if (x + half <= left || x - half >= left + width || y + half <= top || y - half >= bottom) continue;
        // The label moves only to the right, so keys already passed stay clear and one pass is
        // enough. A label at 4, 30 wide, that meets a square from 16 to 24 moves to 24 plus the
        // gap.
        left = x + half + kGridLabelGap;
    }
    return left;
}

std::optional<HandlePoints> handlePoints(std::span<const Keyframe> keys, std::ptrdiff_t i) {
    if (i < 0 || static_cast<std::size_t>(i) + 1 >= keys.size()) return std::nullopt;
    const Keyframe& a = keys[static_cast<std::size_t>(i)];
    const Keyframe& b = keys[static_cast<std::size_t>(i) + 1];
    if (a.ease == Ease::hold) return std::nullopt;
    const auto h = a.handles();
    const double dt = b.time - a.time;
    const double dv = b.value - a.value;
    // Both points are fractions of the stretch measured from a: keys (1, 10) and (3, 20) with
    // handles 0.25, 0.1, 0.75, 1 give (1.5, 11) and (2.5, 20).
    return HandlePoints{{a.time + h[0] * dt, a.value + h[1] * dv}, {a.time + h[2] * dt, a.value + h[3] * dv}};
}

double lastKeyTime(std::span<const Keyframe> keys) { return keys.empty() ? 0.0 : keys.back().time; }

CurvePaths curveSamples(const LayerModel& layer, Param p, const CurvePlot& plot, double width,
                        double left, double right) {
    CurvePaths paths;
    if (!plot.range.finite || !(width >= 0)) return paths;
    const std::int64_t end = saturatingTrunc<std::int64_t>(std::floor(width));
    const std::int64_t edge = std::max<std::int64_t>(0, saturatingTrunc<std::int64_t>(std::floor(left) - 1, 0));
    // Starting on a block boundary, and not at the strip's own edge, lets dashRuns split at the
    // same places when only part of the curve is repainted.
    const std::int64_t from = edge / kDashBlock * kDashBlock;
    const std::int64_t to = std::min(end, saturatingTrunc<std::int64_t>(std::ceil(right) + 1, end));
    if (to < from) return paths;

    // Whole points, by index; a strip wider than the sample budget takes every n-th point.
    const std::int64_t span = to - from;
    // The stride is 1 while the span is below kMaxCurveSamples; beyond that it grows, so the
    // number of samples stays within the budget.
    const std::int64_t stride = span / kMaxCurveSamples + 1;
    const KeyTrack* track = layer.track(p);
    const double split = track ? lastKeyTime(*track) : 0.0;
    for (std::int64_t k = 0; k * stride <= span; ++k) {
        const double x = static_cast<double>(from + k * stride);
        if (x < plot.left) continue; // before time 0
        const double t = plot.time(x);
        const double v = layer.value(p, t);
        // plotCoord would turn NaN into 0 and draw a false point.
        if (!std::isfinite(v)) continue;
        (t <= split ? paths.solid : paths.after).emplace_back(x, plot.y(v));
    }
    return paths;
}

// Runs are index ranges with an exclusive end. Were a block 4 wide, samples at x 6, 7, 8 and 9
// would give {0, 3} and {2, 4}, sharing the one at 8 so that the two pieces meet.
std::vector<IndexRun> dashRuns(std::span<const QPointF> after) {
    std::vector<IndexRun> runs;
    const auto block = [](const QPointF& q) { return std::floor(q.x() / static_cast<double>(kDashBlock)); };
    std::size_t begin = 0;
    for (std::size_t i = 1; i < after.size(); ++i) {
        const bool onBoundary = block(after[i]) * static_cast<double>(kDashBlock) == after[i].x();
        if (onBoundary || block(after[i]) != block(after[i - 1])) {
            // A boundary sample closes this run and opens the next; a jump over a
            // boundary (sparse samples) just starts afresh.
            runs.push_back({begin, onBoundary ? i + 1 : i});
            begin = i;
        }
    }
    if (begin < after.size()) runs.push_back({begin, after.size()});
    return runs;
}

} // namespace orvane::curves

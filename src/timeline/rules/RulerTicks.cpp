/*
 * Works out where the ruler's marks go and how the major ones are labelled. rulerMarks picks a
 * major step for the scale, splits it into minor steps, turns the exposed x range into a range of
 * indices and multiplies each index back to a time. Multiplying, rather than adding the step again
 * and again, keeps rounding error from building up along the timeline. Frame ticks take a second
 * pass through the same index helper.
 */
#include "RulerTicks.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/Numeric.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace {

constexpr std::array<double, 11> kSteps{0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60};
// More marks than this in one call means the caller asked for an absurd range.
constexpr std::int64_t kMaxMarks = 1 << 22;

// The index range k0...k1 of the multiples k x step within t0...t1 (t0 >= 0).
bool indexRange(double t0, double t1, double step, std::int64_t& k0, std::int64_t& k1) {
    // Written as negated comparisons so that a NaN is refused too.
    if (!(step > 0) || !(t1 >= t0)) return false;
    k0 = saturatingTrunc<std::int64_t>(std::ceil(t0 / step - 1e-9));
    // The slack keeps a multiple that division puts a hair low: 0.3 / 0.1 gives just under 3,
    // which floor alone would make 2.
    k1 = saturatingTrunc<std::int64_t>(std::floor(t1 / step + 1e-9));
    if (k0 < 0) k0 = 0;
    if (k1 < k0) return false;
    if (k1 - k0 > kMaxMarks) k1 = k0 + kMaxMarks;
    return true;
}

} // namespace

double majorStep(double pps) {
    for (double s : kSteps)
        if (pps * s >= ruler::kLeastMajorDistance) return s;
    // With a 60 s step the minor ticks are 15 s apart, hence the 15. At 0.01 points per second
    // they would be 0.15 points apart, so the search goes on and ends at 6000 s, 60 points.
    if (pps * 15 >= 1 || !(pps > 0)) return 60;
    for (double decade = 60;; decade *= 10) {
        for (double k : {1.0, 2.0, 5.0})
            if (pps * decade * k >= ruler::kLeastMajorDistance) return decade * k;
        if (!std::isfinite(decade)) return decade;
    }
}

double minorStep(double major) { return major >= 1 ? major / 4 : major / 5; }

QString tickLabel(double t, double major, const QLocale& locale) {
    return major < 1 ? formatDecimals(t, locale, 2) : formatGeneral(t, locale);
}

double rulerLabelX(double tickX, double labelWidth, double stripEnd) {
    // With a tick at 1000, a label 24 wide and the strip's end at 1014, the label starts at 987
    // instead of 1003.
    return std::min(tickX + ruler::kLabelInset, stripEnd - ruler::kLabelInset - labelWidth);
}

RulerMarks rulerMarks(double x0, double x1, double pps, double duration, int fps, const QLocale& locale) {
    RulerMarks out;
    if (!(pps > 0) || !std::isfinite(pps) || std::isnan(x0) || std::isnan(x1)) return out;
    const double end = duration + 1e-6;
    const double s = majorStep(pps);
    const double m = minorStep(s);
    const double tFrom = std::max((x0 - ruler::kLabelReach) / pps, 0.0);
    const double tTo = std::min(x1 / pps, end);

    std::int64_t k0 = 0, k1 = 0;
    if (indexRange(tFrom, tTo, m, k0, k1)) {
        out.ticks.reserve(static_cast<std::size_t>(k1 - k0 + 1));
        for (std::int64_t k = k0; k <= k1; ++k) {
            const double t = static_cast<double>(k) * m;
            // The slack in indexRange can admit an index just past the end, so the time itself is
            // tested again.
            if (!(t <= end)) break;
            const double q = t / s;
            // For steps 0.25 and 0.05, k = 5 gives q = 1, a major tick, and k = 6 gives 1.2, a
            // minor one. The tolerance absorbs rounding in t / s.
            const bool major = std::fabs(q - roundHalfAway(q)) < 1e-6;
            out.ticks.push_back(RulerTick{t * pps, major, major ? tickLabel(t, s, locale) : QString()});
        }
    }

    const double f = fps >= 2 ? fps : 1;
    // At 30 fps frame ticks appear from 150 points per second up.
    if (pps / f >= ruler::kLeastFrameDistance) {
        const double tf0 = std::max(x0 / pps, 0.0);
        if (indexRange(tf0, tTo, 1 / f, k0, k1)) {
            out.frameTicks.reserve(static_cast<std::size_t>(k1 - k0 + 1));
            for (std::int64_t i = k0; i <= k1; ++i) {
                const double t = static_cast<double>(i) / f;
                if (!(t <= end)) break;
                out.frameTicks.push_back(t * pps);
            }
        }
    }
    return out;
}

} // namespace orvane

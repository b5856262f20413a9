/*
 * Decides which keys of a track are drawn, how each looks and which one a point hits, with a key's
 * centre at x = time * pps. Binary searches give the index range whose marks reach into the
 * exposed stretch, and visibleIndices thins that range where keys crowd; diamonds and layer row
 * ticks share it with different reaches. Hit testing takes the last matching key, in step with the
 * painting order. The searches hold only for keys sorted by time.
 */
#include "KeyDiamonds.h"

#include "TimelineLayout.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/LayerModel.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

namespace {

// Half the width of a key tick on a layer row.
constexpr double kTickHalfWidth = 1;
// No caller paints more columns than a widget is wide; this only guards absurd ranges.
constexpr double kMaxColumns = tl::kMaxWidgetSize;

// First key whose centre x is not below x / first key whose centre x is above x.
std::size_t firstAtOrAfter(std::span<const Keyframe> keys, double x, double pps) {
    // The strict < keeps a key exactly at x in the range, while the <= in firstAfter steps past
    // it. Used as a pair, they give a half-open index range that includes keys on both edges.
    return static_cast<std::size_t>(
        std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.time * pps < x; }) -
        keys.begin());
}
std::size_t firstAfter(std::span<const Keyframe> keys, double x, double pps) {
    return static_cast<std::size_t>(
        std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.time * pps <= x; }) -
        keys.begin());
}

std::vector<std::size_t> visibleIndices(std::span<const Keyframe> keys, double x0, double x1, double pps,
                                        double reach, std::optional<std::size_t> keep) {
    std::vector<std::size_t> out;
    const IndexRange r = keysInRange(keys, x0, x1, pps, reach);
    if (r.size() == 0) return out;
    // Flooring puts the column edges on whole points, so the grouping doesn't shift with the
    // fraction in x0. With x0 = 10.5, x1 = 20 and reach 8, from is 2 and columns is 28 - 2 + 1 =
    // 27.
    const double from = std::floor(x0 - reach);
    const double columns = std::min(std::ceil(x1 + reach) - from + 1, kMaxColumns);
    const bool keepInRange = keep && *keep >= r.first && *keep < r.last;
    // With no more keys than columns the whole range is returned unthinned, so a kept key in range
    // is already in it.
    if (static_cast<double>(r.size()) <= columns) {
        out.resize(r.size());
        for (std::size_t i = 0; i < r.size(); ++i) out[i] = r.first + i;
        return out;
    }
    // Crowded: the topmost (last) key of each point column.
    const auto n = saturatingTrunc<std::int64_t>(columns);
    out.reserve(static_cast<std::size_t>(n) + 1);
    std::size_t lo = r.first;
    for (std::int64_t c = 0; c < n && lo < r.last; ++c) {
        const double cx = from + static_cast<double>(c);
        // Keys lo..end-1 have their centres in this column (or, for the first column,
        // left of it): the last of them is the one on top.
        const std::size_t end = lo + firstAfter(keys.subspan(lo, r.last - lo), cx + 1, pps);
        if (end > lo) {
            out.push_back(end - 1);
            lo = end;
        }
    }
    // The kept key may lie under a later key of its column and so have been dropped. Inserting it
    // in sorted place preserves the drawing order: keeping 4 in {2, 5, 9} gives {2, 4, 5, 9}. A
    // key outside the range is not added.
    if (keepInRange && std::find(out.begin(), out.end(), *keep) == out.end()) {
        out.insert(std::upper_bound(out.begin(), out.end(), *keep), *keep);
    }
    return out;
}

} // namespace

bool keyAtPlayhead(const Keyframe& key, double time) {
    return std::fabs(key.time - time) <= LayerModel::kKeyTolerance;
}

DiamondLook diamondLook(const Keyframe& key, bool isColorParam, bool atPlayhead, bool selected) {
    DiamondLook look;
    look.size = selected ? diamond::kSelectedSize : diamond::kSize;
    look.cornerRadius = key.ease == Ease::custom ? diamond::kCustomCornerRadius : 0;
    look.rotated = key.ease != Ease::hold;
    // Selection outranks the playhead, so a key that is both gets the 2-point opaque border. At
    // rest only colour keys show a border, as the others have opacity 0.
    if (selected) {
        look.borderWidth = 2;
        look.borderOpacity = 1;
    } else if (atPlayhead) {
        look.borderWidth = 1.5;
        look.borderOpacity = 0.8;
    } else {
        look.borderWidth = 0.5;
        look.borderOpacity = isColorParam ? 0.5 : 0;
    }
    look.fill = key.rgba;
    return look;
}

IndexRange keysInRange(std::span<const Keyframe> keys, double x0, double x1, double pps, double reach) {
    // The negated comparisons also turn away NaN, which would pass a plain pps <= 0 or x1 < x0
    // test.
    if (!(pps > 0) || !(x1 >= x0)) return {};
    const std::size_t first = firstAtOrAfter(keys, x0 - reach, pps);
    const std::size_t last = firstAfter(keys, x1 + reach, pps);
    // An empty result collapses onto first, so size() can't wrap below zero.
    return last > first ? IndexRange{first, last} : IndexRange{first, first};
}

std::vector<std::size_t> visibleDiamonds(std::span<const Keyframe> keys, double x0, double x1, double pps,
                                         std::optional<std::size_t> keep) {
    // Half a frame as reach brings in diamonds centred up to 8 points outside the stretch, whose
    // edges still show in it.
    return visibleIndices(keys, x0, x1, pps, diamond::kFrameWidth / 2, keep);
}

std::optional<std::size_t> diamondAt(std::span<const Keyframe> keys, Point p, double pps, double rowHeight) {
    if (!(pps > 0) || !(p.y >= 0 && p.y < rowHeight)) return std::nullopt;
    const double half = diamond::kFrameWidth / 2;
    // A frame spans centre - 8 up to (not including) centre + 8.
    const std::size_t end = firstAfter(keys, p.x + half, pps);
    if (end == 0) return std::nullopt;
    const std::size_t top = end - 1;
    if (keys[top].time * pps > p.x - half) return top;
    return std::nullopt;
}

std::optional<std::size_t> keyIndexOf(std::span<const Keyframe> keys, const QUuid& id) {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].id == id) return i;
    return std::nullopt;
}

QString easeName(Ease e) {
    switch (e) {
    case Ease::linear: return QStringLiteral("Linear");
    case Ease::easeIn: return QStringLiteral("Ease In");
    case Ease::easeOut: return QStringLiteral("Ease Out");
    case Ease::easeInOut: return QStringLiteral("Ease In-Out");
    case Ease::hold: return QStringLiteral("Hold");
    case Ease::custom: return QStringLiteral("Custom Curve");
    }
    // Reached only by a value with no case above, which gets a null string.
    return {};
}

QString diamondTip(const LayerModel& layer, Param p, const Keyframe& key, const QLocale& locale) {
    const QString label = QString::fromUtf8(paramLabel(p, layer.mode()));
    // The copy shortcut is Ctrl-C on this platform.
    const QString closing = QStringLiteral(". Click to pick it (Ctrl-C copies it), right-click for easing.");
    const QString when = QStringLiteral(" at ") + formatDecimals(key.time, locale, 2) + QStringLiteral("s, ");
    if (isColor(p)) return label + when + easeName(key.ease) + closing;
    return label + QLatin1Char(' ') + formatDecimals(key.value, locale, 2) + when + easeName(key.ease) + closing;
}

std::vector<double> layerKeyTicks(const LayerModel& layer, double x0, double x1, double pps) {
    std::vector<double> xs;
    // Thinning runs per track, so keys of two parameters at one time give two equal entries. The
    // result is grouped by track, not sorted by x as a whole.
    layer.tracks().forEach([&](Param, const KeyTrack& keys) {
        for (std::size_t i : visibleIndices(keys, x0, x1, pps, kTickHalfWidth, std::nullopt))
            xs.push_back(keys[i].time * pps);
    });
    return xs;
}

void pickKey(ProjectModel& project, const QUuid& layer, Param p, const QUuid& key) {
    // stepPick ends here too, so keyboard steps select in the same order.
    project.setSelectedKey(KeyRef{layer, p, key});
    project.setSelectedID(layer);
}

} // namespace orvane

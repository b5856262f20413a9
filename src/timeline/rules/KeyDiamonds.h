#pragma once
// The keys of the timeline: the diamond's look by state, which diamonds of a sorted
// track an exposed stretch needs (found by binary search, at most one per point column
// where keys crowd), which diamond a point hits, the help tip, and the small key ticks
// of a layer row. Pure: no widgets; the work follows the exposed width, not the key count.

#include "model/Animation.h"
#include "model/Geometry.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

class LayerModel;
class ProjectModel;
struct KeyRef;

namespace diamond {
inline constexpr double kFrameWidth = 16;   // the hit area, centred on the key's time
inline constexpr double kFrameHeight = 20;
inline constexpr double kSize = 8;
inline constexpr double kSelectedSize = 10;
inline constexpr double kCustomCornerRadius = 4;
} // namespace diamond

struct DiamondLook {
    double size = diamond::kSize;         // side of the square before rotation
    double cornerRadius = 0;              // 4 for a custom ease
    bool rotated = true;                  // 45 degrees, except for hold keys
    double borderWidth = 0.5;             // white, stroked inside the outline
    double borderOpacity = 0;
    std::optional<RGBA> fill;             // the key's own colour; none: the accent
    friend bool operator==(const DiamondLook&, const DiamondLook&) = default;
};

// The look of a key: at the playhead when within 1/120 s of `time`; selected as given.
DiamondLook diamondLook(const Keyframe& key, bool isColorParam, bool atPlayhead, bool selected);
bool keyAtPlayhead(const Keyframe& key, double time);

// The keys of a track sorted by time whose 16-point frames reach into x0...x1: the index
// range first..last (last excluded).
struct IndexRange {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t size() const { return last - first; }
    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};
IndexRange keysInRange(std::span<const Keyframe> keys, double x0, double x1, double pps,
                       double reach = diamond::kFrameWidth / 2);

// The indices of the diamonds to draw for x0...x1, in track order (later ones drawn over
// earlier ones). Where the keys are sparser than one per point every key in range is
// drawn; where they crowd, each point column draws its topmost key only, plus `keep`
// (the picked key) wherever it falls. At most about one per column either way.
std::vector<std::size_t> visibleDiamonds(std::span<const Keyframe> keys, double x0, double x1,
                                         double pps, std::optional<std::size_t> keep = std::nullopt);

// The key whose diamond frame holds `p` (track row coordinates, the row `rowHeight`
// high): the last one in track order, as later diamonds lie on top.
std::optional<std::size_t> diamondAt(std::span<const Keyframe> keys, Point p, double pps,
                                     double rowHeight);

// The index of the key with that id, if any (a linear scan, for one picked key).
std::optional<std::size_t> keyIndexOf(std::span<const Keyframe> keys, const QUuid& id);

// The diamond's help tip: "X 1.50 at 2.00s, Linear. Click to pick it (Ctrl-C copies
// it), right-click for easing." (a colour key leaves the value out), its numbers in
// `locale`.
QString diamondTip(const LayerModel& layer, Param p, const Keyframe& key, const QLocale& locale);
// The name of an ease: "Linear", "Ease In", "Ease Out", "Ease In-Out", "Hold", "Custom Curve".
QString easeName(Ease e);

// The key ticks of a layer row: the x of every key of every parameter in x0...x1 (each
// tick 2 points wide centred on its key), at most one per point column and track.
std::vector<double> layerKeyTicks(const LayerModel& layer, double x0, double x1, double pps);

// Picking a key: the selected key, then the selected layer.
void pickKey(ProjectModel& project, const QUuid& layer, Param p, const QUuid& key);

} // namespace orvane

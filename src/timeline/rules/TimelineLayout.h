#pragma once
// The frame every timeline row is placed in: the scale in points per second shared by
// the ruler, the rows and the curves editor, the two columns, the rows that exist and
// where they lie, and when the view scrolls itself to the playhead. Pure: no widgets.

#include "model/Param.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;

// Layout constants of the timeline, in points (one point is one device-independent pixel).
namespace tl {
inline constexpr double kLabelColumnWidth = 150;
inline constexpr double kLeastTrackColumnWidth = 120;
inline constexpr double kLeadingInset = 8;
inline constexpr double kTrailingSlack = 14;
inline constexpr double kRulerHeight = 22;
inline constexpr double kSoundRowHeight = 44;
inline constexpr double kLayerRowHeight = 26;
inline constexpr double kKeyRowHeight = 20;
inline constexpr double kMarkerLineWidth = 1;
inline constexpr double kPlayheadLineWidth = 1.5;
inline constexpr double kFollowZoom = 1.01;
// The largest size a widget may have (Qt's QWIDGETSIZE_MAX, kept here so pure code
// does not need the widgets module).
inline constexpr int kMaxWidgetSize = (1 << 24) - 1;
} // namespace tl

// A widget length from a model-made double: rounded up, NaN and negatives 0, and never
// beyond what a widget can be.
int widgetLength(double v);
// A coordinate kept finite and within a few widget sizes of the origin, so painting a
// far-away time neither overflows nor asks the painter for absurd coordinates.
double paintX(double x);

// Points per second of the timeline for a panel `width` points wide: the track column
// (at least 120 points) less its inset and slack, over the duration (at least 0.1 s),
// times the zoom (at least 1). Non-finite inputs read as their least value, and the
// scale is capped so the track content still fits in a widget.
double timelinePPS(double width, const ProjectModel& project);
double timelinePPS(double width, double duration, double zoom);

// The track column's width for a panel `width` points wide: max(width - 150, 120).
double trackColumnWidth(double width);
// The width of the track content: duration x pps + 14, as a widget length.
int contentWidth(double duration, double pps);

// The x of time t on the track content (time 0 at x 0), kept paintable.
double timeToX(double t, double pps);
// The time at x on the track content; 0 for a scale that is not positive.
double xToTime(double x, double pps);

// One row of the timeline, the same in the label column and the track column.
struct TimelineRow {
    enum class Kind { ruler, sound, layer, key };
    Kind kind = Kind::ruler;
    QUuid layer;                   // layer and key rows
    Param param = Param::posX;     // key rows
    double y = 0;                  // top, from the top of the columns
    double height = 0;
    friend bool operator==(const TimelineRow&, const TimelineRow&) = default;
};

// The rows in order: the ruler; the sound row while the project names a sound (one it
// cannot play included); every layer, each followed, when selected, by one key row per
// parameter with at least one key.
std::vector<TimelineRow> timelineRows(const ProjectModel& project);
// The total height of the rows.
double rowsHeight(const std::vector<TimelineRow>& rows);
// The row at y, if any.
const TimelineRow* rowAt(const std::vector<TimelineRow>& rows, double y);

// The x of the invisible "playhead" anchor's centre on the inset track content:
// 8 + max(pps x time, 0) + 0.5 (0 for the product when it is not a number).
double playheadAnchorX(double pps, double time);

// Following the playhead: when the time changes while playing at a zoom above 1.01, the
// horizontal scroll value that centres the anchor in a viewport `viewportWidth` wide,
// clamped to the scroll range 0...max(content - viewport, 0). None: leave the scroll.
// While the user holds the mouse down on the ruler (`scrubbing`) the view holds still:
// moving it would slide the ruler under the pointer and run the playhead away.
std::optional<int> followScroll(bool isPlaying, double zoom, double anchorX, double viewportWidth,
                                double scrollContentWidth, bool scrubbing = false);

} // namespace orvane

#pragma once
// The marker flags on the ruler's lower edge: where each sits, which one a point hits,
// where a dragged marker goes, and the flag's help tip. Pure: no widgets.

#include "model/Geometry.h"

#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;
struct Marker;

namespace flag {
inline constexpr double kWidth = 14;
inline constexpr double kHeight = 12;
inline constexpr double kSymbolSize = 9;
} // namespace flag

// The flag's frame on a ruler `rulerHeight` high: 14 x 12, on the lower edge, its
// centre at the marker's x.
Rect markerFlagRect(double time, double pps, double rulerHeight);

// The marker whose flag holds `p` (ruler coordinates); a later flag lies over an
// earlier one, so the last match in list order wins.
std::optional<QUuid> markerFlagAt(const std::vector<Marker>& markers, Point p, double pps,
                                  double rulerHeight);

// "Marker at 3.00s. Clips and keyframes snap to it.", the time in `locale`.
QString markerFlagTip(double time, const QLocale& locale);

// A flag drag: the marker's time is the frame nearest to origin + dx / pps, within the
// timeline; markers snap neither to the playhead nor to each other.
double markerDragTime(const ProjectModel& project, double origin, double dx, double pps);

// Markers by keys, on the focused ruler. The ruler stands on a marker at the playhead:
// `chosen` (the one a step reached) while the playhead is at it, else the first marker in
// time at the playhead; none where no marker lies at the playhead. At the playhead means
// within 1/120 s of its time, or of the frame `toFrame` puts that time on.
std::optional<QUuid> markerAtPlayhead(const std::vector<Marker>& markers, const std::optional<QUuid>& chosen,
                                      double playhead, const std::function<double(double)>& toFrame = {});
// The marker a step reaches (`direction` -1 back, +1 on), in time order (list order among
// markers at one time, which are reached one by one): from the marker the ruler stands
// on, the one after (before) it; otherwise a marker at the playhead first, else the
// nearest after (before) the playhead. None past either end.
std::optional<QUuid> steppedMarker(const std::vector<Marker>& markers, const std::optional<QUuid>& chosen,
                                   double playhead, int direction, const std::function<double(double)>& toFrame = {});

} // namespace orvane

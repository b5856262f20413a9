#pragma once
// The ruler's marks for an exposed stretch of x: labelled major ticks, minor ticks and,
// when frames lie far enough apart, frame ticks. Every mark is found by its index
// (t = k x step), so the work follows the exposed width, never the duration or zoom.

#include <QLocale>
#include <QString>

#include <vector>

namespace orvane {

namespace ruler {
inline constexpr double kMajorLength = 9;
inline constexpr double kMinorLength = 4;
inline constexpr double kFrameLength = 2;
inline constexpr double kLeastMajorDistance = 56;
inline constexpr double kLeastFrameDistance = 5;
inline constexpr double kLabelInset = 3;   // label's leading edge right of its tick
inline constexpr double kLabelCentreY = 6;
inline constexpr double kLabelPointSize = 9;
// Room kept left of the exposed range so a label whose tick lies just outside still shows.
inline constexpr double kLabelReach = 48;
} // namespace ruler

// The major step in seconds: the first of 0.05, 0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60
// at least 56 points apart at `pps`; 60 when none is, as long as 15-second minor ticks
// stay a point apart. Scales smaller still (durations of days) take 60 x {1, 2, 5} x 10^k,
// the first at least 56 points apart, so the marks never outnumber the points.
double majorStep(double pps);
// The minor step: a quarter of the major step from 1 s up, a fifth below.
double minorStep(double major);
// The label of a major tick at t: "%.2f" when the step is below 1 s, else "%g", in the
// locale of the fields ("0,25" in German).
QString tickLabel(double t, double major, const QLocale& locale);

struct RulerTick {
    double x = 0;
    bool major = false;
    QString label;       // major ticks only
    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

// Where a major tick's label starts: kLabelInset right of its tick, or, where that would
// run past the strip's end at `stripEnd` (the strip runs only 14 points past the end of
// the timeline, less than "10.00" needs), as far left as it must to end kLabelInset
// inside it, as far from the edge as the others lie from their ticks.
double rulerLabelX(double tickX, double labelWidth, double stripEnd);

struct RulerMarks {
    std::vector<RulerTick> ticks;      // time ticks in time order
    std::vector<double> frameTicks;    // x of each frame tick, when frames are drawn
};

// The marks whose x lies in x0...x1 (ticks from x0 - kLabelReach, so labels of ticks just
// left of the range show), for a timeline of `duration` seconds at `pps` points per second
// and `fps` frames per second, labelled in `locale`. Nothing past duration + 1e-6; a
// duration below 0 still has its mark at 0; a scale that is not positive and finite draws
// nothing.
RulerMarks rulerMarks(double x0, double x1, double pps, double duration, int fps, const QLocale& locale);

} // namespace orvane

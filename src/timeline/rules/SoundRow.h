#pragma once
// The sound row: the waveform's span, start mark and columns for an exposed stretch, the
// press that is a tap (seek) or a drag (move the sound's start), the sound label's texts,
// and the steps that install a newly loaded sound. Pure: no widgets.

#include "model/Geometry.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

class ProjectModel;
struct AudioTrack;

namespace wave {
inline constexpr double kCornerRadius = 3;
inline constexpr double kStartMarkWidth = 2;
inline constexpr double kSpanOpacity = 0.08;
inline constexpr double kStartMarkOpacity = 0.7;
inline constexpr double kStrokeOpacity = 0.85;
} // namespace wave

// One stroke of the waveform: a vertical line at x from y0 to y1.
struct WaveColumn {
    double x = 0;
    double y0 = 0;
    double y1 = 0;
    friend bool operator==(const WaveColumn&, const WaveColumn&) = default;
};

struct WaveformShape {
    std::optional<Rect> span;        // the sound's stretch inside the row
    std::optional<Rect> startMark;   // only when the sound starts inside the row
    std::vector<WaveColumn> columns; // one per whole point column that shows sound
};

// The waveform of a sound `soundDuration` long with `peaks`, starting at `offset`, in a
// row W x H that shows `shown` seconds, for the point columns that meet x0...x1. Nothing
// when W <= 1, there are no peaks, or the sound or the shown span is not a positive
// finite length.
WaveformShape waveformShape(std::span<const float> peaks, double soundDuration, double shown,
                            double offset, double W, double H, double x0, double x1);

// The press on the sound row: a press that travels more than 3 points sideways moves the
// sound's start (snapped to 0, markers, the playhead or a frame, clamped by the model);
// one that never did is a tap that seeks to the released x.
class SoundRowGesture {
public:
    static constexpr double kDragDistance = 3;

    void press() { origin_.reset(); }
    // A move with the horizontal translation from the press point (in points).
    void move(ProjectModel& project, double pps, double dx);
    // The release at x in the row: seeks when the press never became a drag.
    void release(ProjectModel& project, double pps, double x);
    bool dragging() const { return origin_.has_value(); }

private:
    std::optional<double> origin_;
};

// The sound's name (the file name of its path).
QString soundName(const AudioTrack& audio);
// "starts at 1.50 s" when the offset is more than 1e-6 s from 0, else empty; the number
// in `locale` ("starts at 1,50 s" in German).
QString soundStartText(double offset, const QLocale& locale);
// The same line in every form the label may fall back on to show it whole, most exact
// first: the offset with two decimals, then as a power of ten ("starts at -1.2e5 s").
// Empty for an offset that shows no line.
QStringList soundStartTexts(double offset, const QLocale& locale);

// The sound row's and label's tips.
QString soundRowTip();
QString removeSoundTip();

// Rounded up to the next tenth of a second; a length that is a whole number of tenths
// up to rounding noise stays as it is (12.3 stays 12.3).
double ceilToTenth(double seconds);

// What follows a successful load of a sound: pause, install the track, start it at 0,
// and lengthen (never shorten) the project to the sound rounded up to a tenth of a
// second, at most 600 s.
void installSound(ProjectModel& project, std::shared_ptr<AudioTrack> track);
// Removing the sound (an unplayable one too): pause, then no sound at offset 0; bands and
// links stay.
void removeSound(ProjectModel& project);

} // namespace orvane

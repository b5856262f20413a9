#pragma once
// The small rules behind the side panels' controls: slider steps and their rounding, the
// values "Reset to Default" writes, the gaps kept by the timing fields, what the pixel
// and look fields store for a typed number, and the names the look and size menus show.
// Pure: the widgets call these and only translate events.

#include "model/CanvasPresets.h"
#include "model/Param.h"
#include "model/ScreenLook.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace orvane::panel {

// The step a parameter's slider writes on: 0.01, 0.05, 0.1, 0.5, 10 or 1.
double sliderStep(Param p);

// n × step for the whole number n nearest to v ÷ step, halves away from zero. A step that
// is not a positive number leaves v as it is.
double snapToStep(double v, double step);

// What "Reset to Default" writes; none for the colours, which have no such item.
std::optional<double> resetValue(Param p);

// The least time between the start and the end of the draw-on and the dissolve pairs.
inline constexpr double kTimingGap = 0.05;
// A start typed against its pair's end: pulled below the end, never below 0.
double clampedStart(double typed, double end);
// An end typed against its pair's start: pushed above the start.
double clampedEnd(double typed, double start);

// A typed canvas side as the whole number passed on to setCanvas: rounded, halves away
// from zero; a value that is not finite or lies outside 64...8192 (which setCanvas keeps
// anyway) counts as the nearest bound, so no conversion can overflow.
int pixelFieldValue(double typed);

// What a look row's number field stores: 0 for a negative value or NaN, else the value
// as typed (above the slider's range too).
double lookFieldValue(double typed);

// The name of the first look preset that matches the look in every field but `on`
// (which a preset always has), else "Custom look".
QString currentLookName(const ScreenLook& look);

// The Size menu's title: the name of the first preset of exactly this size, else "Custom".
QString canvasSizeTitle(int w, int h);

// The ratio text beside the pixel fields, in the locale of the fields: "16:9", "1,90:1".
QString canvasRatioText(int w, int h, const QLocale& locale);

} // namespace orvane::panel

namespace orvane::panel {

// A slider's integer scale: positions 0...kSliderSteps cover a double range.
inline constexpr int kSliderSteps = 10000;
// The position that shows v, clamped into the range (NaN shows the lower end). A range
// whose ends are equal, reversed or not finite shows position 0.
int sliderPosition(double v, Range range);
// The value at a position of the scale.
double sliderValue(int position, Range range);

} // namespace orvane::panel

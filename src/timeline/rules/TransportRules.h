#pragma once
// The transport bar's rules and texts: the panel mode titles, the frame-rate presets and
// the frame-rate and length fields, the frame number text and the help tips. Pure: no
// widgets (the bar itself needs the shared number field).

#include "model/ProjectModel.h"

#include <QString>

#include <array>
#include <optional>

namespace orvane {

// The frame rates offered in the frame-rate menu, in order.
inline constexpr std::array<int, 11> kFpsPresets{6, 8, 10, 12, 15, 24, 25, 30, 48, 50, 60};

// "Timeline", "Curves", "Audio Links".
QString panelModeTitle(PanelMode m);

// A typed frame rate: clamped to 1...60 first, then rounded halves away from zero, so a
// value too large for an integer still becomes 60 (1e300 -> 60, -0.5 -> 1, 23.5 -> 24).
// None for a value that is not a finite number: nothing is written then.
std::optional<int> fpsFromField(double value);
// Commits a typed frame rate through setFPS.
void commitFpsField(ProjectModel& project, double value);

// A typed length: 0.5...600 s (not a number reads as 0.5).
double lengthFromField(double value);
// Commits a typed length: the duration when it differs, then the playhead re-sought so a
// playhead past the new end moves onto it.
void commitLengthField(ProjectModel& project, double value);

// "frame 42".
QString frameText(long long frameNumber);

namespace tips {
QString panelMode();
QString backToStart();
QString playPause();
QString loop();
QString timeGroup();
QString frameRateGroup();
QString addMarker();
QString removeMarkers();
QString zoom();
} // namespace tips

// "Add Audio…"
QString addAudioTitle();
// The open panel's message.
QString addAudioMessage();

// The zoom slider's range.
inline constexpr double kLeastZoom = 1;
inline constexpr double kGreatestZoom = 24;

} // namespace orvane

/*
 * Holds typed frame rates and lengths within what the project accepts and supplies the bar's fixed
 * texts. Each commit function passes its value through the matching field function before it
 * writes to the project, so the limits stand in one place and can be checked without a project.
 * The texts depend on no state, apart from the mode that picks a panel title.
 */
#include "TransportRules.h"

#include "document/FilePanels.h"
#include "model/Numeric.h"

#include <cmath>

namespace orvane {

QString panelModeTitle(PanelMode m) {
    switch (m) {
    case PanelMode::timeline: return QStringLiteral("Timeline");
    case PanelMode::curves: return QStringLiteral("Curves");
    case PanelMode::audio: return QStringLiteral("Audio Links");
    }
    // Only a value outside the enumerators gets here, and it reads as a null string. With no
    // default case, a compiler can warn when a mode is added without a title.
    return {};
}

std::optional<int> fpsFromField(double value) {
    // Infinities are refused here along with NaN, so an infinite rate is dropped and not clamped
    // to 60.
    if (!std::isfinite(value)) return std::nullopt;
    return saturatingRound<int>(clampTo(value, 1, 60));
}

void commitFpsField(ProjectModel& project, double value) {
    if (const auto n = fpsFromField(value)) project.setFPS(*n);
}

// Only the range is enforced, with no rounding: 0.2 becomes 0.5, 900 becomes 600 and 12.34 stays
// as typed.
double lengthFromField(double value) { return clampTo(value, 0.5, 600); }

void commitLengthField(ProjectModel& project, double value) {
    project.setDuration(lengthFromField(value));
    // Must come after setDuration, so that the seek is held to the new length: with the playhead
    // at 8 s and the length cut to 5 s, it lands on 5 s.
    project.seek(project.time());
}

QString frameText(long long frameNumber) { return QStringLiteral("frame ") + QString::number(frameNumber); }

namespace tips {
QString panelMode() {
    return QStringLiteral(
        "Timeline: clips and keyframes. Curves: shape how keyframes move. Audio Links: make sound move things.");
}
QString backToStart() { return QStringLiteral("Back to the start"); }
QString playPause() { return QStringLiteral("Play / pause (space). Arrow keys step one frame."); }
QString loop() { return QStringLiteral("Loop playback"); }
QString timeGroup() {
    return QStringLiteral("Playhead time / timeline length, in seconds, and the current frame");
}
QString frameRateGroup() {
    return QStringLiteral("Frame rate, 1 to 60. Playback, scrubbing and the rendered movie all use it. "
                          "60 is smoothest; 8 to 12 gives a stepped, hand-animated look.");
}
QString addMarker() {
    return QStringLiteral("Add a marker at the playhead (M). Tap M in time with the music while it plays.");
}
QString removeMarkers() { return QStringLiteral("Remove all markers"); }
QString zoom() { return QStringLiteral("Zoom the timeline"); }
} // namespace tips

QString addAudioTitle() { return QStringLiteral("Add Audio…"); }
QString addAudioMessage() { return QString::fromUtf8(FilePanels::kSoundMessage); }

} // namespace orvane

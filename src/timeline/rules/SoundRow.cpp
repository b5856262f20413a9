/*
 * Turns a sound's peaks into strokes to draw, tells a tap on the sound row from a drag, words the
 * label's start text, and puts a sound into the project or takes it out. The waveform and text
 * functions only calculate; the gesture and the install and remove steps act on ProjectModel. A
 * gesture runs press, moves, release, and origin_ carries the tap-or-drag decision between them.
 */
#include "SoundRow.h"

#include "TimelineLayout.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QFileInfo>

#include <cmath>
#include <cstdint>

namespace orvane {

WaveformShape waveformShape(std::span<const float> peaks, double soundDuration, double shown, double offset,
                            double W, double H, double x0, double x1) {
    WaveformShape out;
    const double d = soundDuration;
    if (!(W > 1) || peaks.empty() || !(d > 0) || !std::isfinite(d) || !(shown > 0) || !std::isfinite(shown) ||
        !std::isfinite(offset) || !std::isfinite(W))
        return out;
    // Seconds per point; xs and xe are the sound's ends in points. With 10 s shown in 500 points,
    // s is 0.02, and a 4 s sound at offset 1 runs from 50 to 250.
    const double s = shown / W;
    const double xs = offset / s;
    const double xe = (offset + d) / s;
    const double left = std::max(xs, 0.0);
    const double width = std::max(std::min(xe, W) - left, 0.0);
    if (!(width > 0)) return out;
    out.span = Rect{left, 1, width, H - 2};
    if (xs >= 0) out.startMark = Rect{xs, 1, wave::kStartMarkWidth, H - 2};

    // Only the whole columns 0..floor(W)-1 that meet the exposed stretch (column i
    // covers i...i+1).
    const double lastColumn = std::floor(W) - 1;
    const double c0 = std::max(std::floor(x0), 0.0);
    // An exposed stretch 10.2...12.5 gives columns 10 to 12, cut at the last whole column of the
    // row.
    const double c1 = std::min(std::ceil(x1) - 1, lastColumn);
    if (!(c1 >= c0)) return out;
    const auto first = saturatingTrunc<std::int64_t>(c0);
    const auto last = saturatingTrunc<std::int64_t>(c1);
    const double count = static_cast<double>(peaks.size());
    const double half = H / 2;
    out.columns.reserve(static_cast<std::size_t>(last - first + 1));
    for (std::int64_t i = first; i <= last; ++i) {
        const double x = static_cast<double>(i) + 0.5;
        // Each column is sampled at its centre, as time within the sound; centres before its start
        // or at or past its end draw nothing.
        const double t = s * x - offset;
        if (t < 0 || t >= d) continue;
        // With 100 peaks over 4 s, t = 1 reads peak 25. The min keeps the index inside peaks
        // should rounding carry t near the end up to count.
        const double j = std::min(std::floor(count * t / d), count - 1);
        const double a = std::max(static_cast<double>(peaks[static_cast<std::size_t>(j)]) * (half - 2), 0.5);
        out.columns.push_back(WaveColumn{x, half - a, half + a});
    }
    return out;
}

void SoundRowGesture::move(ProjectModel& project, double pps, double dx) {
    if (!origin_) {
        if (!(std::fabs(dx) > kDragDistance)) return;
        // The start is read once, when the press becomes a drag. Later moves add the whole dx to
        // it, so snapping does not accumulate, and coming back within 3 points remains a drag.
        origin_ = project.audioOffset();
    }
    project.setAudioStart(project.snapAudioStart(*origin_ + xToTime(dx, pps), pps));
}

void SoundRowGesture::release(ProjectModel& project, double pps, double x) {
    if (!origin_) project.seek(xToTime(x, pps));
    // Cleared after a tap or a drag, so the next press starts undecided.
    origin_.reset();
}

QString soundName(const AudioTrack& audio) { return QFileInfo(audio.path).fileName(); }

QString soundStartText(double offset, const QLocale& locale) {
    if (!(std::fabs(offset) > 1e-6)) return {};
    return QStringLiteral("starts at ") + formatDecimals(offset, locale, 2) + QStringLiteral(" s");
}

QStringList soundStartTexts(double offset, const QLocale& locale) {
    const QString first = soundStartText(offset, locale);
    if (first.isEmpty()) return {};
    QStringList out{first};
    for (int d : {3, 2, 1, 0}) {
        const QString s = QStringLiteral("starts at ") + formatPowerOfTen(offset, locale, d) + QStringLiteral(" s");
        if (!out.contains(s)) out << s;
    }
    return out;
}

QString soundRowTip() { return QStringLiteral("Drag sideways to move the sound in time. Click to jump there."); }
QString removeSoundTip() { return QStringLiteral("Remove the audio"); }

// 12.34 becomes 123.4 tenths, then 124, and returns 12.4.
double ceilToTenth(double seconds) {
    const double tenths = seconds * 10;
    const double near = roundHalfAway(tenths);
    // A decoded length like 12.3 s times 10 can land a hair above 123.
    if (std::fabs(tenths - near) <= 1e-9 * std::max(1.0, std::fabs(tenths))) return near / 10;
    return std::ceil(tenths) / 10;
}

void installSound(ProjectModel& project, std::shared_ptr<AudioTrack> track) {
    if (!track) return;
    // Read before the move below, which leaves track empty.
    const double d = track->duration;
    project.pause();
    project.setAudio(std::move(track));
    project.setAudioOffset(0);
    if (project.duration() < d) {
        // A 12.34 s sound in a 5 s project makes it 12.4 s long.
        const double lengthened = std::min(ceilToTenth(d), 600.0);
        if (std::isfinite(lengthened)) project.setDuration(lengthened);
    }
}

void removeSound(ProjectModel& project) {
    project.pause();
    project.setAudio(nullptr);
    project.setAudioOffset(0);
}

} // namespace orvane

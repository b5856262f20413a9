// Playback: the frame grid, play/pause/seek/step, the per-callback tick, snapping,
// the sound's place on the timeline, and markers.
#include "FrameClock.h"
#include "Numeric.h"
#include "ProjectModel.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace orvane {

// Callers use differences between two readings, so the clock's zero point does not matter, but an
// anchor and the tick measured against it must come from the same clock.
double ProjectModel::now() const { return mediaClock_ ? mediaClock_() : monotonicSeconds(); }

// NaN fails `t >= 0` and becomes 0.
double ProjectModel::clampToDuration(double t) const {
    const double lo = t >= 0 ? t : 0.0;
    return lo > duration_ ? duration_ : lo;
}

// Clamping comes after rounding, so the end may lie off the grid: at 30 fps with a duration of
// 1.01, t = 1.02 rounds to frame 31 and is cut back to 1.01.
double ProjectModel::snap(double t) const {
    const double f = frameRate();
    return clampToDuration(roundHalfAway(t * f) / f);
}

// Takes the frame already begun, not the nearest. The small addend absorbs rounding error: at 49
// fps, 1.0 / 49 * 49 falls just under 1 and would otherwise show frame 0.
double ProjectModel::frameTime(double t) const {
    const double f = frameRate();
    return clampToDuration(std::floor(t * f + 1e-6) / f);
}

long long ProjectModel::frameNumber() const { return saturatingRound<long long>(time_ * frameRate()); }

void ProjectModel::restartSound(double at) {
    if (!audio_ || !audio_->player) return;
    SoundPlayer& player = *audio_->player;
    const double q = at - audioOffset_;
    // Stopping comes before the range check, so a move past the sound's end silences it and
    // cancels a pending start. With an offset of 2, time 0.5 starts the sound after 1.5 seconds
    // and time 3 plays it from 1.
    player.stop();
    if (!(q < audio_->duration)) return;
    if (q >= 0)
        player.playAt(q);
    else
        player.playAfter(-q);
}

void ProjectModel::play() {
    if (time_ >= duration_ - 0.001) setTime(0);
    // Anchored after a possible rewind and before the frame clock starts, since tick() derives its
    // time from this pair.
    anchorClock_ = now();
    anchorTime_ = time_;
    setIsPlaying(true);
    restartSound(time_);
    if (!clock_) {
        QPointer<ProjectModel> self(this);
        clock_ = std::make_unique<FrameClock>([self] {
            if (self) self->tick();
        });
    }
    clock_->start();
}

void ProjectModel::pause() {
    setIsPlaying(false);
    if (clock_) clock_->stop();
    if (audio_ && audio_->player) audio_->player->stop();
}

// Time is computed from the anchor, not summed per callback, so late callbacks skip frames without
// drifting.
void ProjectModel::tick() {
    const double t = now() - anchorClock_ + anchorTime_;
    if (t >= duration_) {
        // A project without length cannot loop: it stops instead of spinning.
        if (loop_ && duration_ > 0) {
            anchorClock_ = now();
            anchorTime_ = 0;
            setTime(0);
            restartSound(0);
        } else {
            setTime(duration_);
            pause();
        }
        return;
    }
    const double g = frameTime(t);
    // Callbacks may come faster than frames; the time is set only when the frame differs.
    if (g != time_) setTime(g);
}

void ProjectModel::seek(double t) {
    setTime(snap(t));
    if (isPlaying_) {
        // Without a new anchor the next tick would jump back to the old course.
        anchorClock_ = now();
        anchorTime_ = time_;
        restartSound(time_);
    }
}

void ProjectModel::step(int frames) {
    // Pausing first keeps seek() from restarting the sound.
    pause();
    seek(snap(time_ + static_cast<double>(frames) / frameRate()));
}

namespace {

// The candidate nearest to t (the first on a tie) when it lies within seven points of
// the timeline at `pps` points per second.
template <class Candidates>
std::optional<double> nearestWithinSevenPoints(double t, double pps, Candidates&& forEach) {
    std::optional<double> nearest;
    double best = std::numeric_limits<double>::infinity();
    forEach([&](double c) {
        const double d = std::fabs(c - t);
        if (d < best) {
            best = d;
            nearest = c;
        }
    });
    // At 100 points per second the reach is 0.07 seconds; the lower bound on `pps` avoids dividing
    // by zero.
    if (nearest && best <= 7 / std::max(pps, 1e-6)) return nearest;
    return std::nullopt;
}

} // namespace

double ProjectModel::snap(double t, double pps) const {
    const auto near = nearestWithinSevenPoints(t, pps, [this](auto&& consider) {
        // Markers come before the playhead, so they win a tie. A caught time is not rounded to the
        // frame grid.
        for (const Marker& m : markers_) consider(m.time);
        consider(time_);
    });
    return near ? clampToDuration(*near) : snap(t);
}

double ProjectModel::snapAudioStart(double t, double pps) const {
    const auto near = nearestWithinSevenPoints(t, pps, [this](auto&& consider) {
        consider(0);
        for (const Marker& m : markers_) consider(m.time);
        consider(time_);
    });
    if (near) return *near;
    const double f = frameRate();
    // Not clamped: a sound may start before the timeline does.
    return roundHalfAway(t * f) / f;
}

void ProjectModel::setAudioStart(double t) {
    if (!audio_) {
        setAudioOffset(0);
        return;
    }
    // Keeps 0.1 seconds of overlap where both are longer than that: a 5 second sound on a 10
    // second timeline may start from -4.9 to 9.9.
    const double lo = -std::max(audio_->duration - 0.1, 0.0);
    const double hi = std::max(duration_ - 0.1, 0.0);
    setAudioOffset(clampTo(t, lo, hi));
    if (isPlaying_) restartSound(time_);
}

void ProjectModel::setFPS(int n) {
    setFpsUnchecked(std::clamp(n, 1, 60));
    // Puts the playhead on the new grid; one at the end stays there instead of being rounded to an
    // earlier frame.
    if (duration_ > time_) seek(time_);
}

void ProjectModel::addMarker(double t) {
    // Duplicates are compared after snapping: at 30 fps, 1.00 and 1.01 are the same marker, and
    // the second is dropped without a signal.
    const double q = snap(t);
    for (const Marker& m : markers_)
        if (std::fabs(m.time - q) < 1e-6) return;
    markers_.push_back(Marker{QUuid::createUuid(), q});
    emit changed(Field::markers);
}

} // namespace orvane

// Movie export: a PNG frame, then movies written by the exporter and read back with the
// movie probe: tracks, length, frame rate, the sound and where it sits, the size, and
// the refusal of an H.264 movie that is too large.
#include "Groups.h"

#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/AudioLinks.h"

#include <cmath>

namespace orvane::SelfTest {

namespace {

// Tracks, length and export error of one written movie, as one check line.
void report(Context& cx, const QString& name, const QString& path, bool wantAudio, const ProjectModel& project) {
    // A movie the probe cannot read counts as no tracks and no length, so the check fails on the
    // missing video track. The expected length is the project's current one, so call this before
    // changing the project again.
    const MovieInfo info = probeMovie(path);
    const int v = info.ok() ? info.count(TrackKind::video) : 0;
    const int a = info.ok() ? info.count(TrackKind::audio) : 0;
    const double d = info.ok() ? info.duration : 0;
    const auto& error = project.exportError();
    const bool ok = v == 1 && a == (wantAudio ? 1 : 0) && std::fabs(d - project.duration()) < 0.1 && !error;
    cx.check(name, ok, format("video %d audio %d %.2fs ", v, a, d) + error.value_or(QString()));
}

void exportTo(ProjectModel& project, const QString& path) { Exporter::shared().exportVideoAndWait(project, path); }

} // namespace

void movieChecks(Context& cx) {
    auto p = ProjectModel::demo();
    p->setDuration(1.5);
    p->setCanvas(256, 256);
    p->setFPS(24);
    // Staggers the clips: layer 0 runs from 0 to 0.6 s, layer 1 from 0.4 to 1.0, layer 2 from 0.8
    // to 1.4, so neighbours overlap by 0.2 s.
    for (std::size_t i = 0; i < p->layers().size(); ++i) {
        p->layers()[i]->setClipStart(0.4 * static_cast<double>(i));
        p->layers()[i]->setClipEnd(0.4 * static_cast<double>(i) + 0.6);
    }

    p->setTime(1);
    const auto png = Exporter::shared().snapshotPNG(*p);
    const qsizetype bytes = png ? png->size() : 0;
    cx.check("png", bytes >= 2001, format("%lld bytes", static_cast<long long>(bytes)));

    const QString silent = cx.file(QStringLiteral("silent.mov"));
    exportTo(*p, silent);
    report(cx, QStringLiteral("movie"), silent, false, *p);

    // At 8 fps the 1.5 s project comes to 12 frames; the length check in report must still hold at
    // the lower rate.
    p->setFPS(8);
    const QString stepped = cx.file(QStringLiteral("stepped.mov"));
    exportTo(*p, stepped);
    const MovieInfo steppedInfo = probeMovie(stepped);
    const ProbeTrack* video = steppedInfo.ok() ? steppedInfo.first(TrackKind::video) : nullptr;
    const float rate = video ? static_cast<float>(video->frameRate) : 0.0f;
    report(cx, QStringLiteral("movie at 8 fps"), stepped, false, *p);
    cx.check("movie frame rate follows the project", std::fabs(rate - 8.0f) < 0.05f,
             number(rate) + QStringLiteral(" fps"));

    p->setFPS(24);
    // The tone is left in the context by soundLookChecks, which therefore has to run before this
    // group.
    p->setAudio(cx.tone);
    const QString sound = cx.file(QStringLiteral("sound.mov"));
    exportTo(*p, sound);
    report(cx, QStringLiteral("movie with sound"), sound, true, *p);

    p->setAudioStart(0.5);
    const QString late = cx.file(QStringLiteral("sound-late.mov"));
    exportTo(*p, late);
    const MovieInfo lateInfo = probeMovie(late);
    const ProbeTrack* lateSound = lateInfo.ok() ? lateInfo.first(TrackKind::audio) : nullptr;
    // A copy, empty when there is no sound track; firstSound points into it, so it must stay
    // unchanged until the check below is done.
    const std::vector<EditSegment> segments = lateSound ? lateSound->segments : std::vector<EditSegment>{};
    QStringList parts;
    const EditSegment* firstSound = nullptr;
    for (const EditSegment& s : segments) {
        parts << format("%s %.2f", s.empty ? "gap" : "sound", s.start);
        if (!s.empty && !firstSound) firstSound = &s;
    }
    // The movie must open with an empty edit and bring in the sound at 0.5 s. Testing firstSound
    // first keeps front() from being called on an empty list.
    cx.check("moved sound in the movie",
             firstSound && std::fabs(firstSound->start - 0.5) < 0.01 && segments.front().empty,
             parts.join(QStringLiteral(", ")));

    // The tone is loud for the first 0.25 s of each half second. Cutting that much off makes the
    // movie open in the quiet part, at amplitude 0.05 instead of 0.8, well under the 0.3 ratio
    // asked for below. The level to compare with comes from sound.mov, written before the start
    // was moved.
    p->setAudioStart(-0.25);
    const QString earlyPath = cx.file(QStringLiteral("sound-early.mov"));
    exportTo(*p, earlyPath);
    const double on = openingLevel(sound, 0.2);
    const double early = openingLevel(earlyPath, 0.2);
    cx.check("sound with its start cut off", on > 0.3 && early < on * 0.3,
             format("start level %.3f -> %.3f", on, early));

    p->setAudioStart(0);
    p->setCanvas(320, 180);
    p->setExportCodec(VideoCodec::hevc);
    p->setLook(ScreenLook::presets()[1].look);
    const AudioBand everything = addBand(*p, AudioBand::presets().at(8));
    // Ties the front layer's scale to the sound, so this one export combines a sound link, a look
    // and HEVC.
    link(*p, everything.id, LinkTarget::layer(p->layers().front()->id(), Param::scale), 20.0);
    const QString wide = cx.file(QStringLiteral("wide-hevc.mov"));
    exportTo(*p, wide);
    report(cx, QStringLiteral("wide HEVC movie with the look"), wide, true, *p);

    const MovieInfo wideInfo = probeMovie(wide);
    const ProbeTrack* wideVideo = wideInfo.ok() ? wideInfo.first(TrackKind::video) : nullptr;
    const double w = wideVideo ? wideVideo->width : 0;
    const double h = wideVideo ? wideVideo->height : 0;
    cx.check("movie at the canvas size", w == 320 && h == 180,
             QStringLiteral("(") + number(w) + QStringLiteral(", ") + number(h) + QStringLiteral(")"));

    // No movie is expected here, so report is not used: the check wants an export error that names
    // HEVC.
    p->setExportCodec(VideoCodec::h264);
    p->setCanvas(5000, 2000);
    exportTo(*p, cx.file(QStringLiteral("too-big.mov")));
    const auto& error = p->exportError();
    cx.check("H.264 too big says so", error && error->contains(QStringLiteral("HEVC")), error.value_or(QString()));
    // Cleared last, because the check above reads the error through a reference.
    p->setExportError(std::nullopt);
}

} // namespace orvane::SelfTest

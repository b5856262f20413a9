// Sound loading and analysis, band levels, links, sound offsets, the screen look, PNG
// snapshots and SVG output.
#include "Groups.h"

#include "document/Snapshot.h"
#include "model/AtomicWrite.h"
#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/Frame.h"
#include "render/SVGExport.h"
#include "sound/AudioLinks.h"
#include "sound/SampleAudio.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace orvane::SelfTest {

namespace {

// 2 s of a 440 Hz sine at 44.1 kHz: loud (0.8) in the first quarter of every half
// second, quiet (0.05) in the rest.
void writeTestTone(const QString& path) {
    // The result of the write is ignored, so an older tone is removed first; otherwise it could
    // stand in for one that was not written.
    QFile::remove(path);
    std::vector<float> samples(88200);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        // At 0.6 s the remainder is 0.1, which is loud; at 0.3 s it is 0.3, which is quiet. The
        // movie checks rely on this pattern when they cut 0.25 s off the start.
        const double amp = std::fmod(t, 0.5) < 0.25 ? 0.8 : 0.05;
        // The factor is 2 pi times 440, the angle the sine gains in a second.
        samples[i] = static_cast<float>(std::sin(t * 2764.601535159018) * amp);
    }
    (void)writeFloatWav(path, samples, 1, 44100);
}

ScreenLook afterglowLook() {
    ScreenLook l = ScreenLook::clean;
    l.afterglow = 2;
    l.fadeTo = 0.2;
    return l;
}

void toneCheck(Context& cx) {
    const QString path = cx.file(QStringLiteral("tone.wav"));
    writeTestTone(path);
    cx.tone = loadQuietSound(path);
    const auto& t = cx.tone;
    // The samples reach only 0.8, so a peak above 0.9 shows that the waveform is scaled and does
    // not hold raw sample values. The tests for null and for no peaks must come before max_element
    // is dereferenced.
    const bool ok = t && std::fabs(t->duration - 2) < 0.01 && !t->peaks.empty() &&
                    *std::max_element(t->peaks.begin(), t->peaks.end()) > 0.9f;
    cx.check("audio loads", ok, QStringLiteral("duration ") + number(t ? t->duration : 0.0));
}

// All steps work on one project and build on each other: bands, then links, then the sound's
// position, snapping and saving. Moving a step changes what the later ones start from.
void beatChecks(Context& cx) {
    ProjectModel beat;
    beat.setAudio(loadQuietSound(sampleBeat(10, 120)));
    const AudioBand kick = addBand(beat, AudioBand::presets().at(0));
    const AudioBand highs = addBand(beat, AudioBand::presets().at(6));
    // Holds the project by reference, so the same call gives new levels once the sound has been
    // moved.
    const auto level = [&beat](const AudioBand& b, double t) { return bandLevel(beat, b, t); };
    // 2.03 s lies just after a half-second mark, where the kick must be loud, and 2.42 s shortly
    // before the next, when it must have died away.
    const double on = level(kick, 2.03);
    const double off = level(kick, 2.42);

    const long long frames = beat.audio() ? beat.audio()->spectrum->frames : 0;
    cx.check("audio spectrum", beat.audio() && frames >= 801, format("%lld frames", frames));
    cx.check("kick band follows the beat", on > 0.6 && off < 0.3, format("on %.2f off %.2f", on, off));
    const double h1 = level(highs, 2.26);
    const double h0 = level(highs, 2.1);
    cx.check("hi-hat band hears the off-beats", h1 > h0 + 0.2, format("%.2f vs %.2f", h1, h0));

    // Links.
    LayerModel& layer = *beat.layers().front();
    const double base = layer.value(Param::phase, 2.03);
    link(beat, kick.id, LinkTarget::layer(layer.id(), Param::phase), 90.0);
    // The same band and target a second time must leave the first link as it is. The check below
    // wants two links in total, this one and the screen's, and a rise of more than 50, which an
    // amount of 10 would not give.
    link(beat, kick.id, LinkTarget::layer(layer.id(), Param::phase), 10.0);
    link(beat, kick.id, LinkTarget::screen(LookParam::glow), 1.0);
    const FrameData f1 = FrameData::build(beat, 2.03, true);
    const FrameData f2 = FrameData::build(beat, 2.45, true);
    const double p1 = f1.layers.empty() ? 0 : f1.layers.front().state[Param::phase];
    const double p2 = f2.layers.empty() ? 0 : f2.layers.front().state[Param::phase];
    // With the limits used for the kick above, a level over 0.6 times 90 is more than 54 and one
    // under 0.3 is less than 27, which fits the bounds of 50 and 30.
    cx.check("link moves the parameter", p1 > base + 50 && p2 < base + 30 && beat.links().size() == 2,
             format("%.1f / %.1f", p1, p2));
    cx.check("link moves the screen", f1.look.glow > 0.5 && f2.look.glow < 0.4);
    // Links act on the built frame only; the layer's own value must be exactly what it was before
    // linking.
    cx.check("the inspector value stays put", layer.value(Param::phase, 2.03) == base);

    // Both remaining links start from the kick band, so the list must end up empty although the
    // highs band is still there.
    removeBand(beat, kick.id);
    cx.check("removing a band removes its wires", beat.links().empty());

    // Sound position.
    const AudioBand kick2 = addBand(beat, AudioBand::presets().at(0));
    // The length is fixed before the sound is moved, since the limit of 9.9 tested further down
    // depends on it.
    beat.setDuration(10);
    beat.setAudioStart(0.25);
    // With the sound 0.25 s later, project time 2.28 hears sound time 2.03, on the kick, and 2.03
    // hears 1.78, between kicks.
    const double lateOn = level(kick2, 2.28);
    const double lateOff = level(kick2, 2.03);
    cx.check("sound moved later", beat.audioOffset() == 0.25 && lateOn > 0.6 && lateOff < 0.35,
             format("%.2f / %.2f", lateOn, lateOff));
    beat.setAudioStart(1);
    // 0.5 s lies before the sound begins, so the level must be exactly 0; 1.03 s hears sound time
    // 0.03.
    cx.check("silence before the sound starts", level(kick2, 0.5) == 0 && level(kick2, 1.03) > 0.6);
    beat.setAudioStart(-0.5);
    cx.check("sound moved earlier", level(kick2, 1.53) > 0.6 && beat.audioOffset() == -0.5);
    // Far too large a start is held to 9.9, which keeps 0.1 s of the 10 s timeline for the sound;
    // far too small a one must still leave part of the sound after 0.
    beat.setAudioStart(50);
    const double late = beat.audioOffset();
    beat.setAudioStart(-50);
    const double early = beat.audioOffset();
    cx.check("sound stays on the timeline",
             std::fabs(late - 9.9) < 1e-9 && beat.audio() && early > -beat.audio()->duration && early < 0,
             format("%.2f / %.2f", late, early));

    // Snapping the sound's start.
    beat.setMarkers({Marker{QUuid::createUuid(), 3}});
    beat.setTime(6);
    // The first three lie within 0.05 s of 0, the marker at 3 and the playhead at 6. The last is
    // near none of them and must still come out as -1.
    const double asked[] = {0.03, 3.04, 5.95, -1.01};
    const double wanted[] = {0, 3, 6, -1};
    bool snaps = true;
    // Compared exactly, because a snapped start must be the target itself; the loop stops at the
    // first miss.
    for (int i = 0; i < 4 && snaps; ++i) snaps = beat.snapAudioStart(asked[i], 100) == wanted[i];
    cx.check("sound snaps to 0, markers and the playhead", snaps);

    // Saving the position.
    beat.setAudioStart(1.5);
    ProjectModel copy;
    applyProject(copy, snapshotProject(beat), loadQuietSound);
    cx.check("sound position saved", copy.audioOffset() == 1.5 && copy.audio());
    ProjectData older = snapshotProject(beat);
    // The copy still holds 1.5 from the load before, so reading 0 afterwards proves that a missing
    // offset resets the position and does not leave the old one.
    older.audioOffset.reset();
    applyProject(copy, older, loadQuietSound);
    cx.check("older files: sound at 0", copy.audioOffset() == 0);
}

void lookChecks(Context& cx) {
    const ScreenLook plain = ScreenLook::clean;
    const ScreenLook glowing = afterglowLook();
    // Halfway from full brightness 1 to the floor of 0.2 is 0.6, which must be reached after the
    // afterglow time of 2.
    cx.check("afterglow halves",
             std::fabs(glowing.brightness(2) - 0.6) < 1e-9 && glowing.brightness(0) == 1 && !plain.active());

    Exporter& exporter = Exporter::shared();
    auto p = ProjectModel::demo();
    p->setCanvas(240, 240);
    p->setTime(9);
    const double before = luma(exporter.snapshotPNG(*p));
    ScreenLook look = p->look();
    look.glow = 1.2;
    p->setLook(look);
    const double after = luma(exporter.snapshotPNG(*p));
    cx.check("glow brightens the picture", after > before * 1.15, format("%.0f -> %.0f", before, after));

    // Starts again from the clean look, so the glow set above plays no part in the grain
    // comparison.
    look = plain;
    look.grain = 0.8;
    p->setLook(look);
    const auto s1 = exporter.snapshotPNG(*p);
    const auto s2 = exporter.snapshotPNG(*p);
    p->setTime(8.5);
    const auto s3 = exporter.snapshotPNG(*p);
    const double same = diff(s1, s2);
    const double next = diff(s1, s3);
    // The first two pictures share the time 9 and may differ by no more than a trace. A snapshot
    // that failed makes diff return 1, which fails the check.
    cx.check("grain is the same every render, new every frame", same < 0.002 && next > same + 0.01,
             format("same %.4f, next frame %.4f", same, next));

    p->setLook(ScreenLook::presets()[1].look);
    const auto phosphor = exporter.snapshotPNG(*p);
    cx.check("phosphor look renders", phosphor && phosphor->size() >= 2001);

    p->setLook(plain);
    // The sides differ, so a swapped width and height would show.
    p->setCanvas(320, 180);
    const auto png = exporter.snapshotPNG(*p);
    const QImage img = png ? QImage::fromData(*png) : QImage();
    const int w = img.isNull() ? 0 : img.width();
    const int h = img.isNull() ? 0 : img.height();
    cx.check("png at the canvas size", w == 320 && h == 180, format("%dx%d", w, h));
}

void svgChecks(Context& cx) {
    auto p = ProjectModel::demo();
    p->setCanvas(1920, 1080);
    // Gives the drawing a gradient, which the check for linearGradient below looks for.
    if (p->layers().size() > 1) p->layers()[1]->setColorMode(ColorMode::linear);
    SVGExport::Options options;
    options.wholeLine = true;
    options.includeBackground = true;
    const QString text = SVGExport::make(*p, 9, options);

    // Well-formedness: read the whole document with a non-validating XML reader.
    QXmlStreamReader xml(text.toUtf8());
    while (!xml.atEnd()) xml.readNext();
    const bool parsed = !xml.hasError();
    cx.check("svg is well formed", parsed && text.contains(QStringLiteral("viewBox=\"0 0 1920 1080\"")),
             parsed ? QString() : xml.errorString());

    // Splitting gives one piece more than there are matches, so 4 pieces mean three layer groups.
    const auto pieces = text.split(QStringLiteral("<g id=\"layer"));
    cx.check("svg has a group per layer", pieces.size() == 4 && text.contains(QStringLiteral("linearGradient")));

    std::vector<Point> line;
    // 101 points on the line y = 2x; only the two ends may remain.
    for (int i = 0; i <= 100; ++i) line.push_back({static_cast<double>(i), 2.0 * i});
    cx.check("svg drops points on a straight line", SVGExport::simplify(line, 0.1).size() == 2);

    (void)replaceFileAtomically(cx.file(QStringLiteral("lines.svg")), text.toUtf8(), nullptr);
}

} // namespace

void soundLookChecks(Context& cx) {
    // Leaves the tone in the context for the movie checks, which run after this group.
    toneCheck(cx);
    beatChecks(cx);
    lookChecks(cx);
    svgChecks(cx);
}

} // namespace orvane::SelfTest

// Canvas and export sizes, older project records, markers and snapping, saving and
// reopening, the undo housekeeping, the session file, the frame grid and real playback.
#include "Groups.h"

#include "document/Document.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <QFileInfo>

#include <cmath>

namespace orvane::SelfTest {

namespace {

// Takes one model through three canvas sizes, then uses its snapshot as the base for the older
// record. Fields that are not cleared below therefore still carry the values of the last size.
void canvasChecks(Context& cx) {
    ProjectModel n;
    n.setCanvas(1920, 1080);
    cx.check("wide canvas artboard",
             n.artSize() == Size{1920, 1080} && std::fabs(n.aspect() - 16.0 / 9.0) < 1e-9);

    // Each odd side goes down by one: 1081 × 1351 becomes 1080 × 1350. The artboard is read too,
    // so it must follow the adjusted size and not the one passed in.
    n.setCanvas(1081, 1351);
    cx.check("canvas sizes made even", n.canvasW() == 1080 && n.canvasH() == 1350 && n.artSize().width == 1080);

    n.setCanvas(3840, 2160);
    n.setExportScale(0.5);
    cx.check("export scale", n.exportSize() == PixelSize{1920, 1080});

    // A record as an older version wrote it: no canvas, look or codec.
    ProjectData d = snapshotProject(n);
    d.canvasW.reset();
    d.canvasH.reset();
    d.look.reset();
    d.exportCodec.reset();
    // 720 differs from the 3840 × 2160 that the snapshot came from, so a canvas of 720 × 720 can
    // only have been derived from this field. In the same way the codec must follow from the
    // ProRes flag, as its own field is empty.
    d.exportResolution = 720;
    d.exportProRes = true;
    ProjectModel n2;
    applyProject(n2, d, loadQuietSound);
    const ScreenLook& l = n2.look();
    // Effects count as plain when their amount is 0; the sizes, the fade and the tint amount still
    // need their non-zero defaults, compared exactly.
    const bool plainLook = l.on && l.glow == 0 && l.glowSize == 0.4 && l.core == 0 && l.afterglow == 0 &&
                           l.fadeTo == 0.3 && l.grain == 0 && l.grainSize == 1.5 && l.scanlines == 0 &&
                           l.vignette == 0 && l.curve == 0 && l.flicker == 0 && l.tint == PhosphorTint::none &&
                           l.tintAmount == 0.6;
    cx.check("older files open square",
             n2.canvasW() == 720 && n2.canvasH() == 720 && n2.exportCodec() == VideoCodec::prores && plainLook);
}

void markerChecks(Context& cx) {
    ProjectModel m;
    m.addMarker(2.5);
    m.addMarker(2.5);
    // The time moves well away from 2.5, so a snap to 2.5 comes from the marker and not from where
    // the project stands.
    m.setTime(9);
    cx.check("marker added once", m.markers().size() == 1);
    // 2.53 is 0.03 from the marker and must snap; 2.71 is 0.21 away and must not, though it may
    // land on something else.
    const double far = m.snap(2.71, 100);
    cx.check("snap to marker", m.snap(2.53, 100) == 2.5 && far != 2.5, number(far));
}

// The save, undo, session checks; returns nothing, reports eight lines.
void fileChecks(Context& cx) {
    auto d = ProjectModel::demo();
    d->setCanvas(1080, 1920);
    d->setBackground(RGBA{16.0 / 255.0, 24.0 / 255.0, 48.0 / 255.0, 1});
    if (ScreenLook::presets().size() > 1) d->setLook(ScreenLook::presets()[1].look);
    d->setExportCodec(VideoCodec::hevc);
    const AudioBand band = addBand(*d, AudioBand::presets().at(0));
    const QUuid firstID = d->layers().front()->id();
    link(*d, band.id, LinkTarget::layer(firstID, Param::phase), 30.0);
    link(*d, band.id, LinkTarget::screen(LookParam::glow));
    Keyframe k0;
    k0.id = QUuid::createUuid();
    k0.time = 0;
    k0.value = 10;
    k0.ease = Ease::custom;
    // The last handle value, 1.3, lies above 1, so the saved curve is one that overshoots.
    k0.bez = std::vector<double>{0.1, 0.2, 0.3, 1.3};
    Keyframe k1;
    k1.id = QUuid::createUuid();
    k1.time = 1;
    k1.value = 40;
    k1.ease = Ease::linear;
    d->layers().front()->setTrack(Param::R0, {k0, k1});
    // The model checks fill these in; a layer that is still null is left out.
    for (const auto& layer : {cx.stampLayer, cx.colourLayer, cx.rotationLayer})
        if (layer) d->appendLayer(layer);
    d->addMarker(1.5);

    // Encoded before the file is written, as the reference for the project read back from it.
    const std::string bytes1 = encodeProject(snapshotProject(*d));
    const QString roundtrip = cx.file(QStringLiteral("roundtrip.orvane"));
    writeProject(*d, roundtrip);
    ProjectModel e;
    // The loader has to be in place before reading, so that a sound named by the project opens
    // with the silent player.
    History::of(e).setSoundLoader(loadQuietSound);
    readProject(e, roundtrip);
    const std::string bytes2 = encodeProject(snapshotProject(e));
    cx.check("save and open round trip",
             bytes2 == bytes1 && e.layers().size() == d->layers().size() && !e.dirty(),
             format("%zu bytes", bytes1.size()));

    const Keyframe* firstKey = nullptr;
    if (!e.layers().empty())
        if (const KeyTrack* t = e.layers().front()->track(Param::R0); t && !t->empty()) firstKey = &t->front();
    // Equal bytes would not reveal a value the encoder drops on both sides, so some are read from
    // the reopened model itself.
    cx.check("canvas, look and links saved",
             e.canvasH() == 1920 && e.look().glow > 0 && e.links().size() == 2 && !e.bands().empty() &&
                 e.bands().front().name == QStringLiteral("Kick") && firstKey && firstKey->bez &&
                 firstKey->bez->size() == 4);

    // Undo: the housekeeping step runs only when called here.
    History& h = History::of(e);
    h.startHousekeeping();
    if (h.houseTimer()) h.houseTimer()->stop();
    // NaN equals nothing, itself included, so without a layer the undo and redo checks fail
    // instead of passing.
    const auto firstR0 = [&e] { return e.layers().empty() ? std::nan("") : e.layers().front()->R0(); };
    const double r0 = firstR0();
    if (!e.layers().empty()) e.layers().front()->setR0(r0 + 55);

    // The same pending edit is offered twice: held back while the mouse is down, then recorded
    // once it is up.
    h.housekeeping(true);
    cx.check("no undo step while the mouse is down", !e.canUndo());
    h.housekeeping(false);
    cx.check("edit becomes an undo step", e.canUndo() && e.dirty());
    h.undo();
    cx.check("undo", firstR0() == r0 && e.canRedo());
    h.redo();
    cx.check("redo", firstR0() == r0 + 55);

    // Session: written into the work folder, never to the user's place.
    const QString session = cx.file(QStringLiteral("session.json"));
    // Set after the redo, so the session holds both the edited R0 and this time; 3.25 is exact in
    // binary and can be compared with ==.
    e.setTime(3.25);
    h.saveSession(session);
    cx.check("checks leave the real session alone", !h.sessionEnabled());

    ProjectModel restored;
    History& rh = History::of(restored);
    rh.setSoundLoader(loadQuietSound);
    const bool ok = rh.restoreSession(session);
    // The edit was never written to the project file, so the restored project must still count as
    // unsaved while keeping that file's name.
    cx.check("session restores",
             ok && !restored.layers().empty() && restored.layers().front()->R0() == r0 + 55 &&
                 restored.time() == 3.25 && restored.fileURL() &&
                 QFileInfo(*restored.fileURL()).fileName() == QStringLiteral("roundtrip.orvane") &&
                 restored.dirty());
}

void timingChecks(Context& cx) {
    ProjectModel t;
    t.setDuration(5);
    t.setFPS(8);
    // At 8 frames a second a frame lasts 0.125 s: 0.3 × 8 = 2.4 lands on frame 2, at 0.25. Below,
    // 0.374 × 8 = 2.992 still shows frame 2, so the time is cut down and not rounded.
    t.seek(0.3);
    cx.check("seek lands on a frame", t.time() == 0.25 && t.frameNumber() == 2, number(t.time()));
    cx.check("frame showing at a time", t.frameTime(0.374) == 0.25 && t.frameTime(0.375) == 0.375);

    t.setFPS(12);
    t.seek(0);
    t.step(1);
    cx.check("step one frame", std::fabs(t.time() - 1.0 / 12.0) < 1e-12);

    t.setFPS(500);
    const int f = t.fps();
    t.setFPS(0);
    cx.check("frame rate kept to 1...60", f == 60 && t.fps() == 1);

    t.setFPS(12);
    const QString fpsFile = cx.file(QStringLiteral("fps.orvane"));
    writeProject(t, fpsFile);
    ProjectModel f2;
    readProject(f2, fpsFile);
    cx.check("frame rate saved with the project", f2.fps() == 12);

    // Real playback on the frame clock's fallback timer, served by the event loop.
    t.setFPS(10);
    t.seek(0);
    t.play();
    // 550 ms at 10 frames a second should end near frame 5; the range 0.4 to 0.7 leaves room for a
    // late timer.
    waitOnLoop(550);
    const double x = t.time();
    t.pause();
    cx.check("playback on whole frames",
             x >= 0.4 && x <= 0.7 && std::fabs(10 * x - roundHalfAway(10 * x)) < 1e-9, number(x));
}

} // namespace

// Has to run after the model checks if the layers they keep in the context are to be part of the
// round trip.
void canvasFileChecks(Context& cx) {
    canvasChecks(cx);
    markerChecks(cx);
    fileChecks(cx);
    timingChecks(cx);
}

} // namespace orvane::SelfTest

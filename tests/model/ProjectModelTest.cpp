/*
 * Checks the project model from the outside: a test sets values, calls an action, then compares
 * getters, counted change signals or logged player calls. The transport tests replace the media
 * clock with a plain number, so time moves only when a test raises that number and then calls
 * tick(). Sound is a fake player that writes its calls to a shared log, where order matters. Two
 * tests near the middle use a running event loop instead, to cover the real frame clock and
 * playback driven by it. The clipboard tests build keyframe tracks by hand and follow keys from
 * copy through target choice to paste and selection.
 */
#include "model/FrameClock.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace orvane;
using Field = ProjectModel::Field;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records what the transport asks of the sound player.
class FakePlayer : public SoundPlayer {
public:
    // Borrowed from the test, so the entries can still be read after the player has been handed
    // over to the track.
    std::vector<std::string>* log;
    explicit FakePlayer(std::vector<std::string>* l) : log(l) {}
    // std::to_string prints six decimals, which is why expected entries are spelled like "at
    // 5.000000".
    void playAt(double p) override { log->push_back("at " + std::to_string(p)); playing = true; }
    void playAfter(double d) override { log->push_back("after " + std::to_string(d)); playing = true; }
    void stop() override { log->push_back("stop"); playing = false; }
    bool isPlaying() const override { return playing; }
    // Stays at 0 while playing, so a test that reaches the end with a sound attached got there
    // through the injected clock.
    double currentTime() const override { return 0; }
    bool playing = false;
};

// Only the duration and the player are filled in; no sound data is loaded. The track owns the
// player, while the log stays with the caller.
std::shared_ptr<AudioTrack> soundOf(double duration, std::vector<std::string>* log) {
    auto track = std::make_shared<AudioTrack>();
    track->duration = duration;
    track->player = std::make_unique<FakePlayer>(log);
    return track;
}

// Counts the signals for one field while the action runs. The connection is direct, so the count
// is complete when action() returns, and it must be cut before returning because the lambda refers
// to the local n.
int countOf(ProjectModel& p, Field f, const std::function<void()>& action) {
    int n = 0;
    auto c = QObject::connect(&p, &ProjectModel::changed, [&](Field g) { n += g == f; });
    action();
    QObject::disconnect(c);
    return n;
}

} // namespace

TEST(ProjectModelInit, DefaultProject) {
    ProjectModel p;
    ASSERT_EQ(p.layers().size(), 1u);
    EXPECT_EQ(p.layers()[0]->name(), "Pattern 1");
    EXPECT_EQ(p.selectedID(), p.layers()[0]->id());
    EXPECT_EQ(p.layers()[0]->clipStart(), 0);
    EXPECT_EQ(p.layers()[0]->clipEnd(), 4);
    EXPECT_EQ(p.duration(), 10);
    EXPECT_EQ(p.time(), 10);
    EXPECT_EQ(p.fps(), 30);
    EXPECT_EQ(p.look(), ScreenLook::clean);
    EXPECT_EQ(p.background(), (RGBA{0, 0, 0, 1}));
}

// Each call writes the value the project already has. Layers, audio and key clipboard announce it
// all the same, while duration, canvas and look stay silent when nothing changed.
TEST(ProjectModelNotify, OnlyThreePropertiesNotifyOnEveryWrite) {
    ProjectModel p;
    EXPECT_EQ(countOf(p, Field::layers, [&] { p.setLayers(p.layers()); }), 1);
    EXPECT_EQ(countOf(p, Field::audio, [&] { p.setAudio(nullptr); }), 1);
    EXPECT_EQ(countOf(p, Field::keyClipboard, [&] { p.setKeyClipboard(std::nullopt); }), 1);
    EXPECT_EQ(countOf(p, Field::duration, [&] { p.setDuration(10); }), 0);
    EXPECT_EQ(countOf(p, Field::canvasW, [&] { p.setCanvas(1080, 1080); }), 0);
    EXPECT_EQ(countOf(p, Field::look, [&] { p.setLook(ScreenLook::clean); }), 0);
}

TEST(ProjectModelCanvas, SidesAreClampedAndEven) {
    struct Case { int w, h, ew, eh; };
    // Sides are held to 64..8192 and odd values go down to the even one below: 1081 becomes 1080
    // and 8191 becomes 8190, while 63 and -5 are raised to 64.
    const Case cases[] = {{1081, 63, 1080, 64}, {9000, 8191, 8192, 8190}, {65, -5, 64, 64}};
    for (const auto& c : cases) {
        ProjectModel p;
        p.setCanvas(c.w, c.h);
        EXPECT_EQ(p.canvasW(), c.ew);
        EXPECT_EQ(p.canvasH(), c.eh);
    }
}

TEST(ProjectModelCanvas, ExportSize) {
    struct Case { int w, h; double scale; PixelSize size; };
    const double inf = std::numeric_limits<double>::infinity();
    // Sides are scaled, then brought to an even number: 1080 * 0.33 = 356.4 gives 356 and 1350 *
    // 0.33 = 445.5 gives 446. 64 * 0.1 = 6.4 is raised to 16. A scale that is infinite or not a
    // number counts as 1, and a huge one stops at the largest even int instead of overflowing.
    const Case cases[] = {
        {1080, 1350, 0.33, {356, 446}}, {64, 64, 0.1, {16, 16}}, {1080, 1920, 2, {2160, 3840}},
        {1080, 1080, inf, {1080, 1080}}, {1080, 1080, kNaN, {1080, 1080}}, {8192, 8192, 1e300, {2147483646, 2147483646}},
    };
    for (const auto& c : cases) {
        ProjectModel p;
        p.setCanvas(c.w, c.h);
        p.setExportScale(c.scale);
        EXPECT_EQ(p.exportSize(), c.size) << c.w << "x" << c.h << " * " << c.scale;
    }
}

// The short side is already 1080 in all three canvases, so the art size must equal the canvas in
// either orientation.
TEST(ProjectModelCanvas, ArtSizeKeepsTheShortSideAt1080) {
    ProjectModel p;
    p.setCanvas(1920, 1080);
    EXPECT_EQ(p.artSize(), (Size{1920, 1080}));
    p.setCanvas(1080, 1920);
    EXPECT_EQ(p.artSize(), (Size{1080, 1920}));
    p.setCanvas(1080, 1080);
    EXPECT_EQ(p.artSize(), (Size{1080, 1080}));
    EXPECT_DOUBLE_EQ(p.aspect(), 1);
}

TEST(ProjectModelLayers, AddLayerStartsWhereTheLatestEnds) {
    struct Case { double latestEnd, start, end; };
    // A new layer is 4 seconds long and begins at the latest clip end. After 8 it is cut at the
    // project's end, giving 8 to 10. After 9.6 only 0.4 seconds remain, too little, so it starts
    // over at 0.
    const Case cases[] = {{4, 4, 8}, {8, 8, 10}, {9.6, 0, 4}};
    for (const auto& c : cases) {
        ProjectModel p;
        p.layers()[0]->setClipEnd(c.latestEnd);
        p.addLayer();
        ASSERT_EQ(p.layers().size(), 2u);
        const LayerModel& added = *p.layers()[1];
        EXPECT_EQ(added.name(), "Pattern 2");
        EXPECT_EQ(added.clipStart(), c.start) << c.latestEnd;
        EXPECT_EQ(added.clipEnd(), c.end) << c.latestEnd;
        EXPECT_EQ(p.selectedID(), added.id());
    }
    // With no layers there is no latest end, so the clip starts at 0, and its 4 seconds are cut to
    // the 3 the project has.
    ProjectModel empty;
    empty.removeSelected();
    empty.setDuration(3);
    empty.addLayer();
    EXPECT_EQ(empty.layers()[0]->clipStart(), 0);
    EXPECT_EQ(empty.layers()[0]->clipEnd(), 3);
}

TEST(ProjectModelLayers, RemoveSelectedDropsItsLinksOnly) {
    ProjectModel p;
    p.addLayer();
    const QUuid a = p.layers()[0]->id(), b = p.layers()[1]->id();
    const QUuid band = QUuid::createUuid();
    p.setBands({AudioBand{band, "Bass"}});
    // One link for each layer and one tied to no layer. Removing b must take only the second, so
    // two remain.
    p.setLinks({AudioLink{QUuid::createUuid(), band, a, "R0", 1}, AudioLink{QUuid::createUuid(), band, b, "R0", 1},
                AudioLink{QUuid::createUuid(), band, std::nullopt, "glow", 1}});
    p.setPathEditing(true);
    p.setSelectedID(b);
    p.removeSelected();
    EXPECT_EQ(p.layers().size(), 1u);
    EXPECT_EQ(p.links().size(), 2u);
    EXPECT_EQ(p.selectedID(), a);
    EXPECT_FALSE(p.pathEditing());
    p.removeSelected();
    EXPECT_TRUE(p.layers().empty());
    EXPECT_FALSE(p.selectedID().has_value());
    EXPECT_EQ(p.bands().size(), 1u);
    p.removeSelected(); // nothing selected: no-op
}

// An unmatched spelling gives an empty optional rather than a default mode, so the caller has to
// handle it.
TEST(PanelMode, NamesAreCaseSensitive) {
    EXPECT_EQ(enumFromString<PanelMode>("curves"), PanelMode::curves);
    EXPECT_FALSE(enumFromString<PanelMode>("Timeline").has_value());
}

// --- Transport ---------------------------------------------------------------------

class Transport : public ::testing::Test {
protected:
    ProjectModel p;
    // In seconds. The start value is arbitrary, since the tests depend only on how far it moves
    // after play().
    double clock = 100;
    std::vector<std::string> sound;
    // The lambda reads the member at each call, so a later change of clock is seen by the next
    // tick.
    void SetUp() override { p.setMediaClock([this] { return clock; }); }
};

// snap() rounds to the nearest frame at 30 fps: 1.016 * 30 = 30.48 gives frame 30, 1.017 * 30 =
// 30.51 gives frame 31. Results stay within 0 and the duration, and a value that is not a number
// becomes 0.
TEST_F(Transport, FrameGrid) {
    EXPECT_DOUBLE_EQ(p.snap(1.016), 1.0);
    EXPECT_DOUBLE_EQ(p.snap(1.017), 31.0 / 30);
    EXPECT_EQ(p.snap(-0.2), 0);
    EXPECT_EQ(p.snap(kNaN), 0);
    EXPECT_EQ(p.snap(12), 10);
    // frameTime() rounds down, with a small tolerance for rounding errors: 0.0333333 * 30 =
    // 0.999999 counts as frame 1, but 0.0333 * 30 = 0.999 is still frame 0.
    EXPECT_DOUBLE_EQ(p.frameTime(0.0333333), 1.0 / 30);
    EXPECT_EQ(p.frameTime(0.0333), 0);
    EXPECT_EQ(p.frameNumber(), 300);
}

// Half a millisecond before the end counts as the end and rewinds; two milliseconds before it does
// not. The second case also shows that setTime() keeps a time that is off the frame grid.
TEST_F(Transport, PlayRewindsOnlyAtTheVeryEnd) {
    p.setTime(9.9995);
    p.play();
    EXPECT_EQ(p.time(), 0);
    p.pause();
    p.setTime(9.998);
    p.play();
    EXPECT_EQ(p.time(), 9.998);
    p.pause();
}

TEST_F(Transport, TickFollowsTheClockOnTheFrameGrid) {
    p.setTime(0);
    p.play();
    // 0.05 seconds are 1.5 frames, and the playhead shows the frame already begun, so it lands on
    // frame 1 and not 2. One more millisecond makes 1.53, still frame 1.
    clock += 0.05;
    p.tick();
    EXPECT_DOUBLE_EQ(p.time(), 1.0 / 30);
    const int writes = countOf(p, Field::time, [&] { clock += 0.001; p.tick(); });
    EXPECT_EQ(writes, 0); // same frame: no write
    p.pause();
}

TEST_F(Transport, EndStopsOrLoops) {
    p.setTime(9);
    p.play();
    // Takes the playhead to 14, past the end at 10. Without looping it is held at 10 and the frame
    // clock stops as well.
    clock += 5;
    p.tick();
    EXPECT_EQ(p.time(), 10);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.clock()->isRunning());

    p.setLoop(true);
    p.setAudio(soundOf(30, &sound));
    p.setTime(9);
    p.play();
    // Drops what play() logged, so that only the calls made by the loop remain.
    sound.clear();
    clock += 5;
    p.tick();
    // The loop restarts at 0 and does not carry the overshoot over, which would have given 4. The
    // sound is stopped before it is started again from its beginning.
    EXPECT_EQ(p.time(), 0);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(sound, (std::vector<std::string>{"stop", "at 0.000000"}));
    p.pause();
}

// With a duration of 0 the start is also the end, so looping would wrap for ever. Playback has to
// end despite the loop setting.
TEST_F(Transport, ZeroLengthProjectNeverSpins) {
    p.setDuration(0);
    p.setLoop(true);
    p.play();
    p.tick();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.time(), 0);
}

TEST_F(Transport, StepStaysOnTheGridAndInside) {
    p.setTime(0);
    p.step(-1);
    EXPECT_EQ(p.time(), 0);
    p.setTime(10);
    p.step(1);
    EXPECT_EQ(p.time(), 10);
    p.setTime(1.01);
    p.step(1);
    EXPECT_DOUBLE_EQ(p.time(), 31.0 / 30 + 0.0); // snap(1.01 + 1/30) = 31/30 on the grid
}

TEST_F(Transport, SetFPSClampsAndReseeks) {
    p.setFPS(0);
    EXPECT_EQ(p.fps(), 1);
    p.setFPS(100);
    EXPECT_EQ(p.fps(), 60);
    p.setFPS(30);
    // Frame 31 at 30 fps is 1.0333 seconds; at 24 fps that is 24.8 frames, so changing the rate
    // moves the playhead to frame 25.
    p.setTime(31.0 / 30);
    p.setFPS(24);
    EXPECT_DOUBLE_EQ(p.time(), 25.0 / 24);
    p.setTime(10);
    p.setFPS(7);
    EXPECT_EQ(p.time(), 10);
}

TEST_F(Transport, SnapToMarkersAndPlayhead) {
    // The marker is 0.0546875 away, exactly 7/128, and attracts the time. The next one, at 1.06,
    // is 7.68/128 away and out of reach, so the frame grid decides. A larger second argument
    // therefore means a shorter reach.
    p.setMarkers({Marker{QUuid::createUuid(), 1.0546875}});
    p.setTime(5);
    EXPECT_EQ(p.snap(1, 128), 1.0546875);
    p.setMarkers({Marker{QUuid::createUuid(), 1.06}});
    EXPECT_DOUBLE_EQ(p.snap(1, 128), 1.0);
    // a marker and the playhead at the same distance: the marker wins
    p.setMarkers({Marker{QUuid::createUuid(), 4.99}});
    p.setTime(5.01);
    EXPECT_EQ(p.snap(5, 128), 4.99);
    // The marker lies beyond the project's end, and the result is still held to the duration.
    p.setMarkers({Marker{QUuid::createUuid(), 10.02}});
    EXPECT_EQ(p.snap(10.01, 128), 10);
}

TEST_F(Transport, SnapAudioStart) {
    p.setMarkers({Marker{QUuid::createUuid(), 0.04}});
    p.setTime(5);
    // 0.02 is as far from 0 as from the marker at 0.04, and 0 wins. The frame grid alone would
    // have given 1/30, since 0.02 * 30 = 0.6 rounds up.
    EXPECT_EQ(p.snapAudioStart(0.02, 128), 0);
    // Unlike snap(), negative times are kept, because a sound may begin before the project does:
    // -3.01 * 30 = -90.3 gives frame -90.
    EXPECT_DOUBLE_EQ(p.snapAudioStart(-3.01, 128), -3.0);
}

TEST_F(Transport, SetAudioStartKeepsSomeSoundInside) {
    // Without a sound there is nothing to place, so the offset stays 0.
    p.setAudioStart(5);
    EXPECT_EQ(p.audioOffset(), 0);
    p.setAudio(soundOf(30, &sound));
    // At least 0.1 seconds of the sound must overlap the project: a 30 second sound can start no
    // earlier than -29.9, and no later than 9.9 in a 10 second project. A start that is not a
    // number falls to the lower bound.
    p.setAudioStart(-40);
    EXPECT_DOUBLE_EQ(p.audioOffset(), -29.9);
    p.setAudioStart(12);
    EXPECT_DOUBLE_EQ(p.audioOffset(), 9.9);
    p.setAudioStart(kNaN);
    EXPECT_DOUBLE_EQ(p.audioOffset(), -29.9);
}

TEST_F(Transport, PlayStartsTheSoundAtItsOffset) {
    p.setAudio(soundOf(30, &sound));
    p.setTime(0);
    // A sound that starts after the playhead is scheduled with the remaining delay; one that
    // started before it, as with -5 below, is entered 5 seconds in.
    p.setAudioStart(2);
    p.play();
    EXPECT_EQ(sound.back(), "after 2.000000");
    p.pause();
    p.setAudioStart(-5);
    p.play();
    EXPECT_EQ(sound.back(), "at 5.000000");
    p.pause();
    p.setAudioStart(-29.9);
    p.setTime(29.95);
    // The longer project keeps the playhead away from the end. Otherwise play() would rewind to 0,
    // where this sound still has 0.1 seconds left.
    p.setDuration(40);
    p.play(); // beyond the sound's end: stays stopped
    EXPECT_EQ(sound.back(), "stop");
    p.pause();
}

TEST_F(Transport, AddMarkerOnTheGridOnce) {
    // Both times round to frame 30, which is 1 second, so the second call finds a marker there and
    // adds nothing.
    p.addMarker(1.001);
    p.addMarker(1.002);
    ASSERT_EQ(p.markers().size(), 1u);
    EXPECT_EQ(p.markers()[0].time, 1);
}

TEST(FrameClock, DeliversCallbacksOnTheEventLoop) {
    int fired = 0;
    QEventLoop loop;
    FrameClock clock([&] {
        if (++fired == 3) loop.quit();
    });
    clock.start();
    // Ends the loop if the clock does not deliver, so a failure shows up as a wrong count and not
    // as a test that hangs.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    clock.stop();
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(clock.isRunning());
}

TEST(PlaybackLoop, PlayheadStaysOnTheFrameGridOfTheRealClock) {
    ProjectModel p;
    p.setFPS(10);
    // A new project has its playhead at the end. Moving it before the connection is made keeps
    // this write out of the recorded times.
    p.setTime(0);
    std::vector<double> seen;
    QObject::connect(&p, &ProjectModel::changed, [&](Field f) {
        if (f == Field::time) seen.push_back(p.time());
    });
    QEventLoop loop;
    QTimer::singleShot(550, &loop, &QEventLoop::quit);
    p.play();
    loop.exec();
    p.pause();
    // The lower bound leaves room for a slow machine, as this test runs in real time.
    ASSERT_GE(seen.size(), 3u); // about five frames in half a second
    for (double t : seen) EXPECT_NEAR(t * 10, std::round(t * 10), 1e-9) << t;
    // Strictly rising times show that no frame is written twice and the playhead does not step
    // back.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

// --- Key clipboard -----------------------------------------------------------------

class Clipboard : public ::testing::Test {
protected:
    ProjectModel p;
    LayerModel& layer() { return *p.layers()[0]; }
    static Keyframe key(double t, double v) { return Keyframe{QUuid::createUuid(), t, v, Ease::linear, {}, {}}; }
};

TEST_F(Clipboard, CopyKeepsThePreviousContentOnAnEmptyCopy) {
    layer().setTrack(Param::rotation, {key(1, 10), key(3, 30)});
    p.copyKeys(layer(), Param::rotation);
    ASSERT_TRUE(p.keyClipboard());
    EXPECT_EQ(p.keyClipboard()->keys.size(), 2u);
    // The third argument limits the copy to one key. No key has this id, so the copy is empty and
    // the clipboard must keep its two keys, as it must for a parameter without a track.
    p.copyKeys(layer(), Param::rotation, QUuid::createUuid());
    EXPECT_EQ(p.keyClipboard()->keys.size(), 2u);
    p.copyKeys(layer(), Param::scale);
    EXPECT_EQ(p.keyClipboard()->param, Param::rotation);
}

TEST_F(Clipboard, PasteAtPlayheadSelectsThePastedKey) {
    EXPECT_FALSE(p.pasteKeysAtPlayhead());
    layer().setTrack(Param::rotation, {key(1, 10), key(3, 30)});
    p.copyKeys(layer(), Param::rotation);
    p.setTime(5);
    // Keys move as a group: the first lands on the playhead and the others keep their distance, so
    // 1 and 3 become 5 and 7. The target may be another parameter of the same kind.
    ASSERT_TRUE(p.pasteKeysAtPlayhead(ProjectModel::Target{&layer(), Param::scale}));
    const KeyTrack& t = *layer().track(Param::scale);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].time, 5);
    EXPECT_EQ(t[1].time, 7);
    ASSERT_TRUE(p.selectedKey());
    EXPECT_EQ(p.selectedKey()->key, t[0].id);
    EXPECT_EQ(p.selectedKey()->param, Param::scale);
    ASSERT_TRUE(p.pickedKey());
    EXPECT_EQ(p.pickedKey()->key.time, 5);
}

TEST_F(Clipboard, KindsMustMatch) {
    layer().setTrack(Param::rotation, {key(1, 10)});
    p.copyKeys(layer(), Param::rotation);
    EXPECT_FALSE(p.pasteKeysAtPlayhead(ProjectModel::Target{&layer(), Param::colorA}));
    EXPECT_FALSE(p.pasteKeysAtPlayhead(ProjectModel::Target{&layer(), Param::guideSides}));
    // A refused paste must not leave an empty track behind.
    EXPECT_FALSE(layer().track(Param::colorA));
}

TEST_F(Clipboard, PasteTargetPrefersTheSelectedKeyOfTheSameKind) {
    layer().setTrack(Param::rotation, {key(1, 10)});
    layer().setTrack(Param::scale, {key(1, 10)});
    p.copyKeys(layer(), Param::rotation);
    // The selected key's parameter takes precedence over the one copied from, here scale over
    // rotation. When the selection is of another kind, as with colorA below, the target falls back
    // to the copied parameter.
    p.setSelectedKey(KeyRef{layer().id(), Param::scale, (*layer().track(Param::scale))[0].id});
    ASSERT_TRUE(p.pasteTarget());
    EXPECT_EQ(p.pasteTarget()->param, Param::scale);
    p.setSelectedKey(KeyRef{layer().id(), Param::colorA, QUuid::createUuid()});
    EXPECT_EQ(p.pasteTarget()->param, Param::rotation);
    // No layer has this id, so there is nothing to paste into.
    p.setSelectedID(QUuid::createUuid());
    EXPECT_FALSE(p.pasteTarget());
}

TEST_F(Clipboard, StaleSelectionResolvesToNothing) {
    layer().setTrack(Param::rotation, {key(1, 10)});
    const QUuid k = (*layer().track(Param::rotation))[0].id;
    p.setSelectedKey(KeyRef{layer().id(), Param::rotation, k});
    ASSERT_TRUE(p.pickedKey());
    // Removing a key does not clear the selection, which holds only ids. pickedKey() looks them up
    // anew and comes back empty, while selectedKey() still returns the old reference; code that
    // needs a real key has to ask pickedKey().
    layer().removeKey(Param::rotation, k, 1);
    EXPECT_FALSE(p.pickedKey());
    EXPECT_TRUE(p.selectedKey());
}

// Layers are found by id after every kind of change of the list, in lists short and long;
// of two layers with one id (a hand-edited file) the first is the one found.
TEST(ProjectModelLayers, AreFoundByIdAfterEveryChangeOfTheList) {
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        ProjectModel p;
        std::vector<LayerPtr> layers;
        for (int i = 0; i < count; ++i) layers.push_back(std::make_shared<LayerModel>(QUuid::createUuid()));
        p.setLayers(layers);
        for (const LayerPtr& l : layers) EXPECT_EQ(p.layerPtr(l->id()), l);
        EXPECT_EQ(p.layer(QUuid::createUuid()), nullptr);

        p.addLayer();
        const LayerPtr added = p.layers().back();
        EXPECT_EQ(p.layerPtr(added->id()), added);
        EXPECT_EQ(p.selectedLayer(), added.get());

        p.setSelectedID(layers[1]->id());
        p.removeSelected();
        EXPECT_EQ(p.layer(layers[1]->id()), nullptr);
        EXPECT_EQ(p.layerPtr(layers.back()->id()), layers.back());
        EXPECT_EQ(p.layerPtr(added->id()), added);

        std::vector<LayerPtr> reordered(p.layers().rbegin(), p.layers().rend());
        auto twin = std::make_shared<LayerModel>(layers.front()->id());
        reordered.push_back(twin);
        p.setLayers(reordered);
        for (const LayerPtr& l : p.layers()) {
            if (l == twin) continue;
            EXPECT_EQ(p.layerPtr(l->id()), l);
        }
        EXPECT_EQ(p.layerPtr(layers.front()->id()), layers.front());

        p.setLayers({});
        EXPECT_EQ(p.layer(added->id()), nullptr);
        EXPECT_EQ(p.selectedLayer(), nullptr);
    }
}

/*
 * Checks the timeline's context menus by building them from a project, comparing their titles and
 * flags, then running an item's action and reading the project back. A menu is a list of items
 * whose checked and enabled flags are fixed when it is built, so the tests build a new one after a
 * change. The actions work on the project itself, and one built earlier may run after its layer
 * has gone. The keyframe tests share a fixture with one number track and one colour track.
 */
#include "timeline/rules/TimelineMenus.h"

#include "TimelineTestUtil.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace orvane;
using Kind = MenuItem::Kind;

namespace {

// Separators become "---", so one list comparison covers the order and the grouping as well as the
// texts.
QStringList titles(const MenuItems& m) {
    QStringList out;
    for (const MenuItem& e : m) out << (e.kind == Kind::separator ? QStringLiteral("---") : e.text);
    return out;
}

// The result refers into the menu passed in. With a temporary menu, as in entry(soundMenu(p),
// ...).action(), it is valid only until the end of that statement.
const MenuItem& entry(const MenuItems& m, const QString& title) {
    for (const MenuItem& e : m)
        if (e.text == title) return e;
    // A missing title records a failure without ending the test, so there must still be an object
    // to return; being static, it outlives the call.
    static const MenuItem none;
    ADD_FAILURE() << "no item " << title.toStdString();
    return none;
}

// Scale gets two keys and colorA just one, so deleting the colour key also shows what happens to a
// track left empty. The ids are kept because the menus address a key by layer, parameter and id.
struct KeyedProject : testing::Test {
    ProjectModel p;
    LayerModel& layer = *p.layers()[0];
    QUuid scaleKey, colorKey;
    void SetUp() override {
        Keyframe a = test::key(1, 50), b = test::key(2, 80);
        scaleKey = a.id;
        layer.setTrack(Param::scale, {a, b});
        Keyframe c = test::colorKey(1, {1, 0, 0, 1});
        colorKey = c.id;
        layer.setTrack(Param::colorA, {c});
    }
};

} // namespace

TEST(FpsMenu, EveryPresetTheCurrentChecked) {
    ProjectModel p;
    const MenuItems m = fpsMenu(p);
    EXPECT_EQ(titles(m), QStringList({"6 fps", "8 fps", "10 fps", "12 fps", "15 fps", "24 fps", "25 fps", "30 fps",
                                      "48 fps", "50 fps", "60 fps"}));
    for (const MenuItem& e : m) EXPECT_EQ(e.checked, e.text == "30 fps") << e.text.toStdString();
    entry(m, "12 fps").action();
    EXPECT_EQ(p.fps(), 12);
    // The check mark is read from a fresh menu, as the items in m still show the state from before
    // the action.
    EXPECT_TRUE(entry(fpsMenu(p), "12 fps").checked);
}

TEST_F(KeyedProject, DiamondMenuOfANumberKey) {
    const MenuItems m = diamondMenu(p, layer.id(), Param::scale, scaleKey);
    EXPECT_EQ(titles(m), QStringList({"Linear", "Ease In", "Ease Out", "Ease In-Out", "Hold", "Shape in Curves", "---",
                                      "Copy This Keyframe", "Paste at Playhead", "---", "Delete Keyframe"}));
    EXPECT_TRUE(entry(m, "Linear").checked);
    EXPECT_FALSE(entry(m, "Hold").checked);
    EXPECT_FALSE(entry(m, "Paste at Playhead").enabled);   // nothing copied yet
    EXPECT_TRUE(entry(m, "Delete Keyframe").destructive);

    // Custom handles match no preset, so the menu gains a checked note and the presets lose their
    // check mark.
    layer.setHandles(Param::scale, scaleKey, std::vector<double>{0.1, 0.2, 0.3, 0.4});
    const MenuItems custom = diamondMenu(p, layer.id(), Param::scale, scaleKey);
    const MenuItem& label = entry(custom, "Custom Curve");
    EXPECT_EQ(label.kind, Kind::note);
    EXPECT_TRUE(label.checked);
    // Indexing by the enum value relies on the presets being the first items, in the order of
    // their values; the "Custom Curve" note must come after them.
    for (Ease e : kEasePresets) EXPECT_FALSE(custom[static_cast<std::size_t>(e)].checked);
    // Choosing a preset sets the ease and also drops the custom handles.
    entry(custom, "Ease Out").action();
    EXPECT_EQ((*layer.track(Param::scale))[0].ease, Ease::easeOut);
    EXPECT_FALSE((*layer.track(Param::scale))[0].bez);
}

TEST_F(KeyedProject, ColourRowsHaveNoShapeInCurvesAndPasteFollowsTheKind) {
    EXPECT_FALSE(titles(diamondMenu(p, layer.id(), Param::colorA, colorKey)).contains("Shape in Curves"));

    entry(diamondMenu(p, layer.id(), Param::scale, scaleKey), "Copy This Keyframe").action();
    ASSERT_TRUE(p.keyClipboard());
    EXPECT_EQ(p.keyClipboard()->keys.size(), 1u);
    // Copying selects the key as well.
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer.id(), Param::scale, scaleKey}));
    EXPECT_TRUE(entry(diamondMenu(p, layer.id(), Param::scale, scaleKey), "Paste at Playhead").enabled);
    // Paste is offered only where the copied keys are of the row's kind: a number key cannot go
    // onto a colour row, nor the reverse below.
    EXPECT_FALSE(entry(diamondMenu(p, layer.id(), Param::colorA, colorKey), "Paste at Playhead").enabled);

    entry(diamondMenu(p, layer.id(), Param::colorA, colorKey), "Copy This Keyframe").action();
    EXPECT_TRUE(entry(diamondMenu(p, layer.id(), Param::colorA, colorKey), "Paste at Playhead").enabled);
    EXPECT_FALSE(entry(diamondMenu(p, layer.id(), Param::scale, scaleKey), "Paste at Playhead").enabled);

    // Time 5 is away from the colour key at 1, so the paste adds a second key.
    p.seek(5);
    entry(diamondMenu(p, layer.id(), Param::colorA, colorKey), "Paste at Playhead").action();
    EXPECT_EQ(layer.track(Param::colorA)->size(), 2u);
}

TEST_F(KeyedProject, ShapeInCurvesAndDelete) {
    // With the selection cleared, the layer and key found selected below can only come from the
    // action.
    p.setSelectedID(std::nullopt);
    entry(diamondMenu(p, layer.id(), Param::scale, scaleKey), "Shape in Curves").action();
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer.id(), Param::scale, scaleKey}));
    EXPECT_EQ(p.selectedID(), layer.id());
    EXPECT_EQ(p.graphParam(), Param::scale);
    EXPECT_EQ(p.panelMode(), PanelMode::curves);

    entry(diamondMenu(p, layer.id(), Param::colorA, colorKey), "Delete Keyframe").action();
    EXPECT_FALSE(layer.isAnimated(Param::colorA));   // the only key: the track goes
}

TEST_F(KeyedProject, ActionsOfAGoneLayerDoNothing) {
    // The menu is built while the layer is still in the project, and its actions run after the
    // layer has been replaced.
    const MenuItems m = diamondMenu(p, layer.id(), Param::scale, scaleKey);
    // This shared pointer keeps the removed layer alive, so its track can be checked for changes.
    auto keep = p.layers()[0];
    p.setLayers({std::make_shared<LayerModel>()});   // as undo or open would
    entry(m, "Delete Keyframe").action();
    entry(m, "Hold").action();
    EXPECT_EQ(keep->track(Param::scale)->size(), 2u);
    EXPECT_EQ((*keep->track(Param::scale))[0].ease, Ease::linear);
    EXPECT_TRUE(diamondMenu(p, keep->id(), Param::scale, scaleKey).empty());
    // The layer exists here but has no such key, which also gives an empty menu.
    EXPECT_TRUE(diamondMenu(p, p.layers()[0]->id(), Param::scale, scaleKey).empty());
}

TEST(SoundMenu, ItemsAndWhenTheyAreEnabled) {
    ProjectModel p;   // 10 s, playhead at 10
    MenuItems m = soundMenu(p);
    EXPECT_EQ(titles(m), QStringList({"Start Sound at Playhead", "Start Sound at 0", "---", "Remove Sound"}));
    EXPECT_FALSE(entry(m, "Start Sound at 0").enabled);

    p.setAudio(test::sound(12.34));
    m = soundMenu(p);
    EXPECT_EQ(titles(m), QStringList({"Start Sound at Playhead", "Start Sound at 0",
                                      "Make the Timeline End with the Sound", "---", "Remove Sound"}));
    EXPECT_TRUE(entry(m, "Make the Timeline End with the Sound").enabled);
    EXPECT_TRUE(entry(m, "Remove Sound").destructive);

    p.seek(2);
    entry(m, "Start Sound at Playhead").action();
    EXPECT_EQ(p.audioOffset(), 2);
    m = soundMenu(p);
    EXPECT_TRUE(entry(m, "Start Sound at 0").enabled);
    // 14.34 is rounded up, not to the nearest tenth, so the timeline does not end before the
    // sound.
    EXPECT_EQ(soundEndTarget(p), 14.4);   // 2 + 12.34, up to the tenth
    entry(m, "Make the Timeline End with the Sound").action();
    EXPECT_EQ(p.duration(), 14.4);
    // The duration already equals the target, so there is nothing left to do.
    EXPECT_FALSE(entry(soundMenu(p), "Make the Timeline End with the Sound").enabled);
    entry(soundMenu(p), "Start Sound at 0").action();
    EXPECT_EQ(p.audioOffset(), 0);

    // A sound the project names but cannot play can only be removed.
    p.setAudio(nullptr);
    p.setUnplayableSound(UnplayableSound{QStringLiteral("/gone.flac"), QStringLiteral("gone")});
    p.setAudioOffset(1.5);
    m = soundMenu(p);
    EXPECT_EQ(titles(m), QStringList({"Remove Sound"}));
    entry(m, "Remove Sound").action();
    EXPECT_FALSE(p.unplayableSound());
    EXPECT_EQ(p.audioOffset(), 0);
}

TEST(SoundMenu, EndingWithTheSoundCanShortenAndKeepsASecond) {
    ProjectModel p;   // playhead at 10
    p.setAudio(test::sound(0.42));
    entry(soundMenu(p), "Make the Timeline End with the Sound").action();
    // 0.42 rounds up to 0.5, but the timeline keeps at least 1 s, and the playhead at 10 is pulled
    // back to that end.
    EXPECT_EQ(p.duration(), 1);
    EXPECT_EQ(p.time(), 1);

    p.setAudio(test::sound(5));
    p.setAudioOffset(-5);              // ends at 0: nothing to end with
    EXPECT_FALSE(entry(soundMenu(p), "Make the Timeline End with the Sound").enabled);
    p.setAudio(test::sound(900));
    p.setAudioOffset(0);
    // 900 s is held at the longest duration, 600 s.
    EXPECT_EQ(soundEndTarget(p), 600);
}

TEST(SoundMenu, RemoveSoundWhilePlayingStopsAndKeepsBandsAndLinks) {
    ProjectModel p;
    p.setMediaClock([] { return 0.0; });
    p.setAudio(test::sound(5));
    p.setAudioOffset(1);
    p.setBands({AudioBand::presets()[0]});
    // The link stores the id of a band, so the bands have to be set first.
    p.setLinks({AudioLink{QUuid::createUuid(), p.bands()[0].id, std::nullopt, "glow", 1}});
    p.seek(0);
    p.play();
    entry(soundMenu(p), "Remove Sound").action();
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(p.audioOffset(), 0);
    EXPECT_EQ(p.bands().size(), 1u);
    EXPECT_EQ(p.links().size(), 1u);
    EXPECT_EQ(p.duration(), 10);
}

TEST(MarkerMenu, DeletesThatMarker) {
    ProjectModel p;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    p.setMarkers({{a, 1}, {b, 2}});
    const MenuItems m = markerMenu(p, a);
    EXPECT_EQ(titles(m), QStringList({"Delete Marker"}));
    EXPECT_TRUE(m[0].destructive);
    m[0].action();
    ASSERT_EQ(p.markers().size(), 1u);
    EXPECT_EQ(p.markers()[0].id, b);
}

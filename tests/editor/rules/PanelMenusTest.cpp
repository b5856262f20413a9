// The keyframe menu, the "Move with Sound" menu and the panels' preset menus as data:
// their items, labels, enabled states, checkmarks and actions.
#include "editor/rules/PanelMenus.h"

#include "model/Presets.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace orvane;

namespace {

// One line per item: text, then "-" when disabled, "*" when checked; "|" for a divider,
// "#" before a heading, ">" before a submenu (its items follow, indented).
void describe(const MenuItems& items, QStringList& out, const QString& indent = {}) {
    for (const MenuItem& m : items) {
        QString line = indent;
        switch (m.kind) {
        // Here continue moves the loop on to the next item, past the text and the marks below,
        // which a divider does not get.
        case MenuItem::Kind::separator: out << indent + "|"; continue;
        case MenuItem::Kind::section: line += "#"; break;
        case MenuItem::Kind::submenu: line += ">"; break;
        // A note is marked "~" and gets no "-" below, so a disabled note reads the same as an
        // enabled one.
        case MenuItem::Kind::note: line += "~"; break;
        case MenuItem::Kind::action: break;
        }
        line += m.text;
        if (!m.enabled && m.kind != MenuItem::Kind::note) line += " -";
        if (m.checked) line += " *";
        out << line;
        // The deeper indent is also what topLevel uses to tell a submenu's items from the menu's
        // own.
        if (m.kind == MenuItem::Kind::submenu) describe(m.children, out, indent + "  ");
    }
}

QStringList describe(const MenuItems& items) {
    QStringList out;
    describe(items, out);
    return out;
}

// Keeps the lines without an indent. This holds as long as no item of the menu itself has a text
// that begins with a space.
QStringList topLevel(const MenuItems& items) {
    QStringList out;
    for (const QString& line : describe(items))
        if (!line.startsWith(' ')) out << line;
    return out;
}

// Runs an item's action as a click would, and fails on a missing or disabled item. The lookup must
// reach into submenus, since tests name items such as "Back and Forth" directly. A failed ASSERT
// leaves only this function; the calling test goes on.
void trigger(const MenuItems& items, const QString& text) {
    const MenuItem* m = findMenuItem(items, text);
    ASSERT_NE(m, nullptr) << text.toStdString();
    ASSERT_TRUE(m->enabled) << text.toStdString();
    m->action();
}

// One project with one layer, made anew for each test. The order of the members matters: id is
// read from layer, so layer must be declared first.
struct MenuFixture : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    QUuid id = layer->id();

    void SetUp() override {
        // The playhead stands at 2, which is the time "at Playhead" means in the tests below.
        project.setLayers({layer});
        project.setTime(2);
    }
    // Gives only the times; a test that depends on a key's value writes it afterwards.
    void keysAt(Param p, std::initializer_list<double> times) {
        for (double t : times) layer->addKey(p, t);
    }
};

} // namespace

// Entries that need keys or a filled clipboard are shown disabled, but "Show in Curves" is left
// out altogether until the parameter has a key.
TEST_F(MenuFixture, KeyMenuOfAParameterWithoutKeys) {
    EXPECT_EQ(topLevel(keyMenuItems(project, id, Param::posX)),
              (QStringList{"Copy Keyframe at Playhead -", "Copy All 0 Keyframes -", "Paste Keyframes at Playhead -", "|",
                           ">After Last Keyframe -", "|", ">Move with Sound", "|", "Reset to Default"}));
}

TEST_F(MenuFixture, KeyMenuWithOneKeyExactlyAToleranceAway) {
    // The tolerance includes its own edge: a key 1/120 after the playhead still counts as being at
    // it. The copied key keeps its own time, about 2.0083, and is not snapped to 2.
    keysAt(Param::scale, {2 + 1.0 / 120.0});
    const MenuItems items = keyMenuItems(project, id, Param::scale);
    EXPECT_EQ(topLevel(items), (QStringList{"Copy Keyframe at Playhead", "Copy All 1 Keyframes -",
                                            "Paste Keyframes at Playhead -", "|", ">After Last Keyframe -",
                                            "Show in Curves", "|", ">Move with Sound", "|", "Reset to Default"}));
    trigger(items, "Copy Keyframe at Playhead");
    ASSERT_TRUE(project.keyClipboard());
    EXPECT_EQ(project.keyClipboard()->param, Param::scale);
    ASSERT_EQ(project.keyClipboard()->keys.size(), 1u);
    EXPECT_EQ(project.keyClipboard()->keys[0].time, 2 + 1.0 / 120.0);
}

TEST_F(MenuFixture, CopyAllAndPasteLabels) {
    keysAt(Param::rotation, {0, 1, 3});
    // Fills the project's clipboard with three numeric keys, which the paste checks below rely on.
    trigger(keyMenuItems(project, id, Param::rotation), "Copy All 3 Keyframes");
    EXPECT_EQ(project.keyClipboard()->keys.size(), 3u);

    // Numeric keys paste into numeric animatable parameters only; the label gives the count.
    const struct {
        Param p;
        bool enabled;
    } cases[] = {{Param::posY, true}, {Param::colorA, false}, {Param::guideSides, false}, {Param::samplesPerLoop, false}};
    for (const auto& c : cases) {
        const MenuItems items = keyMenuItems(project, id, c.p);
        // The item is found even where it is disabled, with the same label, so its presence and
        // its state are checked apart.
        const MenuItem* paste = findMenuItem(items, "Paste 3 Keyframes at Playhead");
        ASSERT_NE(paste, nullptr) << toString(c.p);
        EXPECT_EQ(paste->enabled, c.enabled) << toString(c.p);
    }
    // Pasting shifts the keys so that the first, copied at 0, lands on the playhead at 2. posY had
    // no track before, hence the check before it is dereferenced.
    trigger(keyMenuItems(project, id, Param::posY), "Paste 3 Keyframes at Playhead");
    ASSERT_TRUE(layer->track(Param::posY));
    EXPECT_EQ(layer->track(Param::posY)->size(), 3u);
    EXPECT_EQ(layer->track(Param::posY)->front().time, 2);
}

TEST_F(MenuFixture, ColourKeysPasteOnlyIntoColours) {
    // A key exactly at the playhead makes the single copy possible. With one key on the clipboard,
    // the paste label drops the count and the plural.
    keysAt(Param::colorA, {2});
    trigger(keyMenuItems(project, id, Param::colorA), "Copy Keyframe at Playhead");
    EXPECT_FALSE(findMenuItem(keyMenuItems(project, id, Param::posX), "Paste Keyframe at Playhead")->enabled);
    EXPECT_TRUE(findMenuItem(keyMenuItems(project, id, Param::colorB), "Paste Keyframe at Playhead")->enabled);
}

TEST_F(MenuFixture, ColourAndFixedParametersOfferLess) {
    keysAt(Param::colorB, {0, 1});
    // Uses describe, not topLevel, to see the submenu: a colour cannot continue forever, so that
    // mode is disabled. The keys at 0 and 1 are too far from the playhead at 2 for the single
    // copy.
    EXPECT_EQ(describe(keyMenuItems(project, id, Param::colorB)),
              (QStringList{"Copy Keyframe at Playhead -", "Copy All 2 Keyframes", "Paste Keyframes at Playhead -", "|",
                           ">After Last Keyframe", "  Play Once *", "  Repeat", "  Back and Forth",
                           "  Continue Forever -"}));
    EXPECT_EQ(topLevel(keyMenuItems(project, id, Param::guideSides)),
              (QStringList{"Copy Keyframe at Playhead -", "Copy All 0 Keyframes -", "Paste Keyframes at Playhead -", "|",
                           ">After Last Keyframe -", "|", "Reset to Default"}));
}

TEST_F(MenuFixture, AfterLastKeyChecksTheModeAndPlayOnceLeavesNoEntry) {
    keysAt(Param::freq, {0, 1});
    int notified = 0;
    // The comparison adds 1 for a change of loop modes and 0 for other fields, so unrelated
    // signals do not disturb the count.
    QObject::connect(layer.get(), &LayerModel::changed, [&](LayerModel::Field f) { notified += f == LayerModel::Field::loopModes; });
    trigger(keyMenuItems(project, id, Param::freq), "Back and Forth");
    EXPECT_EQ(layer->loopMode(Param::freq), LoopMode::pingPong);
    // The menu is built again for each look, because the checkmarks belong to the moment the items
    // were made.
    EXPECT_TRUE(findMenuItem(keyMenuItems(project, id, Param::freq), "Back and Forth")->checked);
    EXPECT_FALSE(findMenuItem(keyMenuItems(project, id, Param::freq), "Play Once")->checked);
    trigger(keyMenuItems(project, id, Param::freq), "Back and Forth"); // the same mode notifies again
    // Counted before "Play Once" is chosen, so the 2 covers just the two choices of "Back and
    // Forth".
    EXPECT_EQ(notified, 2);
    trigger(keyMenuItems(project, id, Param::freq), "Play Once");
    // "Play Once" is the mode of a parameter without an entry, so choosing it removes the entry
    // instead of storing one.
    EXPECT_FALSE(layer->loopModes().contains(Param::freq));
    EXPECT_TRUE(findMenuItem(keyMenuItems(project, id, Param::freq), "Play Once")->checked);
}

TEST_F(MenuFixture, ShowInCurvesSelectsTheLayerAndSwitchesThePanel) {
    auto other = std::make_shared<LayerModel>();
    project.setLayers({layer, other});
    // Another layer is selected first; otherwise the check on selectedID would not show that the
    // action selects.
    project.setSelectedID(other->id());
    keysAt(Param::phase, {1});
    trigger(keyMenuItems(project, id, Param::phase), "Show in Curves");
    EXPECT_EQ(project.selectedID(), id);
    EXPECT_EQ(project.graphParam(), Param::phase);
    EXPECT_EQ(project.panelMode(), PanelMode::curves);
}

TEST_F(MenuFixture, ResetWritesTheDefault) {
    // Without keys the reset changes the base value and must not start an animation.
    layer->setBaseValue(Param::posX, 120);
    trigger(keyMenuItems(project, id, Param::posX), "Reset to Default");
    EXPECT_EQ(layer->baseValue(Param::posX), 0);
    EXPECT_FALSE(layer->isAnimated(Param::posX));

    // Animated: a key at the playhead gets the default, the others stay.
    keysAt(Param::strokeWidth, {0, 5});
    // Gives the key at 0 a value other than the default 3, so a reset that touched every key would
    // be noticed. No key stands at 2, so the reset adds one, making three: 0, 2 and 5.
    layer->setValue(Param::strokeWidth, 9, 0);
    trigger(keyMenuItems(project, id, Param::strokeWidth), "Reset to Default");
    const KeyTrack& keys = *layer->track(Param::strokeWidth);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].value, 9);
    EXPECT_EQ(keys[1].time, 2);
    EXPECT_EQ(keys[1].value, 3);
}

TEST_F(MenuFixture, ActionsOfAReplacedLayerDoNothing) {
    layer->setBaseValue(Param::scale, 50);
    // Built while the layer is still in the project and used after it is gone, like a menu left
    // open during a change. The item stays enabled, so its action has to cope by itself. The
    // fixture still holds the old layer, which lets the test see that nothing was written to it.
    const MenuItems items = keyMenuItems(project, id, Param::scale);
    auto replacement = std::make_shared<LayerModel>(QUuid::createUuid());
    project.setLayers({replacement});
    trigger(items, "Reset to Default");
    EXPECT_EQ(layer->baseValue(Param::scale), 50);
    // An id with no layer in the project gives an empty menu, not a disabled one.
    EXPECT_TRUE(keyMenuItems(project, id, Param::scale).empty());
}

TEST_F(MenuFixture, LinkMenuWithoutSoundOrBands) {
    const auto target = LinkTarget::layer(id, Param::R0);
    const QStringList lines = topLevel(linkMenuItems(project, target));
    EXPECT_EQ(lines, (QStringList{"~Add a sound file first (Add Audio\u2026 in the timeline)", ">New Band", "|",
                                  "Show Audio Links"}));
    // Kept in a variable because findMenuItem returns a pointer into the list; with a temporary,
    // newBand would dangle after its own line.
    const MenuItems items = linkMenuItems(project, target);
    const MenuItem* newBand = findMenuItem(items, "New Band");
    ASSERT_EQ(newBand->children.size(), AudioBand::presets().size());
    EXPECT_EQ(newBand->children[0].text, "Kick  (40\u2013120 Hz)");
}

TEST_F(MenuFixture, LinkMenuBandsCheckmarkNewBandAndStop) {
    // An empty track is enough: its presence alone replaces the note about adding a sound file
    // with the list of bands.
    project.setAudio(std::make_shared<AudioTrack>());
    const auto target = LinkTarget::layer(id, Param::R0);
    const auto other = LinkTarget::screen(LookParam::glow);
    AudioBand a = AudioBand::presets()[0];
    // The ampersand must come through unchanged in the item's text, although Qt menus read one as
    // a shortcut mark.
    a.name = "Drums & bass";
    const AudioBand bandA = addBand(project, a);
    const AudioBand bandB = addBand(project, AudioBand::presets()[2]);
    // A link from a band to a different target. It must neither check "Bass" in this target's menu
    // nor add the stop entry, and it must survive the stop below.
    const AudioLink kept = link(project, bandB.id, other);

    EXPECT_EQ(topLevel(linkMenuItems(project, target)),
              (QStringList{"Drums & bass", "Bass", "|", ">New Band", "|", "Show Audio Links"}));

    trigger(linkMenuItems(project, target), "Drums & bass");
    ASSERT_EQ(linksTo(project, target).size(), 1u);
    const AudioLink made = linksTo(project, target)[0];
    EXPECT_EQ(made.band, bandA.id);
    EXPECT_EQ(project.selectedLinkID(), made.id);
    EXPECT_TRUE(findMenuItem(linkMenuItems(project, target), "Drums & bass")->checked);
    EXPECT_FALSE(findMenuItem(linkMenuItems(project, target), "Bass")->checked);

    // Choosing the checked band keeps its link and only selects it.
    project.setSelectedLinkID(std::nullopt);
    trigger(linkMenuItems(project, target), "Drums & bass");
    EXPECT_EQ(linksTo(project, target), std::vector<AudioLink>{made});
    EXPECT_EQ(project.selectedLinkID(), made.id);

    const QString kick = bandPresetText(AudioBand::presets()[0]);
    // A preset under "New Band" makes a band and links it in one step: the bands go from two to
    // three and this target's links from one to two.
    trigger(linkMenuItems(project, target), kick);
    EXPECT_EQ(project.bands().size(), 3u);
    EXPECT_EQ(linksTo(project, target).size(), 2u);
    // The new band needs an id of its own; with the preset's id, choosing the same preset twice
    // would give two bands that links could not tell apart.
    EXPECT_NE(project.bands().back().id, AudioBand::presets()[0].id);
    EXPECT_EQ(project.selectedLinkID(), linksTo(project, target).back().id);

    // mid(3) skips the three band names. The stop entry is there now because this target has
    // links.
    EXPECT_EQ(topLevel(linkMenuItems(project, target)).mid(3),
              (QStringList{"|", ">New Band", "|", "Stop Moving with Sound", "|", "Show Audio Links"}));
    trigger(linkMenuItems(project, target), "Stop Moving with Sound");
    EXPECT_TRUE(linksTo(project, target).empty());
    // Stopping removes both links of this target and leaves the one to the glow as it was.
    EXPECT_EQ(project.links(), std::vector<AudioLink>{kept});

    trigger(linkMenuItems(project, target), "Show Audio Links");
    EXPECT_EQ(project.panelMode(), PanelMode::audio);
}

TEST_F(MenuFixture, PresetMenuClearsLookAnimationFirst) {
    // freq stands for the look and posX for the placement; choosing a preset may clear only the
    // first.
    keysAt(Param::freq, {0, 1});
    keysAt(Param::posX, {0, 1});
    QString applied;
    // The callback just records the name, so the cleared freq keys below are the menu's own work,
    // not that of applying a preset.
    const MenuItems items = presetMenuItems(project, id, [&](const QString& n) { applied = n; });
    ASSERT_EQ(items.front().kind, MenuItem::Kind::section);
    EXPECT_EQ(items.front().text, Presets::groups().front().label);
    const Preset& first = Presets::groups().front().items.front();
    trigger(items, first.name);
    EXPECT_EQ(applied, first.name);
    EXPECT_FALSE(layer->isAnimated(Param::freq));
    EXPECT_TRUE(layer->isAnimated(Param::posX));
}

TEST_F(MenuFixture, SizeAndLookMenus) {
    const MenuItems sizes = canvasSizeMenuItems(project);
    const CanvasPreset& last = CanvasPresets::all().back();
    // The text comes from the preset table, so the test follows a change of the last preset's
    // label or size.
    trigger(sizes, QString::fromStdString(last.label()));
    EXPECT_EQ(project.canvasW(), last.w);
    EXPECT_EQ(project.canvasH(), last.h);
    int headings = 0;
    for (const MenuItem& m : sizes) headings += m.kind == MenuItem::Kind::section;
    // Each group has exactly one heading. The cast avoids comparing a signed count with an
    // unsigned size.
    EXPECT_EQ(headings, int(CanvasPresets::groups().size()));

    ScreenLook off = ScreenLook::clean;
    // Starts from a look that is switched off, to show that choosing a preset also turns the look
    // on.
    off.on = false;
    project.setLook(off);
    trigger(lookPresetMenuItems(project), "Neon");
    EXPECT_TRUE(project.look().on);
    // Ties "Neon" to index 4, so a preset inserted before it means changing this number.
    EXPECT_EQ(project.look(), ScreenLook::presets()[4].look);
}

// What every menu of the window shows, read off the real menus as the style draws them
// (an item's text without its shortcut marks, a heading as it is written): each menu's
// lines, dividers and check marks exactly as listed in each case, in that order, and
// every "&" shown as "&" ("Canvas & Look", "Kits & Machines"), never taken as a shortcut mark.
#include "app/CommandLine.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/CanvasPanel.h"
#include "editor/Inspector.h"
#include "editor/KeyMenu.h"
#include "editor/MenuBuilder.h"
#include "editor/MenuButton.h"
#include "editor/rules/PanelMenus.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "sound/AudioLinks.h"
#include "soundlinks/rules/NodeRules.h"
#include "soundlinks/NodeCanvas.h"
#include "soundlinks/NodeEditor.h"
#include "soundlinks/TargetCard.h"
#include "timeline/rules/CurvePanel.h"
#include "timeline/rules/TimelineMenus.h"
#include "timeline/TransportBar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace orvane;

namespace {

// A menu's lines as shown: "-" for a divider, "#" and the text for a heading, an item's
// text otherwise; "*" after a checked item. Submenus follow their title, indented.
QStringList shown(const QMenu* menu, const QString& indent = {}) {
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() && a->text().isEmpty()) {
            out << indent + "-";
            continue;
        }
        QString line = indent + (a->isSeparator() ? "#" : "") + shownMenuText(*a);
        if (a->isChecked()) line += " *";
        out << line;
        if (a->menu()) out << shown(a->menu(), indent + "  ");
    }
    return out;
}

QMenu* barMenu(QMainWindow& window, const QString& title) {
    for (QAction* a : window.menuBar()->actions())
        if (a->iconText() == title) return a->menu();
    return nullptr;
}

// The same menu data filled into a menu: its lines as shown.
QStringList shownData(const MenuItems& items) {
    QMenu menu;
    fillMenu(menu, items);
    return shown(&menu);
}

} // namespace

TEST(MenuTexts, TheMenuBarShowsItsItemsAsWritten) {
    ProjectModel project;
    ScriptedFilePanels panels;
    QMainWindow window;
    Updater updater;
    installMenus(window, project, panels, updater);
    EXPECT_EQ(shown(barMenu(window, "File")),
              (QStringList{"New", "Open…", "-", "Save", "Save As…", "-", "Export Lines as SVG…", "-", "Quit"}));
    EXPECT_EQ(shown(barMenu(window, "Edit")), (QStringList{"Undo", "Redo"}));
    EXPECT_EQ(shown(barMenu(window, "Timeline")),
              (QStringList{"Play", "Back to Start", "-", "Add Marker at Playhead", "Remove All Markers", "-",
                           "Zoom In", "Zoom Out", "Fit Timeline"}));
    EXPECT_EQ(shown(barMenu(window, "Help")),
              (QStringList{"-", "Check for Updates…", "Orvane on orvane.app", "-", "About Orvane"}));
}

// A menu that says what it paints for an item: its text, a tab, then what the shortcut
// column shows.
struct PaintedMenu : QMenu {
    QStringList painted() {
        QStringList out;
        for (QAction* a : actions()) {
            QStyleOptionMenuItem opt;
            initStyleOption(&opt, a);
            if (!a->isSeparator()) out << opt.text;
        }
        return out;
    }
};

// The Timeline menu shows Space and M in the shortcut column, as it shows Home and the
// zoom keys; the item texts carry no key. Those two keys are the application's own rules:
// the items do not take them (nothing plays or marks here, where the rules are not
// installed).
TEST(MenuTexts, TheTimelineMenuShowsItsKeysInTheShortcutColumn) {
    ProjectModel project;
    PaintedMenu menu;
    fillMenu(menu, timelineMenuItems(project));
    EXPECT_EQ(menu.painted(), (QStringList{"Play\tSpace", "Back to Start\tHome", "Add Marker at Playhead\tM",
                                           "Remove All Markers", "Zoom In\tCtrl+=", "Zoom Out\tCtrl+-",
                                           "Fit Timeline\tCtrl+0"}));
    project.play();
    fillMenu(menu, timelineMenuItems(project));
    EXPECT_EQ(menu.painted().front(), "Pause\tSpace");
    project.pause();

    ScriptedFilePanels panels;
    QMainWindow window;
    Updater updater;
    installMenus(window, project, panels, updater);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_M);
    EXPECT_FALSE(project.isPlaying());
    EXPECT_TRUE(project.markers().empty());
    project.setTime(2);
    QTest::keyClick(&window, Qt::Key_Home); // a shortcut of the menu's own acts

    EXPECT_EQ(project.time(), 0);
}

TEST(MenuTexts, TheExportMenuShowsCanvasAndLook) {
    Prefs::shared().setMemoryOnly(true);
    auto project = ProjectModel::demo();
    ScriptedFilePanels panels;
    auto window = makeMainWindow(*project, panels);
    window->rebuildExportMenu();
    EXPECT_EQ(shown(window->exportMenu()),
              (QStringList{"Size: 1080 × 1080 (canvas size in Canvas & Look)", "Scale", "  Half size (quick draft)",
                           "  Canvas size *", "  Double size", "Movie format", "  H.264 (plays everywhere) *",
                           "  HEVC / H.265 (smaller, up to 8K)", "  ProRes 422 HQ (for editing)",
                           "Frame rate: 30 fps (set in the timeline bar)", "-", "Save This Frame (PNG)…",
                           "Render Movie…", "-", "Export Lines as SVG…"}));
}

TEST(MenuTexts, ThePresetMenusShowTheirGroupsAndNames) {
    theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    ProjectModel project;
    ScriptedFilePanels panels;
    const QUuid id = project.layers().front()->id();
    Inspector inspector(project, id, panels);
    EXPECT_EQ(shown(inspector.presetButton()->menu()),
              (QStringList{"#Fun looks", "Classic Rosette", "Dense Web", "Gear Flower", "Spiral Decay", "Bloom Out",
                           "Star Burst", "Wobble Ring", "Hypno Pulse", "Square Trail", "Tight Coil", "#Kits & Machines",
                           "Kit · Petal Burst", "Kit · 8-Point Star", "Kit · Triple Swirl", "Kit · Ring Flower",
                           "Kit · Lace Wheel", "Kit · Spiky Epi", "Machine · Triple Lobe", "Machine · Moiré Bundle",
                           "Machine · Hypno Web", "#Stamps", "Stamp · Violet Ribbon", "Stamp · Ring of Rings",
                           "Stamp · Turning Squares", "Stamp · Star Tunnel", "Stamp · Triangle Weave"}));

    CanvasPanel canvas(project);
    EXPECT_EQ(shown(canvas.sizeMenuButton()->menu()),
              (QStringList{"#Square", "Square 1:1  1080 × 1080", "Square 1:1, 4K  2160 × 2160", "#Social, tall",
                           "Portrait 4:5 (Instagram post)  1080 × 1350", "Portrait 3:4 (Instagram grid)  1080 × 1440",
                           "Vertical 9:16 (Reels, Stories, TikTok)  1080 × 1920", "Vertical 9:16, 4K  2160 × 3840",
                           "#Wide", "HD 16:9  1920 × 1080", "4K UHD 16:9  3840 × 2160", "DCI 4K  4096 × 2160",
                           "Wide 2:1  2160 × 1080", "Wide 2:1, 4K  4320 × 2160"}));
    EXPECT_EQ(shown(canvas.lookMenuButton()->menu()),
              (QStringList{"Clean", "Phosphor", "Green Scope", "Amber Scope", "Neon", "Film Grain", "Soft Glow"}));
    // The two buttons' titles too.
    EXPECT_EQ(canvas.sizeMenuButton()->title(), "Square 1:1");
}

TEST(MenuTexts, TheSoundLinkAndTimelineMenusShowTheirTexts) {
    theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    ProjectModel project;
    nodes::NodeEditor editor(project, {});
    EXPECT_EQ(shown(editor.addBandButton()->menu()),
              (QStringList{"Kick  (40–120 Hz)", "Sub  (20–60 Hz)", "Bass  (60–250 Hz)", "Low mids  (250–500 Hz)",
                           "Mids  (500–2000 Hz)", "Snare and claps  (1500–5000 Hz)", "Highs  (2000–6000 Hz)",
                           "Air  (6000–16000 Hz)", "Everything  (20–16000 Hz)"}));
    EXPECT_EQ(shownData(fpsMenu(project)), (QStringList{"6 fps", "8 fps", "10 fps", "12 fps", "15 fps", "24 fps",
                                                        "25 fps", "30 fps *", "48 fps", "50 fps", "60 fps"}));
    project.addMarker(3);
    EXPECT_EQ(shownData(markerMenu(project, project.markers().front().id)), QStringList{"Delete Marker"});
}

// Names the user gives keep their "&" wherever they reach a menu or a button.
TEST(MenuTexts, AnAmpersandInANameShowsAsItself) {
    MenuItems items{MenuItem::heading("Salt & Pepper"), MenuItem::button("Bass & Kick", [] {}),
                    MenuItem::noteText("Rock & Roll"), MenuItem::sub("A & B", {MenuItem::button("C & D", [] {})})};
    EXPECT_EQ(shownData(items), (QStringList{"#Salt & Pepper", "Bass & Kick", "Rock & Roll", "A & B", "  C & D"}));
    MenuButton button([] { return MenuItems{}; });
    button.resize(300, 24);
    button.setTitle("Kits & Machines");
    EXPECT_EQ(button.shownTitle(), "Kits & Machines");
    EXPECT_EQ(button.text(), "Kits && Machines"); // so the button draws one "&"
}

// The menus a right click opens: a parameter's keyframes, its sound link, a key diamond,
// the sound row, the curves canvas and a row of a node card.
TEST(MenuTexts, TheContextMenusShowTheirTexts) {
    theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    ProjectModel project;
    LayerModel& layer = *project.layers().front();
    const QUuid first = layer.addKey(Param::scale, 0);
    layer.addKey(Param::scale, 2);
    project.setTime(0);

    QMenu keys;
    KeyMenu::fill(keys, project, layer.id(), Param::scale);
    EXPECT_EQ(shown(&keys),
              (QStringList{"Copy Keyframe at Playhead", "Copy All 2 Keyframes", "Paste Keyframes at Playhead", "-",
                           "After Last Keyframe", "  Play Once *", "  Repeat", "  Back and Forth",
                           "  Continue Forever", "Show in Curves", "-", "Move with Sound",
                           "  Add a sound file first (Add Audio… in the timeline)", "  New Band",
                           "    Kick  (40–120 Hz)", "    Sub  (20–60 Hz)", "    Bass  (60–250 Hz)",
                           "    Low mids  (250–500 Hz)", "    Mids  (500–2000 Hz)", "    Snare and claps  (1500–5000 Hz)",
                           "    Highs  (2000–6000 Hz)", "    Air  (6000–16000 Hz)", "    Everything  (20–16000 Hz)", "  -",
                           "  Show Audio Links", "-", "Reset to Default"}));

    EXPECT_EQ(shownData(diamondMenu(project, layer.id(), Param::scale, first)),
              (QStringList{"Linear *", "Ease In", "Ease Out", "Ease In-Out", "Hold", "Shape in Curves", "-",
                           "Copy This Keyframe", "Paste at Playhead", "-", "Delete Keyframe"}));

    project.copyKeys(layer, Param::scale, first);
    EXPECT_EQ(shownData(keyMenuItems(project, layer.id(), Param::scale)).mid(0, 3),
              (QStringList{"Copy Keyframe at Playhead", "Copy All 2 Keyframes", "Paste Keyframe at Playhead"}));

    EXPECT_EQ(shownData(soundMenu(project)),
              (QStringList{"Start Sound at Playhead", "Start Sound at 0", "-", "Remove Sound"}));

    const KeyTrack track = *layer.track(Param::scale);
    EXPECT_EQ(shownData(curves::canvasMenu(track, std::nullopt, {})), QStringList{"Click a key first"});
    EXPECT_EQ(shownData(curves::canvasMenu(track, first, {})),
              (QStringList{"Linear *", "Ease In", "Ease Out", "Ease In-Out", "Hold", "-", "Copy This Keyframe",
                           "Delete Keyframe"}));

    nodes::NodeEditor editor(project, {});
    auto* screen = static_cast<nodes::TargetCard*>(editor.canvas()->card("screen"));
    ASSERT_NE(screen, nullptr);
    const std::unique_ptr<QMenu> row(screen->makeRowMenu(0, nullptr));
    EXPECT_EQ(shown(row.get()), QStringList{"Drag a band’s ● here to link it"});
}

// A band's or a layer's name of tens of megabytes (a file may hold one) reaches a menu as
// a bounded text, its start and its end: the link menu's band, a node card's "Remove …
// Link". The project keeps the whole name.
TEST(MenuTexts, ANameOfMegabytesShowsBoundedInEveryMenu) {
    theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    ProjectModel project;
    LayerModel& layer = *project.layers().front();
    QString name = QStringLiteral("Kick ");
    name.resize(48 << 20, QLatin1Char('n'));
    const QUuid band = addBand(project, AudioBand::presets()[0]).id;
    nodes::editBand(project, band, [&](AudioBand& b) { b.name = name; });
    const LinkTarget target = LinkTarget::layer(layer.id(), Param::scale);
    link(project, band, target);

    const QStringList items = shownData(linkMenuItems(project, target));
    ASSERT_GE(items.size(), 2); // after the note that there is no sound
    const QString item = items[1];
    EXPECT_LE(item.size(), kQuotedTextMax + 2); // its mark of being checked
    EXPECT_TRUE(item.startsWith(QStringLiteral("Kick n"))) << item.left(40).toStdString();
    EXPECT_TRUE(item.contains(QChar(0x2026)));

    nodes::NodeEditor editor(project, {});
    editor.resize(1100, 700);
    auto* card = static_cast<nodes::TargetCard*>(editor.canvas()->card(nodes::layerKey(layer.id())));
    ASSERT_NE(card, nullptr);
    const std::unique_ptr<QMenu> row(card->makeRowMenu(0, nullptr));
    const QStringList rows = shown(row.get());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_LE(rows.front().size(), kQuotedTextMax);
    EXPECT_TRUE(rows.front().startsWith(QStringLiteral("Remove Kick n"))) << rows.front().left(40).toStdString();
    EXPECT_TRUE(rows.front().endsWith(QStringLiteral("\u2026 Link"))) << rows.front().right(40).toStdString();
    EXPECT_EQ(findBand(project, band)->name.size(), name.size());
}

// The node editor driven through real mouse events on the offscreen platform, at
// coordinates taken from the layout functions, with pixel probes of grabbed images.
#include "soundlinks/BandCard.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/NodeCard.h"
#include "soundlinks/NodeEditor.h"
#include "soundlinks/rules/NodeRules.h"
#include "soundlinks/rules/NodeWires.h"
#include "soundlinks/SoundCard.h"
#include "soundlinks/SpectrumStrip.h"
#include "soundlinks/TargetCard.h"

#include "EditorFixture.h"
#include "TestApp.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/ContentView.h"
#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/NumberField.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::nodes;
using orvane::nodes::test::Editor;
using orvane::nodes::test::steadySound;
using orvane::nodes::test::turn;

TEST_F(Editor, DraggingFromABandPortToARowLinksAndSelects) {
    const Point out = *lay().bandOut(band);
    EXPECT_EQ(out, (Point{498, 29}));
    const Point row = glowRow();
    // Released far right on the row, away from its port dot.
    drag(out, {row.x + 150, row.y + 5});
    ASSERT_EQ(project.links().size(), 1u);
    const AudioLink made = project.links()[0];
    EXPECT_EQ(made.band, band);
    EXPECT_EQ(made.target(), LinkTarget::screen(LookParam::glow));
    EXPECT_EQ(made.amount, 1.0);
    EXPECT_EQ(project.selectedLinkID(), made.id);
    EXPECT_TRUE(editor->linkBar()->isVisible());
    EXPECT_EQ(editor->linkBar()->bandLabel()->text(), "Kick");
    EXPECT_EQ(editor->linkBar()->targetLabel()->text(), "Screen \u00B7 Glow");

    // Onto the same row again: the existing link is kept with its amount.
    setLinkAmount(project, made.id, 0.77);
    project.setSelectedLinkID(std::nullopt);
    drag(out, row);
    ASSERT_EQ(project.links().size(), 1u);
    EXPECT_EQ(project.links()[0].amount, 0.77);
    EXPECT_EQ(project.selectedLinkID(), made.id);

    // A release on empty canvas links nothing.
    drag(out, {450, 260});
    EXPECT_EQ(project.links().size(), 1u);
}

TEST_F(Editor, TheWireBeingDraggedIsDrawnUntilRelease) {
    const Point out = *lay().bandOut(band);
    const Point end{517, 260};
    press(out);
    moveTo({507, 100});
    moveTo(end);
    turn();
    // The pending wire (dashed white) runs from the port to the pointer over the dark
    // canvas: count its lit samples away from both ends.
    const Cubic wire = wireCurve(out, end);
    const auto lit = [&] {
        const QImage image = canvas().grab().toImage();
        int n = 0;
        for (int i = 4; i <= 36; ++i) {
            const Point s = wire.sample(i);
            n += image.pixelColor(QPointF(s.x, s.y).toPoint()).lightness() > 100;
        }
        return n;
    };
    EXPECT_GE(lit(), 10);
    release(end);
    settle();
    EXPECT_EQ(lit(), 0);
}

TEST_F(Editor, ClickingAWireSelectsItAndEmptySpaceClearsIt) {
    const AudioLink l = link(project, band, LinkTarget::screen(LookParam::glow));
    settle();
    const auto wires = linkWires(project, lay());
    ASSERT_EQ(wires.size(), 1u);
    const Point mid = wires[0].curve.at(0.5);
    const Point probe{std::round(mid.x), std::round(mid.y)};
    // Unselected: the band's red core.
    QColor c = pixel(probe);
    EXPECT_GT(c.red(), c.green() + 60);
    EXPECT_FALSE(editor->linkBar()->isVisible());

    click(probe);
    EXPECT_EQ(project.selectedLinkID(), l.id);
    EXPECT_TRUE(editor->linkBar()->isVisible());
    c = pixel(probe); // selected: a white core
    EXPECT_GT(c.green(), 200);
    EXPECT_GT(c.blue(), 200);

    click({450, 260});
    EXPECT_FALSE(project.selectedLinkID());
    EXPECT_FALSE(editor->linkBar()->isVisible());
}

TEST_F(Editor, RemoveUnlinksAndHidesTheBar) {
    const AudioLink l = link(project, band, LinkTarget::screen(LookParam::grain));
    project.setSelectedLinkID(l.id);
    settle();
    ASSERT_TRUE(editor->linkBar()->isVisible());
    QTest::mouseClick(editor->linkBar()->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(project.links().empty());
    EXPECT_FALSE(project.selectedLinkID());
    EXPECT_FALSE(editor->linkBar()->isVisible());

    // The close button clears the selection and keeps the link.
    const AudioLink k = link(project, band, LinkTarget::screen(LookParam::grain));
    project.setSelectedLinkID(k.id);
    settle();
    QTest::mouseClick(editor->linkBar()->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(project.links().size(), 1u);
    EXPECT_FALSE(editor->linkBar()->isVisible());
}

TEST_F(Editor, ClickingARowSelectsItsLinkAndItsMenuRemovesLinks) {
    const AudioLink l = link(project, band, LinkTarget::screen(LookParam::core));
    settle();
    const Target& screen = lay().targets.back();
    const Rect coreRow = screen.rowRect(1);
    click({coreRow.x + 100, coreRow.y + 9});
    EXPECT_EQ(project.selectedLinkID(), l.id);
    // The selected link's row is lit behind, the others are not.
    const QImage shot = canvas().grab().toImage();
    const auto shade = [&shot](const Rect& row) {
        return shot.pixelColor(QPointF(row.x + 110, row.y + 9).toPoint()).lightness();
    };
    EXPECT_GT(shade(coreRow), shade(screen.rowRect(3)) + 10);
    const Rect flickerRow = screen.rowRect(3);
    click({flickerRow.x + 100, flickerRow.y + 9});
    EXPECT_FALSE(project.selectedLinkID());

    auto* card = static_cast<TargetCard*>(canvas().card("screen"));
    ASSERT_TRUE(card);
    // A band name from a file is plain text: its "&" stays literal in the menu.
    editBand(project, band, [](AudioBand& b) { b.name = "Drum & Bass"; });
    std::unique_ptr<QMenu> menu(card->makeRowMenu(1, nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove Drum && Bass Link");
    menu->actions()[0]->trigger();
    EXPECT_TRUE(project.links().empty());
    // Before the coalesced relayout runs, a card painting now already reads the new list.
    EXPECT_FALSE(rowState(project, canvas().linkIndex(), LinkTarget::screen(LookParam::core)).linked);
    card->repaint();
    std::unique_ptr<QMenu> hint(card->makeRowMenu(1, nullptr));
    ASSERT_EQ(hint->actions().size(), 1);
    EXPECT_FALSE(hint->actions()[0]->isEnabled());
}

TEST_F(Editor, ALayerCardExpandsFromItsControl) {
    const Target collapsed = lay().targets[0];
    ASSERT_TRUE(collapsed.rows.empty());
    const Rect control = collapsed.expandRect();
    click({control.x + 40, control.y + 9});
    EXPECT_TRUE(canvas().expanded().count(layerKey(layer->id())));
    EXPECT_EQ(lay().targets[0].rows.size(), 16u);
    EXPECT_EQ(canvas().card(layerKey(layer->id()))->height(), 50 + 16 * 18);
    // The screen card moved down below the taller card.
    EXPECT_EQ(canvas().card("screen")->y(), 16 + 50 + 16 * 18 + 12);
}

TEST_F(Editor, AHeaderDragMovesTheCardNeverPastZeroAndTidyUpForgetsIt) {
    const QString key = bandKey(band);
    press({300, 29});
    moveTo({250, 29});
    moveTo({200, 35});
    settle();
    EXPECT_EQ(project.nodePositions().at(key), (Point{162, 22}));
    // Later moves are measured from where the drag began, wherever the card is now.
    moveTo({10, 20});
    release({10, 20});
    settle();
    EXPECT_EQ(project.nodePositions().at(key), (Point{0, 7}));
    EXPECT_EQ(lay().bands[0].origin, (Point{0, 7}));
    EXPECT_EQ(canvas().card(key)->geometry().topLeft(), QPoint(-10, 7));

    QTest::mouseClick(editor->tidyUpButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(project.nodePositions().empty());
    EXPECT_EQ(lay().bands[0].origin, (Point{262, 16}));
    EXPECT_EQ(canvas().card(key)->geometry().topLeft(), QPoint(252, 16));
}

TEST_F(Editor, AddBandTwiceWithOnePresetGivesTwoBands) {
    QMenu* menu = editor->addBandButton()->menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 9);
    EXPECT_EQ(menu->actions()[5]->text(), "Snare and claps  (1500\u20135000 Hz)");
    menu->actions()[1]->trigger();
    menu->actions()[1]->trigger();
    settle();
    ASSERT_EQ(project.bands().size(), 3u);
    EXPECT_EQ(project.bands()[1].name, "Sub");
    EXPECT_EQ(project.bands()[2].name, "Sub");
    EXPECT_NE(project.bands()[1].id, project.bands()[2].id);
    ASSERT_EQ(lay().bands.size(), 3u);
    EXPECT_EQ(lay().bands[2].origin, (Point{262, 16 + 2 * 224}));
    EXPECT_TRUE(canvas().card(bandKey(project.bands()[2].id)));
    EXPECT_GE(canvas().height(), 16 + 2 * 224 + 212 + 70);
}

TEST_F(Editor, BandCardEditsItsBandByIdAndItsRemoveButtonTakesItsWires) {
    auto* card = static_cast<BandCard*>(canvas().card(bandKey(band)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nameField()->text(), "Kick");
    card->nameField()->setFocus();
    card->nameField()->selectAll();
    QTest::keyClicks(card->nameField(), "Boom");
    EXPECT_EQ(project.bands()[0].name, "Boom"); // every keystroke writes

    link(project, band, LinkTarget::screen(LookParam::glow));
    project.setNodePosition(bandKey(band), {300, 300});
    settle();
    card = static_cast<BandCard*>(canvas().card(bandKey(band)));
    QTest::mouseClick(card->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(project.bands().empty());
    EXPECT_TRUE(project.links().empty());
    EXPECT_TRUE(project.nodePositions().empty());
    EXPECT_FALSE(canvas().card(bandKey(band)));
}

TEST_F(Editor, TheSoundCardFollowsTheSound) {
    auto* sound = static_cast<SoundCard*>(canvas().card("sound"));
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->emptyLabel()->isVisible());
    EXPECT_TRUE(sound->addAudioButton()->isVisible());
    EXPECT_FALSE(sound->spectrum()->isVisible());
    EXPECT_TRUE(editor->addAudioButton()->isVisible());
    EXPECT_EQ(editor->hint()->text(), "Add a sound file to make things move with it.");

    QTest::mouseClick(sound->addAudioButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(addAudioCalls, 1);
    EXPECT_FALSE(sound->emptyLabel()->isVisible());
    EXPECT_TRUE(sound->spectrum()->isVisible());
    EXPECT_FALSE(editor->addAudioButton()->isVisible());
    // Full bars in the sound's teal at the bottom of the strip.
    const QImage strip = sound->spectrum()->grab().toImage();
    const QColor bar = strip.pixelColor(strip.width() / 2 + 1, strip.height() - 2);
    EXPECT_GT(bar.green(), 150);
    EXPECT_GT(bar.blue(), 150);
    EXPECT_LT(bar.red(), 120);

    project.setAudio(nullptr);
    settle();
    EXPECT_TRUE(sound->emptyLabel()->isVisible());
    EXPECT_FALSE(sound->spectrum()->isVisible());
    EXPECT_TRUE(editor->addAudioButton()->isVisible());
}

TEST_F(Editor, TheSoundCardSaysWhyItsSoundCannotBePlayed) {
    auto* sound = static_cast<SoundCard*>(canvas().card("sound"));
    ASSERT_TRUE(sound);
    const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".flac");
    const struct Case {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("/media/gone/kick loop.flac"),
         QStringLiteral("Cannot load the sound file \u201Ckick loop.flac\u201D: the file does not exist.")},
        {QStringLiteral("/media/gone/") + longName,
         QStringLiteral("Cannot load the sound file \u201C%1\u201D: the file does not exist.").arg(shownFileName(longName))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.size());
        project.setUnplayableSound(UnplayableSound{c.path, c.reason});
        settle();
        EXPECT_FALSE(sound->emptyLabel()->isVisible());
        EXPECT_FALSE(sound->addAudioButton()->isVisible());
        EXPECT_FALSE(sound->spectrum()->isVisible());
        // The file's name on one line, cut in the middle when long.
        QLabel* name = sound->fileNameLabel();
        ASSERT_TRUE(name->isVisible());
        EXPECT_TRUE(name->text().endsWith(QStringLiteral(".flac")));
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
        if (c.path.size() < 100) {
            EXPECT_EQ(name->text(), QStringLiteral("kick loop.flac"));
        }
        // Why, inside the card, its end always shown.
        QLabel* why = sound->problemLabel();
        ASSERT_TRUE(why->isVisible());
        EXPECT_TRUE(sound->rect().contains(why->geometry()));
        EXPECT_TRUE(why->text().startsWith(QStringLiteral("Cannot load the sound file \u201C")));
        EXPECT_TRUE(why->text().endsWith(QStringLiteral(": the file does not exist.")));
        const QRect needed = why->fontMetrics().boundingRect(QRect(0, 0, why->width(), 1 << 20), Qt::TextWordWrap, why->text());
        EXPECT_LE(needed.height(), why->height()) << "no line is cut off";
        if (c.path.size() < 100) {
            EXPECT_EQ(why->text(), c.reason);
        } else {
            EXPECT_EQ(why->toolTip(), c.reason);
        }
    }

    // A sound put in its place replaces it.
    project.setAudio(steadySound());
    settle();
    EXPECT_FALSE(sound->problemLabel()->isVisible());
    EXPECT_TRUE(sound->spectrum()->isVisible());
    EXPECT_EQ(sound->fileNameLabel()->text(), QStringLiteral("beat.wav"));
}

TEST_F(Editor, ABandStripDragSetsTheRange) {
    project.setAudio(steadySound());
    settle();
    auto* card = static_cast<BandCard*>(canvas().card(bandKey(band)));
    SpectrumStrip* strip = card->spectrum();
    ASSERT_TRUE(strip->isVisible());
    const int w = strip->width();
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(w, 10));
    QTest::mouseMove(strip, QPoint(w / 2, 12));
    QTest::mouseMove(strip, QPoint(0, 12));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(0, 12));
    EXPECT_EQ(project.bands()[0].low, 20);
    EXPECT_EQ(project.bands()[0].high, 20000);
}

TEST_F(Editor, FollowsUndoAndOpeningAFile) {
    History& history = History::of(project);
    history.resetHistory();
    const QUuid second = addBand(project, AudioBand::presets()[2]).id;
    history.housekeeping(false);
    settle();
    EXPECT_TRUE(canvas().card(bandKey(second)));
    history.undo();
    settle();
    EXPECT_FALSE(canvas().card(bandKey(second)));
    ASSERT_TRUE(canvas().card(bandKey(band)));

    const QString path = QString::fromStdString((orvaneTestRoot() / "links.orvane").string());
    link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    ASSERT_TRUE(writeProject(project, path));
    removeBand(project, band);
    project.setLayers({});
    settle();
    EXPECT_FALSE(canvas().card(bandKey(band)));
    ASSERT_TRUE(readProject(project, path));
    settle();
    EXPECT_TRUE(canvas().card(bandKey(band)));
    ASSERT_EQ(lay().targets.size(), 2u);
    EXPECT_EQ(lay().targets[0].key, layerKey(layer->id()));
    EXPECT_EQ(lay().targets[0].title, "Spiral");
    EXPECT_EQ(lay().targets[0].rows.size(), 1u);
    EXPECT_EQ(linkWires(project, lay()).size(), 1u);
    // Renaming the new layer object renames its card.
    project.layers()[0]->setName("Renamed");
    settle();
    EXPECT_EQ(lay().targets[0].title, "Renamed");
}

TEST_F(Editor, PlayingRepaintsWithoutRebuildingCards) {
    project.setAudio(steadySound());
    link(project, band, LinkTarget::screen(LookParam::glow));
    settle();
    NodeCard* before = canvas().card(bandKey(band));
    int layouts = 0;
    QObject::connect(&canvas(), &NodeCanvas::laidOut, [&layouts] { ++layouts; });
    for (int frame = 0; frame < 5; ++frame) {
        project.setTime(1 + frame / 30.0);
        settle();
    }
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(canvas().card(bandKey(band)), before);
    // The band's meter fills with its level at the playhead.
    auto* card = static_cast<BandCard*>(before);
    const QRectF meter = card->meterRect();
    const QImage image = card->grab().toImage();
    const QColor fill = image.pixelColor(QPointF(meter.left() + 3, meter.center().y()).toPoint());
    EXPECT_GT(bandLevel(project, project.bands()[0], project.time()), 0.2);
    EXPECT_GT(fill.red(), 200); // the band's red
}

// As the main window's bottom panel dragged down as far as it goes, the editor keeps
// room for the cards' tops above the link bar: the header and first row of the first card
// of every column show whole between the toolbar and the bar, and the view scrolls to
// every control of a card without one lying under the bar.
TEST(NodeEditorHeight, AtThePanelsLeastHeightTheCardsTopsShowAboveTheLinkBar) {
    theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    Prefs::shared().setMemoryOnly(true);
    Prefs::shared().setOverlay("timelineHeight", 250.0);
    ProjectModel project;
    project.setLayers({});
    auto layer = std::make_shared<LayerModel>();
    layer->setName("Spiral");
    project.appendLayer(layer);
    const QUuid band = addBand(project, AudioBand::presets()[0]).id;
    project.setSelectedLinkID(link(project, band, LinkTarget::layer(layer->id(), Param::phase)).id);
    ContentView view(project, [](ProjectModel& p, QWidget* parent) { return new NodeEditor(p, {}, parent); }, {});
    view.resize(1040, 640);
    view.show();
    QTest::qWait(20);
    QWidget* grip = view.handleGrip();
    const QPoint start(grip->width() / 2, grip->height() / 2);
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    QTest::mouseMove(grip, start + QPoint(0, 200));
    QTest::mouseMove(grip, start + QPoint(0, 400));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(0, 400));
    QTest::qWait(20);
    auto* editor = qobject_cast<NodeEditor*>(view.bottomPanel());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->height(), editor->minimumSizeHint().height());
    EXPECT_GT(editor->height(), 110);
    ASSERT_TRUE(editor->linkBar()->isVisible());
    const QRect bar = editor->linkBar()->geometry();
    QWidget* viewport = editor->canvas()->parentWidget();
    const QRect shown(viewport->mapTo(editor, QPoint(0, 0)), viewport->size());
    int firstCards = 0;
    for (NodeCard* card : editor->canvas()->findChildren<NodeCard*>()) {
        if (card->y() != int(kColumnTop)) continue; // lower in its column: scrolled to
        ++firstCards;
        const QRect top(card->mapTo(editor, QPoint(0, 0)), QSize(card->width(), int(kHeaderHeight + orvane::nodes::kRowHeight)));
        EXPECT_TRUE(shown.contains(top)) << top.top() << "…" << top.bottom();
        EXPECT_LT(top.bottom(), bar.top()) << top.top() << "…" << top.bottom();
    }
    EXPECT_EQ(firstCards, 3); // the sound's, the band's and the layer's

    // The view scrolls to each of the Kick card's controls, and none lies under the bar:
    // the bar has a strip of its own below the view, and what is under a control's middle
    // is the control.
    EXPECT_GT(bar.top(), shown.bottom());
    auto* kick = static_cast<BandCard*>(editor->canvas()->card(bandKey(band)));
    ASSERT_NE(kick, nullptr);
    std::vector<QWidget*> controls{kick->lowField(), kick->highField()};
    for (std::size_t i = 0; i < 4; ++i) controls.push_back(kick->slider(i));
    for (QWidget* control : controls) {
        editor->scrollArea()->ensureWidgetVisible(control, 0, 0);
        turn();
        const QRect r(control->mapTo(editor, QPoint(0, 0)), control->size());
        EXPECT_TRUE(shown.contains(r)) << r.top() << "…" << r.bottom() << " in " << shown.top() << "…" << shown.bottom();
        EXPECT_FALSE(r.intersects(editor->linkBar()->geometry())) << r.top() << "…" << r.bottom();
        QWidget* under = editor->childAt(r.center());
        EXPECT_TRUE(under == control || control->isAncestorOf(under))
            << "under the middle of a control at " << r.top() << " lies a " << (under ? under->metaObject()->className() : "nothing");
    }
}

// A project of thousands of layers and bands: only the cards near the view have widgets,
// made as the view scrolls to them and dropped as it leaves; the wires and the layout
// cover every card.
TEST_F(Editor, ThousandsOfCardsHaveWidgetsOnlyNearTheView) {
    std::vector<LayerPtr> layers;
    for (int i = 0; i < 2000; ++i) {
        auto l = std::make_shared<LayerModel>();
        l->setName(QStringLiteral("Layer %1").arg(i + 1));
        layers.push_back(std::move(l));
    }
    project.setLayers(layers);
    for (int i = 0; i < 300; ++i) addBand(project, AudioBand::presets()[i % AudioBand::presets().size()]);
    settle();
    ASSERT_EQ(lay().targets.size(), layers.size() + 1);
    // Those dropped are hidden at once and deleted a turn later.
    const auto cardWidgets = [&] {
        qsizetype shown = 0;
        for (const NodeCard* c : canvas().findChildren<NodeCard*>(Qt::FindDirectChildrenOnly)) shown += c->isVisible();
        return shown;
    };
    EXPECT_LT(cardWidgets(), 150);
    const QString first = layerKey(layers.front()->id());
    const QString last = layerKey(layers.back()->id());
    EXPECT_NE(canvas().card(first), nullptr);
    EXPECT_EQ(canvas().card(last), nullptr);

    // Scrolled to the end: the last layer's card is there, where the layout puts it, and
    // the first one's has gone.
    QScrollBar* bar = editor->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    NodeCard* card = canvas().card(last);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->origin(), lay().targets[layers.size() - 1].origin);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(canvas().card(first), nullptr);
    EXPECT_LT(cardWidgets(), 150);
}

// A card dragged by its header while the view scrolls it far away stays while the pointer
// holds it, and the drag goes on to move it; let go, it is dropped as any far card is.
TEST_F(Editor, ACardDraggedWhileTheViewScrollsAwayStaysUntilLetGo) {
    std::vector<LayerPtr> layers{layer};
    for (int i = 0; i < 2000; ++i) layers.push_back(std::make_shared<LayerModel>());
    project.setLayers(layers);
    settle();
    const QString key = layerKey(layer->id());
    QPointer<NodeCard> card = canvas().card(key);
    ASSERT_TRUE(card);
    const Point origin = lay().targets[0].origin;
    const QPoint from = at({origin.x + 40, origin.y + 10});
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window(), from + QPoint(20, 0));
    settle();
    // The wheel or the keys scroll the view to the end meanwhile.
    QScrollBar* bar = editor->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(card) << "the card was dropped under the pointer";
    EXPECT_EQ(canvas().card(key), card.data());
    QTest::mouseMove(window(), from + QPoint(60, 30));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, from + QPoint(60, 30));
    settle();
    ASSERT_TRUE(project.nodePositions().count(key));
    EXPECT_EQ(project.nodePositions().at(key), (Point{origin.x + 60, origin.y + 30}));

    // Let go, it goes as the view moves on.
    bar->setValue(bar->maximum() - 1);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
}

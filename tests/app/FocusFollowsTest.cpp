// The focus follows each action in the whole editor window, offscreen: Return in a number
// field ends typing and leaves the field the focus and its ring; "Add Audio…" hands the
// focus to the sound's row once the sound is in, "Draw on canvas" keeps it as "Finish
// drawing", "Done" gives it back; the markers and the layer order are edited by keys; a
// new project starts its views at their origin; Tab goes on from a target card to the
// link bar of its link.
#include "EditorWindow.h"

#include "document/ProjectFiles.h"
#include "editor/ControlKeys.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/NumberField.h"
#include "editor/PathEditor.h"
#include "editor/StudioCanvas.h"
#include "editor/TimeRow.h"
#include "editor/Typing.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "sound/AudioLinks.h"
#include "sound/SampleAudio.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/NodeEditor.h"
#include "soundlinks/SoundCard.h"
#include "soundlinks/TargetCard.h"
#include "soundlinks/rules/NodeLayout.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/RulerView.h"
#include "timeline/SoundLabelView.h"
#include "timeline/TransportBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::editorwindow;

namespace {

// Whether `w` has the focus and the window shows the ring on it: along its edges, the
// window's picture holds the ring's pixels, which it loses while the ring is hidden.
::testing::AssertionResult focusedWithRing(QWidget* window, QWidget* w) {
    if (QApplication::focusWidget() != w)
        return ::testing::AssertionFailure() << "the focus is on " << nameOf(QApplication::focusWidget()) << ", not on "
                                             << nameOf(w);
    QWidget* ring = focusRing();
    if (!ring || ring->parentWidget() != w || !ring->isVisible())
        return ::testing::AssertionFailure() << nameOf(w) << " has no ring";
    const int shown = ringPixels(window, w);
    ring->hide();
    const int without = ringPixels(window, w);
    ring->show();
    if (shown - without > (w->width() + w->height()) * 2 / 3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nameOf(w) << " shows " << shown - without << " ring pixels";
}

void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    QTest::keyClick(to, k, mods);
    settleEvents();
}

// An editor on the demo project without its sound, at the mode `mode`.
std::unique_ptr<Editor> editorAt(PanelMode mode, const std::function<void(ProjectModel&)>& setUp = {}) {
    auto project = demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
    project->setAudio(nullptr);
    project->setPanelMode(mode);
    if (setUp) setUp(*project);
    auto e = std::make_unique<Editor>(QSize(1320, 900), std::move(project));
    if (!e->show()) return nullptr;
    return e;
}

template <class T>
T* find(const Editor& e) {
    return e.window->findChild<T*>();
}

// Half a second of a quiet tone.
QString soundFile(const QTemporaryDir& dir) {
    std::vector<float> s(24000);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)));
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    EXPECT_TRUE(writeFloatWav(path, s, 1, 48000));
    return path;
}

} // namespace

// Return in a number field commits, ends typing and leaves the field the focus, its ring
// showing; a key that types starts typing in it again. So in the inspector's Draw end,
// the transport's length, the curves' key bar (the Out handle's time) and the link bar.
TEST(FocusFollows, ReturnInANumberFieldKeepsTheFocusAndItsRing) {
    QUuid band;
    auto e = editorAt(PanelMode::timeline, [&band](ProjectModel& p) {
        LayerModel& layer = *p.selectedLayer();
        const QUuid first = layer.addKey(Param::scale, 0);
        layer.addKey(Param::scale, 2);
        p.setSelectedKey(KeyRef{layer.id(), Param::scale, first});
        band = addBand(p, AudioBand::presets().front()).id;
        p.setSelectedLinkID(link(p, band, LinkTarget::layer(layer.id(), Param::rotation)).id);
    });
    ASSERT_TRUE(e);
    ProjectModel& p = *e->project;
    const struct {
        const char* name;
        PanelMode mode;
        std::function<NumberField*()> field;
        const char* typed;
        std::function<double()> stored;
        double wanted;
    } cases[] = {
        {"Draw end", PanelMode::timeline, [&] { return find<Inspector>(*e)->drawEndRow()->field(); }, "2.5",
         [&] { return p.selectedLayer()->clipEnd(); }, 2.5},
        {"the length", PanelMode::timeline, [&] { return find<TransportBar>(*e)->lengthField(); }, "8",
         [&] { return p.duration(); }, 8},
        {"Out", PanelMode::curves, [&] { return find<GraphKeyBar>(*e)->handleField(0); }, "0.25",
         [&] { return p.selectedLayer()->track(Param::scale)->front().handles()[0]; }, 0.25},
        {"the link's amount", PanelMode::audio, [&] { return find<nodes::LinkBar>(*e)->amountField(); }, "1.5",
         [&] { return p.links().front().amount; }, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.setPanelMode(c.mode);
        settleEvents();
        NumberField* field = c.field();
        ASSERT_TRUE(field && field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !typedText(e->window.get()).has_value(); }, 5000));
        settleEvents();
        EXPECT_DOUBLE_EQ(c.stored(), c.wanted);
        ASSERT_EQ(field, c.field()) << "the field was built again";
        EXPECT_TRUE(focusedWithRing(e->window.get(), field));
        // A key that types starts typing in it again; Escape gives that up, and the ring stays.
        key(Qt::Key_9);
        EXPECT_EQ(typedText(e->window.get()), QStringLiteral("9"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(typedText(e->window.get()).has_value());
        EXPECT_DOUBLE_EQ(c.stored(), c.wanted);
        EXPECT_TRUE(focusedWithRing(e->window.get(), field));
    }
}

// "Add Audio…" pressed by keys goes once the sound is in, and the focus with its ring is
// on what now stands for the sound: the sound's row in the timeline, the sound card's name
// in the Audio Links editor; the remove button of the row, pressed by keys, gives it back
// to "Add Audio…". In the curves editor, which shows no sound, the window keeps the focus
// and Tab goes on from the button's place.
TEST(FocusFollows, AddAudioHandsTheFocusToTheSoundsRow) {
    QTemporaryDir dir;
    auto e = editorAt(PanelMode::timeline);
    ASSERT_TRUE(e);
    ProjectModel& p = *e->project;
    QWidget* window = e->window.get();
    const QString sound = soundFile(dir);
    auto* bar = find<TransportBar>(*e);
    const auto addByKeys = [&](QAbstractButton* add) {
        ASSERT_TRUE(add && add->isVisible());
        e->panels.soundPaths.push_back(sound);
        add->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.audio() != nullptr; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !add->isVisible() && QApplication::focusWidget() != window; }, 5000))
            << nameOf(QApplication::focusWidget());
    };

    addByKeys(bar->addAudioButton());
    auto* row = find<SoundLabelView>(*e);
    ASSERT_TRUE(row);
    EXPECT_TRUE(focusedWithRing(window, row->rowStop()));
    // Its remove button by keys: the sound goes, and the focus to "Add Audio…".
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row->removeButton());
    key(Qt::Key_Return);
    EXPECT_FALSE(p.audio());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar->addAudioButton(); }, 5000))
        << nameOf(QApplication::focusWidget());
    EXPECT_TRUE(focusedWithRing(window, bar->addAudioButton()));

    p.setPanelMode(PanelMode::audio);
    settleEvents();
    auto* editor = find<nodes::NodeEditor>(*e);
    ASSERT_TRUE(editor);
    auto* card = qobject_cast<nodes::SoundCard*>(editor->canvas()->card(nodes::soundKey()));
    ASSERT_TRUE(card);
    addByKeys(card->addAudioButton());
    EXPECT_TRUE(focusedWithRing(window, card->nameStop()));
    p.setAudio(nullptr);
    settleEvents();
    addByKeys(editor->addAudioButton());
    EXPECT_TRUE(focusedWithRing(window, card->nameStop()));

    p.setAudio(nullptr);
    p.setPanelMode(PanelMode::curves);
    settleEvents();
    e->panels.soundPaths.push_back(sound);
    bar->addAudioButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.audio() && !bar->addAudioButton()->isVisible(); }, 20000));
    settleEvents();
    EXPECT_EQ(QApplication::focusWidget(), window) << nameOf(QApplication::focusWidget());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(bar->zoomSlider())) << nameOf(QApplication::focusWidget());
}

// Return on "Draw on canvas" starts drawing and the button, now "Finish drawing", keeps the
// focus and its ring; Return on it ends drawing. "Done" on the canvas, pressed by keys,
// gives the focus back to "Draw on canvas".
TEST(FocusFollows, DrawingByKeysKeepsTheFocusOnTheButtonThatStandsForIt) {
    auto e = editorAt(PanelMode::timeline, [](ProjectModel& p) { p.selectedLayer()->setGuideType(GuideType::path); });
    ASSERT_TRUE(e);
    ProjectModel& p = *e->project;
    QWidget* window = e->window.get();
    QPushButton* draw = find<Inspector>(*e)->drawButton();
    ASSERT_TRUE(draw->isVisible());
    draw->setFocus(Qt::TabFocusReason);
    scrollIntoView(draw); // as Tab brings it into sight
    key(Qt::Key_Return);
    ASSERT_TRUE(p.pathEditing());
    EXPECT_EQ(draw->text(), "Finish drawing");
    EXPECT_TRUE(focusedWithRing(window, draw));
    key(Qt::Key_Return);
    EXPECT_FALSE(p.pathEditing());
    EXPECT_EQ(draw->text(), "Draw on canvas");
    EXPECT_TRUE(focusedWithRing(window, draw));

    key(Qt::Key_Return);
    ASSERT_TRUE(p.pathEditing());
    PathEditor* editor = find<StudioCanvas>(*e)->pathEditor();
    ASSERT_TRUE(editor);
    editor->doneButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_FALSE(p.pathEditing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == draw; }, 5000))
        << nameOf(QApplication::focusWidget());
    EXPECT_TRUE(focusedWithRing(window, draw));

    // Return on "Done" and a Tab typed ahead, read in one go as a busy window reads them:
    // what the window runs after a key hands the focus back first, so the Tab goes on from
    // "Draw on canvas".
    key(Qt::Key_Tab);
    QWidget* afterDraw = QApplication::focusWidget();
    ASSERT_NE(afterDraw, draw);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), draw);
    key(Qt::Key_Return);
    ASSERT_TRUE(p.pathEditing());
    editor = find<StudioCanvas>(*e)->pathEditor();
    ASSERT_TRUE(editor);
    editor->doneButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->doneButton(), Qt::Key_Return);
    Coalescer::flushAll();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), afterDraw) << nameOf(QApplication::focusWidget());
}

// The ruler is a stop: Ctrl+Right takes the playhead to the next marker, Delete removes
// that one marker (not the picked keyframe, which Delete removes elsewhere), and the Menu
// key opens its flag's menu, whose "Delete Marker" removes the marker at the playhead.
TEST(FocusFollows, TheRulerReachesAndRemovesOneMarkerByKeys) {
    QUuid picked;
    auto e = editorAt(PanelMode::timeline, [&picked](ProjectModel& p) {
        LayerModel& layer = *p.selectedLayer();
        picked = layer.addKey(Param::scale, 1);
        p.setSelectedKey(KeyRef{layer.id(), Param::scale, picked});
        p.setMarkers({});
        p.addMarker(3);
        p.addMarker(6);
        p.addMarker(8);
        p.setTime(0);
    });
    ASSERT_TRUE(e);
    ProjectModel& p = *e->project;
    auto* ruler = find<RulerView>(*e);
    ASSERT_TRUE(ruler);
    EXPECT_TRUE(tabStops(e->window.get()).contains(ruler));
    ruler->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(focusedWithRing(e->window.get(), ruler));

    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.time(), 3);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.time(), 6);
    ASSERT_TRUE(ruler->markerAtPlayhead());
    key(Qt::Key_Delete);
    ASSERT_EQ(p.markers().size(), 2u);
    EXPECT_DOUBLE_EQ(p.markers()[0].time, 3);
    EXPECT_DOUBLE_EQ(p.markers()[1].time, 8);
    EXPECT_TRUE(p.pickedKey()) << "the picked key stays";
    key(Qt::Key_Delete); // no marker at the playhead now: nothing
    EXPECT_EQ(p.markers().size(), 2u);
    EXPECT_TRUE(p.pickedKey());

    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(p.time(), 3);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), ruler->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(ruler, &menuKey);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->iconText(), "Delete Marker");
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settleEvents();
    ASSERT_EQ(p.markers().size(), 1u);
    EXPECT_DOUBLE_EQ(p.markers()[0].time, 8);
    EXPECT_TRUE(p.pickedKey());
}

// A new project starts the views at their origin: the Audio Links editor scrolled far
// away shows the sound card again, its "Add Audio…" whole.
TEST(FocusFollows, ANewProjectStartsTheViewsAtTheirOrigin) {
    auto e = editorAt(PanelMode::audio, [](ProjectModel& p) {
        for (int i = 0; i < 12; ++i) addBand(p, AudioBand::presets().front());
    });
    ASSERT_TRUE(e);
    auto* editor = find<nodes::NodeEditor>(*e);
    ASSERT_TRUE(editor);
    editor->canvas()->flush();
    settleEvents();
    QScrollArea* view = editor->scrollArea();
    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    ASSERT_GT(down->maximum(), 0) << "the cards need more room than the view has";
    down->setValue(down->maximum());
    across->setValue(across->maximum());
    settleEvents();

    newProject(*e->project);
    ASSERT_TRUE(QTest::qWaitFor([&] { return down->value() == down->minimum() && across->value() == across->minimum(); },
                                5000));
    settleEvents();
    EXPECT_EQ(down->value(), down->minimum());
    auto* card = qobject_cast<nodes::SoundCard*>(editor->canvas()->card(nodes::soundKey()));
    ASSERT_TRUE(card);
    QPushButton* add = card->addAudioButton();
    ASSERT_TRUE(add->isVisible());
    const QRect shown(add->mapTo(view->viewport(), QPoint(0, 0)), add->size());
    EXPECT_TRUE(view->viewport()->rect().contains(shown)) << "Add Audio lies at " << shown.x() << "," << shown.y();
}

// With a link chosen on a target card by Return, the next Tab reaches the link bar, and
// Shift+Tab from there comes back to the card; the stops that lie between them in reading
// order (a band card's) are all still walked, after the bar.
TEST(FocusFollows, TabGoesOnFromTheTargetCardToTheLinkBar) {
    QUuid chosen;
    auto e = editorAt(PanelMode::audio, [&chosen](ProjectModel& p) {
        LayerModel& layer = *p.selectedLayer();
        const QUuid first = addBand(p, AudioBand::presets()[0]).id;
        addBand(p, AudioBand::presets()[1]);
        addBand(p, AudioBand::presets()[2]);
        chosen = link(p, first, LinkTarget::layer(layer.id(), Param::rotation)).id;
    });
    ASSERT_TRUE(e);
    ProjectModel& p = *e->project;
    auto* editor = find<nodes::NodeEditor>(*e);
    ASSERT_TRUE(editor);
    editor->canvas()->flush();
    settleEvents();
    const QList<QWidget*> before = tabStops(e->window.get());
    auto* card = qobject_cast<nodes::TargetCard*>(editor->canvas()->card(nodes::layerKey(p.selectedLayer()->id())));
    ASSERT_TRUE(card);
    card->keyStop()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_EQ(p.selectedLinkID(), chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->linkBar()->isVisible(); }, 5000));
    settleEvents();
    key(Qt::Key_Tab);
    EXPECT_TRUE(editor->linkBar()->isAncestorOf(QApplication::focusWidget())) << nameOf(QApplication::focusWidget());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), card->keyStop()) << nameOf(QApplication::focusWidget());

    const QList<QWidget*> after = tabStops(e->window.get());
    for (QWidget* stop : before) EXPECT_TRUE(after.contains(stop)) << nameOf(stop) << " is walked no more";
}

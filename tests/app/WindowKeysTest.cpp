// The whole editor window, put together as the program does, by keys alone: Tab walks
// every control from the layers list round to it again, a region at a time (the layers
// list, the side column, the bottom panel, the toolbar), committing each field it leaves
// and showing the ring on each stop, and Shift+Tab walks the same way back; F6 goes from
// region to region; the controls of the bottom panel's three editors work by keys.
#include "EditorWindow.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "editor/CanvasColumn.h"
#include "editor/CanvasPanel.h"
#include "editor/ControlKeys.h"
#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/Inspector.h"
#include "editor/LayersPanel.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/PathEditor.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/SideColumn.h"
#include "editor/StudioCanvas.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"
#include "editor/Typing.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"
#include "soundlinks/BandCard.h"
#include "sound/AudioLinks.h"
#include "timeline/GraphCanvas.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/GraphPanel.h"
#include "timeline/GraphParamList.h"
#include "timeline/RulerView.h"
#include "timeline/TransportBar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::editorwindow;


TEST(WindowKeys, TabWalksTheWholeWindowFromTheLayersListRoundToItAndShiftTabBack) {
    for (const QSize size : {QSize(1320, 900), QSize(1040, 700)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        Editor e(size);
        ASSERT_TRUE(e.show());
        // The window's activation put the focus in no control.
        EXPECT_FALSE(isTabStop(QApplication::focusWidget())) << nameOf(QApplication::focusWidget());
        auto* inspector = e.window->findChild<Inspector*>();
        ASSERT_TRUE(inspector);

        // The selected row: a click leaves the selection as it is and focuses the list.
        QListWidget* list = e.list();
        const QRect row = list->visualItemRect(list->currentItem());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, LayersPanel::nameRect(row).center());
        ASSERT_TRUE(list->hasFocus());

        std::vector<QWidget*> stops{list};
        int fields = 0;
        for (int step = 0; step < 400; ++step) {
            QWidget* left = QApplication::focusWidget();
            const std::string before = encodeProject(snapshotProject(*e.project));
            e.tab();
            QWidget* reached = QApplication::focusWidget();
            ASSERT_TRUE(reached) << "Tab from " << nameOf(left) << " reached nothing";
            // A field of the inspector typed in commits as Tab leaves it.
            if (qobject_cast<NumberField*>(left) && inspector->isAncestorOf(left)) {
                EXPECT_FALSE(encodeProject(snapshotProject(*e.project)) == before) << nameOf(left) << " did not commit";
                ++fields;
            }
            if (reached == list) break;
            EXPECT_EQ(std::count(stops.begin(), stops.end(), reached), 0) << nameOf(reached) << " reached twice";
            stops.push_back(reached);
            EXPECT_FALSE(reached->visibleRegion().isEmpty()) << nameOf(reached) << " is out of view";
            const int focused = ringPixels(e.window.get(), reached);
            reached->clearFocus();
            const int unfocused = ringPixels(e.window.get(), reached);
            reached->setFocus(Qt::TabFocusReason);
            EXPECT_GT(focused - unfocused, (reached->width() + reached->height()) * 2 / 3)
                << nameOf(reached) << " shows no ring";
            if (qobject_cast<NumberField*>(reached) && inspector->isAncestorOf(reached)) QTest::keyClicks(reached, "7");
        }
        ASSERT_EQ(QApplication::focusWidget(), list) << "Tab did not come round to the layers list";
        EXPECT_GE(fields, 12);

        // A region at a time: layers list, side column, bottom panel, toolbar, then the
        // layers list's own buttons above it.
        std::vector<int> regions;
        for (QWidget* s : stops)
            if (regions.empty() || regions.back() != e.regionOf(s)) regions.push_back(e.regionOf(s));
        EXPECT_EQ(regions, (std::vector<int>{0, 2, 3, 4, 0}));

        // Every kind of control is among the stops.
        const TransportBar* bar = e.window->findChild<TransportBar*>();
        ASSERT_TRUE(bar);
        const QWidget* wanted[] = {inspector->easingPicker(), inspector->guideTypePicker(), inspector->colorModePicker(),
                                   inspector->dissolveToggle(), inspector->drawsPicker()->button(0),
                                   inspector->presetButton(), e.window->content()->sideColumn()->layerTab(),
                                   bar->modePicker()->button(0), bar->playButton(), bar->loopButton(),
                                   bar->timeField(), bar->lengthField(), bar->fpsField(), bar->fpsMenuButton(),
                                   bar->addMarkerButton(), bar->zoomSlider(), bar->addAudioButton(),
                                   e.window->exportButton(), e.window->content()->layersPanel()->addButton()};
        for (const QWidget* w : wanted) EXPECT_EQ(std::count(stops.begin(), stops.end(), w), 1) << nameOf(w);

        // Back: Shift+Tab from the list reaches the same stops the other way round.
        for (std::size_t i = stops.size(); i-- > 1;) {
            e.tab(false);
            ASSERT_EQ(QApplication::focusWidget(), stops[i])
                << "Shift+Tab should reach " << nameOf(stops[i]) << ", reached " << nameOf(QApplication::focusWidget());
        }
        e.tab(false);
        EXPECT_EQ(QApplication::focusWidget(), list);

        // F6 goes to the first control of the next region that has one, Shift+F6 back.
        QToolButton* sideFirst = e.window->content()->sideColumn()->layerTab();
        ASSERT_TRUE(sideFirst->isChecked());
        QTest::keyClick(list, Qt::Key_F6);
        EXPECT_EQ(QApplication::focusWidget(), sideFirst) << nameOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        EXPECT_EQ(QApplication::focusWidget(), bar->modePicker()->button(0)) << nameOf(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), sideFirst) << nameOf(QApplication::focusWidget());
        e.window->close();
        settleEvents();
    }
}

// Typing ended by Return leaves the field with the focus, at rest; Tab goes on after it.
TEST(WindowKeys, AfterReturnInAFieldTabGoesOnFromIt) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    auto* inspector = e.window->findChild<Inspector*>();
    ASSERT_TRUE(inspector);
    NumberField* start = inspector->drawStartRow()->field();
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    ASSERT_TRUE(start->hasFocus());
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !typedText(e.window.get()).has_value(); }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), start) << nameOf(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e.window.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), inspector->drawEndRow()->field()) << nameOf(QApplication::focusWidget());
}

// A control that goes away with its press ("Remove All Markers") leaves the focus with
// the window, in no other control; Tab goes on from its place.
TEST(WindowKeys, WhenTheFocusedControlGoesTabGoesOnFromItsPlace) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    auto* bar = e.window->findChild<TransportBar*>();
    ASSERT_TRUE(bar);
    e.project->addMarker(1);
    settleEvents();
    QToolButton* remove = bar->removeMarkersButton();
    ASSERT_TRUE(remove->isVisible());
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Return);
    settleEvents();
    EXPECT_TRUE(e.project->markers().empty());
    EXPECT_FALSE(remove->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), e.window.get()) << nameOf(QApplication::focusWidget());
    QTest::keyClick(e.window.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar->zoomSlider()) << nameOf(QApplication::focusWidget());
    // Shift+Tab from the slider passes the place of the button, now hidden.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), bar->addMarkerButton()) << nameOf(QApplication::focusWidget());
}

// The bottom panel's controls by keys: play and loop, the panel's switch, the curves'
// easing buttons, and a band's sliders.
TEST(WindowKeys, TheBottomPanelsControlsWorkByKeys) {
    auto project = demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
    LayerModel& layer = *project->selectedLayer();
    const QUuid first = layer.addKey(Param::scale, 0);
    layer.addKey(Param::scale, 2);
    project->setAudio(nullptr);
    Editor e(QSize(1320, 900), std::move(project));
    ProjectModel& p = *e.project;
    ASSERT_TRUE(e.show());
    auto* bar = e.window->findChild<TransportBar*>();
    ASSERT_TRUE(bar);

    bar->loopButton()->setFocus(Qt::TabFocusReason);
    const bool loop = p.loop();
    QTest::keyClick(bar->loopButton(), Qt::Key_Return);
    EXPECT_NE(p.loop(), loop);
    bar->playButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->playButton(), Qt::Key_Return);
    EXPECT_TRUE(p.isPlaying());
    QTest::keyClick(bar->playButton(), Qt::Key_Return);
    EXPECT_FALSE(p.isPlaying());

    // Down on the switch: the curves editor; the key bar's easing buttons are stops, and
    // Return on "Ease In" eases the picked key.
    QToolButton* timeline = bar->modePicker()->button(0);
    timeline->setFocus(Qt::TabFocusReason);
    QTest::keyClick(timeline, Qt::Key_Down);
    EXPECT_EQ(p.panelMode(), PanelMode::curves);
    p.setSelectedKey(KeyRef{layer.id(), Param::scale, first});
    settleEvents();
    auto* keyBar = e.window->findChild<GraphKeyBar*>();
    ASSERT_TRUE(keyBar && keyBar->isVisible());
    const QList<QWidget*> stops = tabStops(e.window.get());
    QToolButton* easeIn = keyBar->easeButton(1);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(stops.contains(keyBar->easeButton(i))) << i;
    EXPECT_TRUE(stops.contains(keyBar->deleteButton()));
    easeIn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(easeIn, Qt::Key_Return);
    EXPECT_EQ(layer.track(Param::scale)->front().ease, Ease::easeIn);

    // The sound-links editor: a band's sliders are stops; Up raises its sensitivity.
    const AudioBand band = addBand(p, AudioBand::presets().front());
    QToolButton* curves = bar->modePicker()->button(1);
    ASSERT_TRUE(curves->hasFocus() || (curves->setFocus(Qt::TabFocusReason), true));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(p.panelMode(), PanelMode::audio);
    settleEvents();
    auto* card = e.window->findChild<nodes::BandCard*>();
    ASSERT_TRUE(card);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(tabStops(e.window.get()).contains(card->slider(i))) << i;
    const double gain = findBand(p, band.id)->gain;
    card->slider(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->slider(0), Qt::Key_Up);
    EXPECT_GT(findBand(p, band.id)->gain, gain);
}

// In the whole window the layers list keeps Return for the selected layer's eye: nothing
// of the window's (its menus, its key rules) takes the key first.
TEST(WindowKeys, ReturnOnTheLayersListShowsOrHidesTheSelectedLayer) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    LayerModel& layer = *e.project->selectedLayer();
    ASSERT_TRUE(layer.visible());
    e.list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(e.list(), Qt::Key_Return);
    settleEvents();
    EXPECT_FALSE(layer.visible());
    EXPECT_EQ(e.project->selectedLayer(), &layer);
    QTest::keyClick(e.list(), Qt::Key_Return);
    settleEvents();
    EXPECT_TRUE(layer.visible());
}

// The panel that a switch of the side tab replaces leaves the screen and the Tab order at
// once, not when it is deleted after the event that switched it.
TEST(WindowKeys, ThePanelTheSideTabLeavesIsOutOfTheTabOrderAtOnce) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    auto* inspector = e.window->findChild<Inspector*>();
    ASSERT_TRUE(inspector && inspector->isVisible());
    e.window->content()->sideColumn()->canvasTab()->click();
    QCoreApplication::processEvents(); // not the deferred deletion: no event loop runs here
    auto* canvas = e.window->findChild<CanvasPanel*>();
    ASSERT_TRUE(canvas && canvas->isVisible());
    EXPECT_FALSE(inspector->isVisible());
    for (QWidget* stop : tabStops(e.window.get()))
        EXPECT_FALSE(inspector->isAncestorOf(stop)) << nameOf(stop) << " of the panel that was replaced";
}

// In the curves editor Tab walks on from the editor switch through the parameter list, the
// plot and the key bar, each with its ring, and on round the window to the switch again.
TEST(WindowKeys, TabWalksTheCurvesEditorAndOnRoundTheWindow) {
    auto project = demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
    LayerModel& layer = *project->selectedLayer();
    project->setPanelMode(PanelMode::curves);
    project->setSelectedKey(KeyRef{layer.id(), Param::scale, layer.track(Param::scale)->front().id});
    Editor e(QSize(1040, 700), std::move(project));
    ASSERT_TRUE(e.show());
    auto* curves = e.window->findChild<GraphPanel*>();
    auto* bar = e.window->findChild<TransportBar*>();
    ASSERT_TRUE(curves && bar);
    ASSERT_TRUE(curves->keyBar()->isVisible());
    QToolButton* start = bar->modePicker()->button(1);
    start->setFocus(Qt::TabFocusReason);

    std::vector<QWidget*> reached;
    for (int i = 0; i < 400; ++i) {
        e.tab();
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        if (w == start) break;
        reached.push_back(w);
        const int focused = ringPixels(e.window.get(), w);
        w->clearFocus();
        const int unfocused = ringPixels(e.window.get(), w);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_GT(focused - unfocused, (w->width() + w->height()) * 2 / 3) << nameOf(w) << " shows no ring";
    }
    ASSERT_EQ(QApplication::focusWidget(), start) << "Tab did not come round to the editor switch";
    const auto at = [&](const QWidget* w) { return std::find(reached.begin(), reached.end(), w) - reached.begin(); };
    const auto list = at(curves->paramList()->rowViews().front());
    ASSERT_LT(list, std::ssize(reached));
    // The ruler over the plot is a stop too (its markers by keys).
    EXPECT_EQ(at(curves->ruler()), list + 1);
    EXPECT_EQ(at(curves->canvas()), list + 2);
    EXPECT_EQ(at(curves->keyBar()->timeField()), list + 3);
    EXPECT_EQ(at(curves->keyBar()->easeButton(0)), list + 5);
    EXPECT_EQ(at(curves->keyBar()->deleteButton()), list + 14);
}

// While the export's progress card is up it holds the keyboard: its "Cancel" has the focus
// and shows the ring, Tab, Shift+Tab and F6 stay on it, and Return cancels the export
// without reaching the control that had the focus behind the card. When the card goes the
// focus is back on that control, the Export button included (disabled while the card is up),
// and Tab goes on from it.
TEST(WindowKeys, TheExportCardHoldsTheKeysAndGivesTheFocusBack) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    ProjectModel& p = *e.project;
    auto* inspector = e.window->findChild<Inspector*>();
    ASSERT_TRUE(inspector);
    QPushButton* cancel = e.window->content()->canvasColumn()->cancelButton();
    for (QWidget* before : {static_cast<QWidget*>(inspector->randomButton()), static_cast<QWidget*>(e.window->exportButton())}) {
        for (const Qt::Key end : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(nameOf(before) + (end == Qt::Key_Return ? " Return" : " Escape"));
            before->setFocus(Qt::TabFocusReason);
            settleEvents();
            ASSERT_TRUE(before->hasFocus());
            const std::string document = encodeProject(snapshotProject(p));
            p.setCancelExport(false);
            p.setIsExporting(true);
            settleEvents();
            ASSERT_TRUE(cancel->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), cancel) << nameOf(QApplication::focusWidget());
            EXPECT_EQ(focusRing() ? focusRing()->parentWidget() : nullptr, cancel);
            e.tab(true);
            EXPECT_EQ(QApplication::focusWidget(), cancel) << "Tab: " << nameOf(QApplication::focusWidget());
            e.tab(false);
            EXPECT_EQ(QApplication::focusWidget(), cancel) << "Shift+Tab: " << nameOf(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
            EXPECT_EQ(QApplication::focusWidget(), cancel) << "F6: " << nameOf(QApplication::focusWidget());

            QTest::keyClick(QApplication::focusWidget(), end);
            EXPECT_TRUE(p.cancelExport());
            EXPECT_EQ(encodeProject(snapshotProject(p)), document) << "the key reached a control behind the card";
            p.setIsExporting(false); // as the exporter does once it has stopped
            settleEvents();
            EXPECT_FALSE(cancel->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), before) << nameOf(QApplication::focusWidget());
            EXPECT_EQ(focusRing() ? focusRing()->parentWidget() : nullptr, before);
        }
        const QList<QWidget*> stops = tabStops(e.window.get());
        const qsizetype at = stops.indexOf(before);
        ASSERT_GE(at, 0);
        e.tab(true);
        EXPECT_EQ(QApplication::focusWidget(), stops[(at + 1) % stops.size()]) << nameOf(QApplication::focusWidget());
    }
}

// A list or a menu opened by keys starts on its current item: the first Down chooses the
// item after it, not the top entry.
TEST(WindowKeys, AMenuOpenedByKeysStartsOnItsCurrentItem) {
    Prefs::shared().setOverlay(QStringLiteral("sideTab"), QStringLiteral("canvas"));
    Editor e(QSize(1320, 900));
    Prefs::shared().setOverlay(QStringLiteral("sideTab"), QStringLiteral("canvas"));
    ASSERT_TRUE(e.show());
    auto* canvas = e.window->findChild<CanvasPanel*>();
    ASSERT_TRUE(canvas);
    MenuButton* looks = canvas->lookMenuButton();
    const auto presets = ScreenLook::presets();
    ASSERT_GT(presets.size(), 2u);
    ScreenLook second = presets[1].look;
    e.project->setLook(second);
    settleEvents();
    const QString current = looks->title();
    ASSERT_EQ(current, QString::fromUtf8(presets[1].name.data(), qsizetype(presets[1].name.size())));
    for (const auto& [key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier},
                                    std::pair{Qt::Key_Return, Qt::NoModifier}}) {
        SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString());
        e.project->setLook(second);
        settleEvents();
        e.window->activateWindow(); // again, once the last menu closed
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == e.window.get(); }, 5000));
        looks->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(looks->hasFocus());
        QString highlighted;
        QTimer::singleShot(0, [&highlighted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            if (menu->activeAction()) highlighted = menu->activeAction()->iconText();
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::keyClick(looks, key, mods);
        EXPECT_EQ(highlighted, current);
        EXPECT_TRUE(e.project->look() == presets[2].look) << "the first Down did not move on from the current look";
    }
}

// While a path is drawn, Return ends drawing wherever the focus is (the editor, the window,
// a slider), as "Done" does, except where the focused control takes Return itself: a
// button of the editor's bar presses itself ("Undo point" removes a point), a field being
// typed in commits. "Done" is no default button: focused or not, it shows no frame of its
// own beside the ring, and looks as "Clear" does.
TEST(WindowKeys, ReturnEndsDrawingAPathUnlessTheFocusedControlTakesIt) {
    Editor e(QSize(1320, 900));
    ASSERT_TRUE(e.show());
    ProjectModel& p = *e.project;
    LayerModel& layer = *p.selectedLayer();
    layer.setGuideType(GuideType::path);
    layer.setPathPoints({{0, 0}, {0.5, 0}, {0.5, 0.5}});
    auto* inspector = e.window->findChild<Inspector*>();
    ASSERT_TRUE(inspector);
    const auto editorNow = [&] {
        p.setPathEditing(true);
        settleEvents();
        return e.window->content()->canvasColumn()->canvas()->pathEditor();
    };

    // The editor is made anew each time drawing starts: the focus is found in the new one.
    QWidget* slider = inspector->paramRow(QStringLiteral("transform"), Param::posX)->slider();
    const std::pair<const char*, std::function<QWidget*(PathEditor*)>> ends[] = {
        {"the editor", [](PathEditor* editor) -> QWidget* { return editor; }},
        {"the window", [&](PathEditor*) -> QWidget* { return e.window.get(); }},
        {"a slider", [&](PathEditor*) { return slider; }},
        {"Done", [](PathEditor* editor) -> QWidget* { return editor->doneButton(); }},
    };
    PathEditor* editor = nullptr;
    for (const auto& [where, focus] : ends) {
        SCOPED_TRACE(where);
        editor = editorNow();
        ASSERT_TRUE(editor);
        focus(editor)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : e.window.get(), Qt::Key_Return);
        settleEvents();
        EXPECT_FALSE(p.pathEditing());
        EXPECT_EQ(layer.pathPoints()->size(), 3u);
    }

    editor = editorNow();
    ASSERT_TRUE(editor);
    editor->undoButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->undoButton(), Qt::Key_Return);
    settleEvents();
    EXPECT_TRUE(p.pathEditing());
    EXPECT_EQ(layer.pathPoints()->size(), 2u);

    QLineEdit* name = inspector->nameField();
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key_Return);
    settleEvents();
    EXPECT_TRUE(p.pathEditing());
    EXPECT_TRUE(layer.name().endsWith('x'));

    // "Done" and "Clear", unfocused, look alike along their edges.
    editor = editorNow();
    ASSERT_TRUE(editor);
    e.window->setFocus(Qt::OtherFocusReason);
    settleEvents();
    const auto edge = [&](QPushButton* b) {
        const QImage image = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        long long sum = 0;
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x : {0, 1, image.width() - 2, image.width() - 1}) sum += qGray(image.pixel(x, y));
        return sum / (4 * (image.height() - 4));
    };
    EXPECT_NEAR(edge(editor->doneButton()), edge(editor->clearButton()), 4);
}

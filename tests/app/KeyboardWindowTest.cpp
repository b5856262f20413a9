// The windowed program on a private X server, driven by keys alone through the server's
// input: Tab walks every control of the window from the layers list round to it again,
// and Shift+Tab back, each stop showing the focus ring on the program's own screen; the
// Easing list, the Draws control, the side column's switch and the look list are changed
// by keys; in the curves editor a parameter is chosen, the keys are stepped through and
// a key's easing is set, and so is a sound link's amount, from a fresh window; a movie is
// rendered and cancelled, and a path drawn and ended, by keys, and the keys pressed while
// the movie renders do only what its card offers. Which control the program's
// focus is on is read from a twin of the window, driven the same way offscreen.
#include "WindowPicture.h"
#include "WindowTwin.h"

#include "document/Document.h"

#include "editor/CanvasColumn.h"
#include "editor/CanvasPanel.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/LayersPanel.h"
#include "editor/MenuButton.h"
#include "editor/ParamRow.h"
#include "editor/PathEditor.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/SideColumn.h"
#include "editor/StudioCanvas.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/NodeEditor.h"
#include "soundlinks/TargetCard.h"
#include "soundlinks/rules/NodeRules.h"
#include "timeline/GraphCanvas.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/GraphPanel.h"
#include "timeline/GraphParamList.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TransportBar.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <initializer_list>
#include <string>
#include <vector>

#include <signal.h>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

constexpr std::uint32_t kTab = 0xff09;    // XK_Tab
constexpr std::uint32_t kDown = 0xff54;   // XK_Down
constexpr std::uint32_t kUp = 0xff52;     // XK_Up
constexpr std::uint32_t kReturn = 0xff0d; // XK_Return
constexpr std::uint32_t kLeft = 0xff51;   // XK_Left
constexpr std::uint32_t kRight = 0xff53;  // XK_Right
constexpr std::uint32_t kF6 = 0xffc3;     // XK_F6

std::string nameOf(const QWidget* w) {
    if (!w) return "nothing";
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return w->metaObject()->className() + std::string(" ") + b->text().toStdString();
    return w->metaObject()->className();
}

class KeyboardWindow : public WindowTwinTest {
protected:
    // A key to both: the program through the server, the twin at its focused control.
    void press(std::uint32_t keysym, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        x->key(keysym, mods & Qt::ShiftModifier, mods & Qt::ControlModifier, mods & Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    void tab(bool next) { press(kTab, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier); }

    // Whether the program shows the focus ring on the control the twin's focus is on:
    // along its edges, the program's picture holds the ring where the twin's, with that
    // control unfocused, holds none.
    ::testing::AssertionResult showsRing(QWidget* w) {
        // Named now: the wait below runs the twin's events, which may rebuild the control.
        const std::string name = nameOf(w);
        const QRect place = placeOf(w);
        const QRect local(QPoint(0, 0), place.size());
        w->clearFocus();
        const int unfocused = ringPixels(twin->grab(place).toImage().convertToFormat(QImage::Format_RGB32), local);
        w->setFocus(Qt::OtherFocusReason);
        const int wanted = unfocused + (w->width() + w->height()) * 2 / 3;
        int shown = 0;
        const bool ring = QTest::qWaitFor([&] {
            shown = ringPixels(x->grab(window, place), local);
            return shown > wanted;
        }, kWindowWaitMs);
        if (ring) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << name << " at " << place.x() << "," << place.y() << " shows " << shown
                                             << " ring pixels, " << wanted << " wanted";
    }

    // The Export button by Tab, and in its menu Up twice from the bottom: "Render Movie…"
    // (the twin's own menu says so); Return in its panel takes the name it proposes. The
    // program renders a movie, its window has the keyboard again, and the twin's focus is
    // on the Export button.
    void renderMovieByKeys() {
        QToolButton* exportButton = twin->exportButton();
        ASSERT_TRUE(tabTo(exportButton));
        QString chosen;
        QTimer::singleShot(0, [&chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QTest::keyClick(menu, Qt::Key_Up);
            QTest::keyClick(menu, Qt::Key_Up);
            if (menu->activeAction()) chosen = menu->activeAction()->text();
            menu->close();
        });
        QTest::keyClick(exportButton, Qt::Key_Down, Qt::AltModifier);
        ASSERT_EQ(chosen, QStringLiteral("Render Movie\u2026"));
        const std::size_t before = x->viewableWindowsOf(program.processId()).size();
        x->key(kDown, false, false, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x->viewableWindowsOf(program.processId()).size() > before; }, kWindowWaitMs))
            << "the program's Export menu did not open";
        x->key(kUp);
        x->key(kUp);
        x->key(kReturn);
        // The panel, titled by its command; Return takes the name it proposes.
        std::uint32_t panel = 0;
        const auto panelShown = [&] {
            for (const std::uint32_t w : x->viewableWindowsOf(program.processId()))
                if (x->title(w) == shownTitle(QStringLiteral("Render Movie"))) return (panel = w) != 0;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(panelShown, kWindowWaitMs)) << "no \"Render Movie\" panel";
        x->focus(panel); // no window manager here to give the new window the keyboard
        x->key(kReturn);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panelShown(); }, kWindowWaitMs));
        x->focus(window); // the keyboard back to the window, as a window manager gives it
        // The twin's window, active again once its menu closed.
        twin->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == twin.get(); }, kWindowWaitMs));
        ASSERT_EQ(QApplication::focusWidget(), exportButton);
    }

    // Keys that reach the program while it is stopped, so that it reads them together, as
    // it does those of a fast typist while it is busy.
    void typeAhead(std::initializer_list<std::uint32_t> keysyms) {
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGSTOP), 0);
        for (const std::uint32_t k : keysyms) x->key(k);
        x->focusedWindow(); // a round trip: the server has sent the keys on
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGCONT), 0);
    }

    // Tab (or Shift+Tab) in both until the twin's focus is on `w`, the program showing each
    // stop's ring before the next key, so that no key reaches it ahead of what it shows.
    ::testing::AssertionResult tabTo(QWidget* w, bool next = true) {
        for (int i = 0; i < 200 && QApplication::focusWidget() != w; ++i) {
            tab(next);
            if (auto shown = showsRing(QApplication::focusWidget()); !shown) return shown << " on the way";
        }
        if (QApplication::focusWidget() == w) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << nameOf(w) << " is never reached";
    }
};

} // namespace

TEST_F(KeyboardWindow, TabWalksTheWholeWindowAndTheControlsWorkByKeys) {
    const QSize size(1040, 700);
    startBoth(QStringLiteral("Keys"), size);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(looksLikeTheProgram(placeOf(twin->content()->bottomPanel()))) << "the bottom panel";
    const ScreenLook startLook = project->look();

    // Into the layers list by a click on its chosen row; then the pointer leaves the window,
    // so no help tip lies over what is measured.
    QListWidget* list = twin->content()->layersPanel()->list();
    const QPoint onRow = LayersPanel::nameRect(list->visualItemRect(list->currentItem())).center();
    x->click(window, at(list->viewport(), onRow));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40));
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(showsRing(list));

    std::vector<QWidget*> stops{list};
    for (int i = 0; i < 300; ++i) {
        tab(true);
        QWidget* reached = QApplication::focusWidget();
        ASSERT_TRUE(reached);
        ASSERT_TRUE(showsRing(reached)) << "Tab " << i + 1;
        if (reached == list) break;
        stops.push_back(reached);
    }
    ASSERT_EQ(QApplication::focusWidget(), list) << "Tab did not come round to the layers list";
    EXPECT_GT(stops.size(), 60u);
    for (std::size_t i = stops.size(); i-- > 1;) {
        tab(false);
        ASSERT_EQ(QApplication::focusWidget(), stops[i]);
        ASSERT_TRUE(showsRing(stops[i])) << "Shift+Tab back to stop " << i;
    }
    tab(false);
    ASSERT_EQ(QApplication::focusWidget(), list);

    // Easing: Down chooses the next ease.
    ASSERT_TRUE(tabTo(inspector->easingPicker()));
    press(kDown, Qt::Key_Down);
    EXPECT_EQ(project->selectedLayer()->clipEase(), Ease::easeIn);
    // Draws: Down chooses "Stamp a shape".
    ASSERT_TRUE(tabTo(inspector->drawsPicker()->button(0), false));
    press(kDown, Qt::Key_Down);
    EXPECT_EQ(project->selectedLayer()->mode(), LayerMode::stamp);
    ASSERT_TRUE(showsRing(inspector->drawsPicker()->button(1)));

    // The side column's switch: Down shows Canvas & Look (the twin's preference follows,
    // as the program's own does).
    SideColumn* side = twin->content()->sideColumn();
    ASSERT_TRUE(tabTo(side->layerTab(), false));
    press(kDown, Qt::Key_Down);
    Prefs::shared().setOverlay(QStringLiteral("sideTab"), QStringLiteral("canvas"));
    QCoreApplication::processEvents();
    auto* canvas = twin->findChild<CanvasPanel*>();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(showsRing(side->canvasTab()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(looksLikeTheProgram(placeOf(canvas))); }, kWindowWaitMs))
        << looksLikeTheProgram(placeOf(canvas)).message() << ": the Canvas & Look panel";

    // The look list: Alt+Down opens it on the current look, Down twice and Return choose
    // the look two below it. The twin's menu runs its own event loop: the keys go to it
    // from there.
    ASSERT_TRUE(tabTo(canvas->lookMenuButton()));
    QTimer::singleShot(0, [] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu) return;
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(canvas->lookMenuButton(), Qt::Key_Down, Qt::AltModifier);
    const ScreenLook chosen = project->look();
    ASSERT_FALSE(chosen == startLook) << "the twin's look list chose nothing new";
    x->key(kDown, false, false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->viewableWindowsOf(program.processId()).size() > 1; }, kWindowWaitMs))
        << "the program's look list did not open";
    x->key(kDown);
    x->key(kDown);
    x->key(kReturn);

    // The program's session says what the keys did.
    const auto applied = [&] {
        const auto s = session();
        if (!s) return false;
        const LayerModel& layer = *s->layers().front();
        return layer.clipEase() == Ease::easeIn && layer.mode() == LayerMode::stamp && s->look() == chosen;
    };
    EXPECT_TRUE(QTest::qWaitFor(applied, kWindowWaitMs)) << "the program's project does not show the keys' changes";
}

// From a fresh window, by keys alone: F6 to the bottom panel, Down to the curves editor,
// Tab to its parameter list, Down to Rotation, Tab to the plot, Ctrl+Right and Ctrl+Left
// from key to key, Tab to the key bar and Return on "Ease In". The program's session,
// its project as encoded, holds the easing.
TEST_F(KeyboardWindow, AKeysEasingIsSetByKeysAloneFromAFreshWindow) {
    const QSize size(1040, 700);
    startBoth(QStringLiteral("Easing"), size);
    if (HasFatalFailure()) return;
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40));
    const LayerModel& layer = *project->selectedLayer();
    const KeyTrack rotation = *layer.track(Param::rotation);
    ASSERT_EQ(rotation.size(), 2u);
    ASSERT_NE(rotation.front().ease, Ease::easeIn);

    // F6 from region to region until the bottom panel's first stop, the editor switch.
    auto* transport = twin->findChild<TransportBar*>();
    ASSERT_TRUE(transport);
    QToolButton* timeline = transport->modePicker()->button(0);
    for (int i = 0; i < 6 && QApplication::focusWidget() != timeline; ++i) {
        x->key(kF6);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : twin.get(), Qt::Key_F6);
    }
    ASSERT_EQ(QApplication::focusWidget(), timeline) << nameOf(QApplication::focusWidget());
    ASSERT_TRUE(showsRing(timeline));
    press(kDown, Qt::Key_Down);
    ASSERT_EQ(project->panelMode(), PanelMode::curves);
    QCoreApplication::processEvents();
    auto* curves = twin->findChild<GraphPanel*>();
    ASSERT_TRUE(curves);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(looksLikeTheProgram(placeOf(curves))); }, kWindowWaitMs))
        << looksLikeTheProgram(placeOf(curves)).message() << ": the curves editor";

    // The list's shown row (Scale), Down to Rotation.
    ASSERT_EQ(curves->shownParam(), Param::scale);
    ASSERT_TRUE(tabTo(curves->paramList()->rowViews().at(0)));
    press(kDown, Qt::Key_Down);
    ASSERT_EQ(project->graphParam(), Param::rotation);
    ASSERT_TRUE(showsRing(curves->paramList()->rowViews().at(1)));

    // The plot: Ctrl+Left from the playhead back to the first key, Ctrl+Right to the next
    // and Ctrl+Left back, the playhead following.
    ASSERT_TRUE(tabTo(curves->canvas()));
    const KeyRef first{layer.id(), Param::rotation, rotation.front().id};
    for (int i = 0; i < 3 && project->selectedKey() != first; ++i) press(kLeft, Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(project->selectedKey(), first);
    press(kRight, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(project->selectedKey(), (KeyRef{layer.id(), Param::rotation, rotation.back().id}));
    ASSERT_DOUBLE_EQ(project->time(), rotation.back().time);
    press(kLeft, Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(project->selectedKey(), first);
    ASSERT_DOUBLE_EQ(project->time(), rotation.front().time);
    QCoreApplication::processEvents();

    // The key bar edits the key reached: Return on "Ease In".
    GraphKeyBar* bar = curves->keyBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, kWindowWaitMs));
    ASSERT_TRUE(tabTo(bar->easeButton(1)));
    press(kReturn, Qt::Key_Return);
    ASSERT_EQ(layer.track(Param::rotation)->front().ease, Ease::easeIn);

    const auto eased = [&] {
        const auto s = session();
        if (!s) return false;
        const KeyTrack* keys = s->layers().front()->track(Param::rotation);
        return keys && keys->size() == 2 && keys->front().id == rotation.front().id &&
               keys->front().ease == Ease::easeIn && keys->back().ease == rotation.back().ease;
    };
    EXPECT_TRUE(QTest::qWaitFor(eased, kWindowWaitMs)) << "the program's project does not hold the easing set by keys";
}

// By keys alone: the Export menu's "Render Movie…" and the Return that takes the name its
// panel proposes start a movie; the progress card holds the keys (its Cancel shows the
// ring, Tab stays there); Escape cancels it, the movie is not kept, and the focus is back
// on Export, from where Tab goes on. Then "Draw on canvas" by Return, Tab on to a slider,
// and Return there ends drawing.
TEST_F(KeyboardWindow, AnExportIsCancelledByKeysWithTheFocusBackAndReturnEndsDrawing) {
    constexpr std::uint32_t kEscape = 0xff1b; // XK_Escape
    const QSize size(1040, 700);
    startBoth(QStringLiteral("Keys"), size, [](ProjectModel& p) {
        p.setDuration(600); // a movie that takes far longer than the keys that cancel it
        LayerModel& layer = *p.layers().front();
        layer.setGuideType(GuideType::path);
        layer.setPathPoints({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}});
    });
    if (HasFatalFailure()) return;
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40)); // no help tip over what is measured

    renderMovieByKeys();
    if (HasFatalFailure()) return;
    QToolButton* exportButton = twin->exportButton();

    // The card holds the keys: Cancel has the focus, and Tab stays on it.
    project->setIsExporting(true); // the twin's card, as the program's
    ASSERT_TRUE(QTest::qWaitFor([&] { return twin->content()->canvasColumn()->cancelButton()->isVisible(); }, kWindowWaitMs));
    QPushButton* cancel = twin->content()->canvasColumn()->cancelButton();
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    ASSERT_TRUE(showsRing(cancel)) << "the program's Cancel";
    tab(true);
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    ASSERT_TRUE(showsRing(cancel)) << "after Tab";

    // Escape cancels: the card goes, the movie is not kept, the focus is back on Export.
    x->key(kEscape);
    project->setIsExporting(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancel->isVisible(); }, kWindowWaitMs));
    ASSERT_EQ(QApplication::focusWidget(), exportButton);
    ASSERT_TRUE(showsRing(exportButton)) << "the focus is not back on Export";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(dir.path()).entryList({"*.mov", "*orvane-partial*"}, QDir::Files | QDir::Hidden).isEmpty(); }, kWindowWaitMs))
        << "a cancelled movie was kept";
    tab(true);
    ASSERT_NE(QApplication::focusWidget(), exportButton);
    ASSERT_TRUE(showsRing(QApplication::focusWidget())) << "Tab after the export";

    // Drawing a path: "Draw on canvas" by Return, which keeps the focus and its ring as
    // "Finish drawing"; then Shift+Tab back to a slider; Return there ends it.
    ASSERT_TRUE(tabTo(inspector->drawButton()));
    press(kReturn, Qt::Key_Return);
    ASSERT_TRUE(project->pathEditing());
    QWidget* bar = twin->content()->canvasColumn()->canvas()->pathEditor()->controlBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(looksLikeTheProgram(placeOf(bar))); }, kWindowWaitMs))
        << "the program shows no path editor";
    ASSERT_EQ(QApplication::focusWidget(), inspector->drawButton());
    ASSERT_TRUE(showsRing(inspector->drawButton())) << "Finish drawing";
    const QRect barPlace = placeOf(bar); // the bar goes with the drawing
    QWidget* slider = inspector->paramRow(QStringLiteral("transform"), Param::posX)->slider();
    ASSERT_TRUE(tabTo(slider, false));
    press(kReturn, Qt::Key_Return);
    ASSERT_FALSE(project->pathEditing()) << "the twin still draws";
    // Where the path editor's bar lay on the canvas, the program shows the canvas alone,
    // as the twin does: a place that does not move however far the side column scrolled
    // (taller fields, as a font setup may make them, leave "Draw on canvas" out of view).
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(looksLikeTheProgram(barPlace)); }, kWindowWaitMs))
        << "the program still draws: " << looksLikeTheProgram(barPlace).message();
}

// While a movie renders, its card holds the keys: the project's keys and the menus'
// shortcuts pressed then (M, Delete, the arrows, Back to Start, New, Undo) leave the
// project behind it alone, and Space on the card's Cancel cancels the movie. The session
// the window leaves at its close holds the project as it was opened: unedited, its
// playhead where it was, no marker added.
TEST_F(KeyboardWindow, KeysBehindTheExportCardLeaveTheProjectAlone) {
    const QSize size(1040, 700);
    startBoth(QStringLiteral("Card"), size, [](ProjectModel& p) {
        p.setDuration(600); // a movie that takes far longer than the keys pressed under its card
    });
    if (HasFatalFailure()) return;
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40)); // no help tip over what is measured
    const double time = project->time();
    const std::size_t layers = project->layers().size();
    const std::size_t markers = project->markers().size();

    renderMovieByKeys();
    if (HasFatalFailure()) return;
    project->setIsExporting(true); // the twin's card, as the program's
    QPushButton* cancel = twin->content()->canvasColumn()->cancelButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisible(); }, 2000));
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    ASSERT_TRUE(showsRing(cancel)) << "the program's Cancel";

    struct Key {
        std::uint32_t keysym;
        bool control;
    };
    const Key keys[] = {{0x006d, false} /* M */,    {0xffff, false} /* Delete */, {0xff51, false} /* Left */,
                        {0xff53, false} /* Right */, {0xff50, false} /* Home */,   {0x006e, true} /* Ctrl+N */,
                        {0x007a, true} /* Ctrl+Z */};
    for (const Key& k : keys) x->key(k.keysym, false, k.control);
    // Space on Cancel: the movie stops, the card goes and the focus is back on Export.
    x->key(0x0020);
    project->setIsExporting(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cancel->isVisible(); }, 2000));
    ASSERT_EQ(QApplication::focusWidget(), twin->exportButton());
    EXPECT_TRUE(showsRing(twin->exportButton())) << "the program's card did not go";
    EXPECT_EQ(x->title(window), shownTitle(QStringLiteral("Card")));

    x->requestClose(window);
    ASSERT_TRUE(program.waitForFinished(kWindowWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    const auto read = readSessionFile(home->sessionFile());
    ASSERT_TRUE(read.ok()) << read.error;
    const SessionData& kept = *read.value;
    EXPECT_FALSE(kept.dirty) << "the keys edited the project behind the card";
    EXPECT_EQ(kept.time, time);
    EXPECT_EQ(kept.project.markers.size(), markers);
    EXPECT_EQ(kept.project.layers.size(), layers);
    EXPECT_EQ(kept.project.duration, 600);
}

// From a fresh window, keys alone: Tab to the bottom panel's switch, Down twice to Audio
// Links, Tab to the layer's card, Return to select its link, Tab to the link bar's slider
// and Up to move the amount by a step.
TEST_F(KeyboardWindow, ALinksAmountIsSetByKeysAloneFromAFreshWindow) {
    const QSize size(1040, 700);
    QUuid linked;
    startBoth(QStringLiteral("Links"), size, [&linked](ProjectModel& p) {
        const QUuid band = addBand(p, AudioBand::presets()[0]).id;
        linked = link(p, band, LinkTarget::layer(p.layers().front()->id(), Param::rotation)).id;
        nodes::setLinkAmount(p, linked, 0.35);
    });
    if (HasFatalFailure()) return;
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40));

    auto* panel = twin->findChild<TimelinePanel*>();
    ASSERT_TRUE(panel);
    SegmentedControl* modes = panel->transportBar()->modePicker();
    ASSERT_TRUE(tabTo(modes->button(0)));
    press(kDown, Qt::Key_Down);
    press(kDown, Qt::Key_Down);
    ASSERT_EQ(project->panelMode(), PanelMode::audio);
    nodes::NodeEditor* editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = twin->findChild<nodes::NodeEditor*>()) != nullptr; }, kWindowWaitMs));
    editor->canvas()->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(looksLikeTheProgram(placeOf(editor))); }, kWindowWaitMs))
        << looksLikeTheProgram(placeOf(editor)).message() << ": the Audio Links editor";

    auto* card = static_cast<nodes::TargetCard*>(editor->canvas()->card(nodes::layerKey(project->layers().front()->id())));
    ASSERT_TRUE(card);
    ASSERT_TRUE(tabTo(card->keyStop()));
    // Return and Tab typed ahead: the program reads both in one go, and the Tab still
    // goes where the Return left the window, to the link bar it showed.
    typeAhead({kReturn, kTab});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(project->selectedLinkID(), linked);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->linkBar()->isVisible(); }, kWindowWaitMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor->linkBar()->amountSlider());
    ASSERT_TRUE(showsRing(editor->linkBar()->amountSlider())) << "the Tab typed ahead went elsewhere";
    press(kUp, Qt::Key_Up);
    const double amount = nodes::linkAmount(*project, linked);
    EXPECT_NEAR(amount, 0.35 + 7.2, 1e-9) << "a hundredth of the slider's -360...360";

    const auto applied = [&] {
        const auto s = session();
        return s && nodes::linkAmount(*s, linked) == amount;
    };
    EXPECT_TRUE(QTest::qWaitFor(applied, kWindowWaitMs)) << "the program's link does not have the amount the keys set";
}

// The application-wide keys on a real window offscreen: a number field bound to the frame
// rate, a name field, grey space, and a focusable widget that is no text field. Keys are
// real key clicks (with their shortcut override, as the window system sends them), so the
// window's own menu shortcuts compete with the rules as they would in the program.
#include "app/AIGuideWindow.h"
#include "app/KeyHandling.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "editor/CanvasColumn.h"
#include "editor/CollapsibleSection.h"
#include "editor/ControlKeys.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/MenuBuilder.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/Typing.h"
#include "editor/WindowTabbing.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "timeline/KeyTrackView.h"
#include "sound/AudioLinks.h"
#include "soundlinks/TargetCard.h"

#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace orvane;

namespace {

// Counts the key presses that reach it.
class KeySpy : public QWidget {
public:
    KeySpy() {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(40, 20);
    }
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Key clicks with modifiers press the modifier keys first; those are not counted.
        const int k = e->key();
        if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta) ++presses;
        e->accept();
    }
};

// The editor-like window: number field, name field, grey space, a focusable non-text
// widget, and menu actions on Space, Delete, Ctrl+C, Ctrl+V.
struct TestWindow {
    explicit TestWindow(ProjectModel& project) {
        auto* layout = new QVBoxLayout(&window);
        number = new NumberField([&project] { return double(project.fps()); },
                                 [&project](double v) { project.setFPS(saturatingRound<int>(v)); }, 80);
        name = new QLineEdit;
        name->setPlaceholderText("Name");
        name->setText("Pattern");
        grey = new QWidget;
        grey->setFixedSize(200, 60);
        spy = new KeySpy;
        layout->addWidget(number);
        layout->addWidget(name);
        layout->addWidget(grey);
        layout->addWidget(spy);
        for (const auto& [seq, count] : {std::pair{QKeySequence(Qt::Key_Space), &menuSpace},
                                         std::pair{QKeySequence(Qt::Key_Delete), &menuDelete},
                                         std::pair{QKeySequence(QKeySequence::Copy), &menuCopy},
                                         std::pair{QKeySequence(QKeySequence::Paste), &menuPaste}}) {
            auto* a = new QAction(&window);
            a->setShortcut(seq);
            QObject::connect(a, &QAction::triggered, [c = count] { ++*c; });
            window.addAction(a);
        }
    }
    // Shows the window and waits until it is active; false when it never became active.
    [[nodiscard]] bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    NumberField* number = nullptr;
    QLineEdit* name = nullptr;
    QWidget* grey = nullptr;
    KeySpy* spy = nullptr;
    int menuSpace = 0, menuDelete = 0, menuCopy = 0, menuPaste = 0;
};

void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The key goes where the window system would send it: the focus widget.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(k), mods);
}

// An automatic repeat of a held key, with its shortcut override first, as the window
// system delivers it.
void repeat(int k) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    const QString text = k == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent over(QEvent::ShortcutOverride, k, Qt::NoModifier, text, true);
    QApplication::sendEvent(target, &over);
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text, true);
    QApplication::sendEvent(target, &press);
}

ProjectModel& project() {
    static auto* p = new ProjectModel; // the rules hold it for the life of the process
    return *p;
}

// What install did before the first test. A field focused before the delayed end of typing
// was typing, and stopped being typed in when that end ran, in a window that never showed.
// Then the first window to become active had its first field focused by Qt; the rule took
// that focus away.
bool g_typingBeforeDelay = false;
bool g_typingEndedByDelay = false;
bool g_fieldFocusedAfterFirstActivation = true;

class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_FALSE(KeyHandling::isInstalled());
        KeyHandling::install(project());
        ASSERT_TRUE(KeyHandling::isInstalled());
        {
            // Focused in the same turn as the install, so the delayed end cannot have run:
            // it runs from the event loop, which has not turned since.
            QWidget early;
            auto* field = new QLineEdit;
            (new QVBoxLayout(&early))->addWidget(field);
            field->setFocus();
            g_typingBeforeDelay = typedText(&early).has_value();
            g_typingEndedByDelay =
                QTest::qWaitFor([&] { return !typedText(&early).has_value(); }, orvane::test::kWindowWaitMs);
        }
        {
            // After the delayed end, so that only the first window's own rule can take the
            // focus from its field.
            QWidget first;
            auto* layout = new QVBoxLayout(&first);
            auto* field = new QLineEdit;
            layout->addWidget(field);
            first.show();
            first.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&first)) << "the first window never became active";
            turn();
            g_fieldFocusedAfterFirstActivation = field->hasFocus() || typedText(&first).has_value();
        }
    }

    void SetUp() override {
        ProjectModel& p = project();
        p.pause();
        p.setDuration(10);
        p.setFPS(30);
        p.setLayers({});
        p.setSelectedID(std::nullopt);
        p.setSelectedKey(std::nullopt);
        p.setKeyClipboard(std::nullopt);
        p.setMarkers({});
        p.setLinks({});
        p.setSelectedLinkID(std::nullopt);
        p.setPanelMode(PanelMode::timeline);
        p.seek(2);
        w = std::make_unique<TestWindow>(p);
        ASSERT_TRUE(w->show()) << "the test window never became active";
        w->spy->setFocus();
        turn();
    }

    void TearDown() override { project().pause(); }

    // The real editor window on the project, with one new layer, selected.
    struct Editor {
        std::shared_ptr<LayerModel> layer = std::make_shared<LayerModel>();
        ScriptedFilePanels panels;
        std::unique_ptr<MainWindow> window;
        Inspector* inspector = nullptr;
        Updater updater; // never asked to check here
    };
    // Shows it in place of the test window; false when it never became active.
    bool openEditor(Editor& e) {
        w.reset();
        ProjectModel& p = project();
        p.setLayers({e.layer});
        p.setSelectedID(e.layer->id());
        Prefs::shared().setMemoryOnly(true);
        Prefs::shared().setOverlay("sideTab", "layer");
        e.window = makeMainWindow(p, e.panels);
        e.window->show();
        e.window->activateWindow();
        if (!QTest::qWaitForWindowActive(e.window.get())) return false;
        turn();
        e.inspector = e.window->findChild<Inspector*>();
        return e.inspector != nullptr;
    }

    // The same with the window's menu bar, as the program puts it together.
    bool openEditorWithMenus(Editor& e) {
        if (!openEditor(e)) return false;
        installMenus(*e.window, project(), e.panels, e.updater);
        return true;
    }

    // A layer with three keys on posX at 1, 2 and 3 s; the key at 2 s is picked.
    LayerModel* pickMiddleKey() {
        auto layer = std::make_shared<LayerModel>();
        for (const double t : {1.0, 2.0, 3.0}) layer->addKey(Param::posX, t);
        ProjectModel& p = project();
        p.setLayers({layer});
        p.setSelectedID(layer->id());
        p.setSelectedKey(KeyRef{layer->id(), Param::posX, (*layer->track(Param::posX))[1].id});
        return layer.get();
    }

    void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    bool typing() const { return typedText(&w->window).has_value(); }

    // Shows `window` active with a key spy holding its focus; null when it did not activate.
    static KeySpy* showFocusedSpy(QWidget& window) {
        auto* spy = new KeySpy;
        (new QVBoxLayout(&window))->addWidget(spy);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) return nullptr;
        turn();
        spy->setFocus();
        return spy;
    }

    std::unique_ptr<TestWindow> w;
};

} // namespace

TEST_F(Keys, StartUpRulesEndTypingThatNobodyStarted) {
    EXPECT_TRUE(g_typingBeforeDelay);
    EXPECT_TRUE(g_typingEndedByDelay) << "typing went on after the delayed end of typing was due";
    EXPECT_FALSE(g_fieldFocusedAfterFirstActivation);
}

TEST_F(Keys, SpaceTogglesOnceAndRepeatsReachNothing) {
    key(Qt::Key_Space);
    EXPECT_TRUE(project().isPlaying());
    for (int i = 0; i < 3; ++i) repeat(Qt::Key_Space);
    EXPECT_TRUE(project().isPlaying());
    EXPECT_EQ(w->spy->presses, 0);
    EXPECT_EQ(w->menuSpace, 0) << "the rule wins over the Space shortcut";
    key(Qt::Key_Space);
    EXPECT_FALSE(project().isPlaying());
}

TEST_F(Keys, SpaceAfterANumberCommitsItAndPlays) {
    typeInto(w->number, "24");
    key(Qt::Key_Space);
    EXPECT_EQ(project().fps(), 24);
    EXPECT_TRUE(project().isPlaying());
    EXPECT_FALSE(typing());
    project().pause();

    // Spaces around the number (pasted in: a typed space after a number plays).
    w->number->setFocus();
    w->number->selectAll();
    w->number->insert(" 25 ");
    key(Qt::Key_Space);
    EXPECT_EQ(project().fps(), 25);
    EXPECT_TRUE(project().isPlaying());
    EXPECT_FALSE(typing());
    EXPECT_EQ(w->number->text(), "25");
}

TEST_F(Keys, SpaceTypesIntoWordsBadNumbersAndEmptyFields) {
    const struct {
        QLineEdit* field;
        const char* text;
    } cases[] = {{w->number, "12a"}, {w->name, "Pattern"}, {w->name, ""}, {w->number, ""}};
    for (const auto& c : cases) {
        typeInto(c.field, QString::fromUtf8(c.text));
        key(Qt::Key_Space);
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.text) + " ") << c.text;
        EXPECT_FALSE(project().isPlaying()) << c.text;
        EXPECT_TRUE(typing()) << c.text;
        EXPECT_EQ(w->menuSpace, 0) << c.text;
    }
    EXPECT_EQ(project().fps(), 30);
}

TEST_F(Keys, ArrowsMarkerKeyAndDeleteTypeIntoAField) {
    pickMiddleKey();
    typeInto(w->name, "abc");
    key(Qt::Key_Left);
    EXPECT_EQ(w->name->cursorPosition(), 2);
    key(Qt::Key_M);
    EXPECT_EQ(w->name->text(), "abmc");
    key(Qt::Key_Backspace);
    EXPECT_EQ(w->name->text(), "abc");
    key(Qt::Key_Delete);
    EXPECT_EQ(w->name->text(), "ab");
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(project().time(), 2);
    EXPECT_TRUE(project().markers().empty());
    EXPECT_EQ(project().layers()[0]->track(Param::posX)->size(), 3u);
    EXPECT_EQ(w->menuDelete, 0);
}

TEST_F(Keys, ArrowsStepWholeFrames) {
    project().seek(1.0);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(project().time(), 40.0 / 30.0);
    key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(project().time(), 41.0 / 30.0);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(project().time(), 31.0 / 30.0);

    project().seek(0);
    key(Qt::Key_Left);
    EXPECT_EQ(project().time(), 0);
    project().seek(10);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(project().time(), 10);

    project().play();
    key(Qt::Key_Right);
    EXPECT_FALSE(project().isPlaying()) << "stepping pauses";
    EXPECT_EQ(w->spy->presses, 0);
}

TEST_F(Keys, MAddsAMarkerAtThePlayhead) {
    project().seek(1.5);
    key(Qt::Key_M);
    ASSERT_EQ(project().markers().size(), 1u);
    EXPECT_EQ(project().markers()[0].time, 1.5);
    EXPECT_EQ(w->spy->presses, 0);
}

TEST_F(Keys, CtrlCCopiesOnlyThePickedKeyOrElseText) {
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(w->menuCopy, 1) << "nothing picked: the menus get it";

    pickMiddleKey();
    key(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(project().keyClipboard().has_value());
    ASSERT_EQ(project().keyClipboard()->keys.size(), 1u);
    EXPECT_EQ(project().keyClipboard()->keys[0].time, 2.0);
    EXPECT_EQ(w->menuCopy, 1);

    project().setKeyClipboard(std::nullopt);
    QApplication::clipboard()->clear();
    typeInto(w->name, "hello");
    w->name->selectAll();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(project().keyClipboard().has_value());
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    EXPECT_EQ(w->menuCopy, 1);
}

TEST_F(Keys, CtrlVPastesAfterACopyOrGoesToTheMenus) {
    LayerModel* layer = pickMiddleKey();
    project().setSelectedKey(std::nullopt);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->menuPaste, 1) << "empty key clipboard: the menus get it";

    project().copyKeys(*layer, Param::posX, (*layer->track(Param::posX))[0].id);
    project().seek(5);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->menuPaste, 1);
    ASSERT_EQ(layer->track(Param::posX)->size(), 4u);
    EXPECT_EQ(layer->track(Param::posX)->back().time, 5.0);
}

TEST_F(Keys, OtherModifierCombinationsAreNotHandled) {
    pickMiddleKey();
    key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    key(Qt::Key_M, Qt::ControlModifier);
    key(Qt::Key_M, Qt::MetaModifier);
    key(Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(project().keyClipboard().has_value());
    EXPECT_TRUE(project().markers().empty());
    EXPECT_FALSE(project().isPlaying());
    EXPECT_EQ(w->spy->presses, 4);
}

TEST_F(Keys, DeleteRemovesTheLinkOnlyInTheSoundLinksEditor) {
    LayerModel* layer = pickMiddleKey();
    const AudioLink link{QUuid::createUuid(), QUuid::createUuid(), layer->id(), "posX", 10};
    project().setLinks({link});
    project().setSelectedLinkID(link.id);

    project().setPanelMode(PanelMode::audio);
    key(Qt::Key_Delete);
    EXPECT_TRUE(project().links().empty());
    EXPECT_FALSE(project().selectedLinkID().has_value());
    EXPECT_EQ(layer->track(Param::posX)->size(), 3u);

    project().setLinks({link});
    project().setSelectedLinkID(link.id);
    project().setPanelMode(PanelMode::timeline);
    key(Qt::Key_Backspace);
    EXPECT_EQ(project().links().size(), 1u);
    EXPECT_EQ(layer->track(Param::posX)->size(), 2u);
    EXPECT_FALSE(project().selectedKey().has_value());

    key(Qt::Key_Delete);
    EXPECT_EQ(w->menuDelete, 1) << "nothing picked: the menus get it";
    EXPECT_EQ(layer->track(Param::posX)->size(), 2u);
}

TEST_F(Keys, ClickingGreySpaceEndsTypingAndTheNextSpacePlays) {
    typeInto(w->name, "Pattern");
    QTest::mouseClick(w->name, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(typing()) << "a click into the field keeps typing";
    QTest::mouseClick(w->grey, Qt::LeftButton, {}, QPoint(100, 30));
    EXPECT_FALSE(typing());
    key(Qt::Key_Space);
    EXPECT_TRUE(project().isPlaying());
}

TEST_F(Keys, ClickRuleCommitsANumberInAWindowThatIsNotActive) {
    TestWindow back(project());
    back.window.show(); // shown, never activated
    back.number->setFocus();
    back.number->selectAll();
    back.number->insert("12");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 30), back.grey->mapToGlobal(QPointF(100, 30)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(back.grey, &press);
    EXPECT_FALSE(typedText(&back.window).has_value());
    EXPECT_EQ(project().fps(), 12);
}

TEST_F(Keys, PopupsAndDialogsAreLeftAloneSideWindowsKeepOnlyCopyAndPaste) {
    QDialog dialog(&w->window);
    KeySpy* spy = showFocusedSpy(dialog);
    ASSERT_TRUE(spy);
    key(Qt::Key_Space);
    key(Qt::Key_M);
    EXPECT_EQ(spy->presses, 2);
    EXPECT_FALSE(project().isPlaying());
    EXPECT_TRUE(project().markers().empty());
    dialog.hide();

    QWidget side;
    side.setProperty(KeyHandling::kSideWindowProperty, true);
    KeySpy* sideSpy = showFocusedSpy(side);
    ASSERT_TRUE(sideSpy);
    pickMiddleKey();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(sideSpy->presses, 1) << "Ctrl+C belongs to the side window's text";
    EXPECT_FALSE(project().keyClipboard().has_value());
    // Space plays and pauses there as anywhere; the window never sees it.
    key(Qt::Key_Space);
    EXPECT_EQ(sideSpy->presses, 1);
    EXPECT_TRUE(project().isPlaying());
    key(Qt::Key_Space);
    EXPECT_FALSE(project().isPlaying());
    side.hide();

    QWidget guide;
    guide.setWindowTitle("Guide for Your AI");
    KeySpy* guideSpy = showFocusedSpy(guide);
    ASSERT_TRUE(guideSpy);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(guideSpy->presses, 1);
    EXPECT_FALSE(project().keyClipboard().has_value());
    guide.hide();

    ASSERT_TRUE(w->show()) << "the test window never became active again";
    w->spy->setFocus();
    QMenu menu(&w->window);
    menu.addAction("One");
    menu.addAction("Two");
    bool playedWhileOpen = true;
    QTimer::singleShot(0, &menu, [&] {
        QTest::keyClick(&menu, Qt::Key_Space);
        playedWhileOpen = project().isPlaying();
        menu.close();
    });
    menu.exec(w->window.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(playedWhileOpen);
    EXPECT_EQ(project().markers().size(), 0u);
}

// In the real guide window a focused "Copy Guide" never takes Space: Space toggles playback
// and the clipboard keeps what it held.
TEST_F(Keys, SpaceInTheGuideWindowPlaysAndPressesNoButton) {
    AIGuideWindow* guide = AIGuideWindow::show(QStringLiteral("# The guide"), QStringLiteral("/tmp/AI Guide.md"));
    ASSERT_TRUE(guide);
    guide->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide));
    QGuiApplication::clipboard()->setText(QStringLiteral("held"));
    guide->copyButton()->setFocus();
    ASSERT_TRUE(guide->copyButton()->hasFocus());
    key(Qt::Key_Space);
    EXPECT_TRUE(project().isPlaying());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "held");
    EXPECT_EQ(guide->copyButton()->text(), AIGuideWindow::copyTitle());
    key(Qt::Key_Space);
    EXPECT_FALSE(project().isPlaying());
    // The application's keys leave Escape and Ctrl+W to the window: they close it.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> closers[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                                 {Qt::Key_W, Qt::ControlModifier}};
    for (const auto& [k, mods] : closers) {
        AIGuideWindow::show(QStringLiteral("# The guide"), QStringLiteral("/tmp/AI Guide.md"));
        ASSERT_TRUE(QTest::qWaitForWindowActive(guide));
        key(k, mods);
        EXPECT_FALSE(guide->isVisible()) << QKeySequence(k | mods).toString().toStdString();
    }
    AIGuideWindow::discardForTesting();
}

TEST_F(Keys, InstallingAgainChangesNothing) {
    ProjectModel other;
    KeyHandling::install(other);
    key(Qt::Key_Space);
    EXPECT_TRUE(project().isPlaying()) << "one filter, still on the first project: toggled once";
    EXPECT_FALSE(other.isPlaying());
}

// The same rules on the real editor window, with its menus, inspector and canvas.
TEST_F(Keys, TheEditorWindowTypesInItsFieldsAndPlaysElsewhere) {
    w.reset();
    ProjectModel& p = project();
    auto layer = std::make_shared<LayerModel>();
    layer->setName("Pattern");
    p.setLayers({layer});
    p.setSelectedID(layer->id());
    Prefs::shared().setMemoryOnly(true);
    Prefs::shared().setOverlay("sideTab", "layer");
    ScriptedFilePanels panels;
    auto window = makeMainWindow(p, panels);
    Updater updater;
    installMenus(*window, p, panels, updater);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    turn();

    key(Qt::Key_Space);
    EXPECT_TRUE(p.isPlaying());
    key(Qt::Key_Space);
    EXPECT_FALSE(p.isPlaying());

    // The inspector's name field takes a space while it is typed in.
    QLineEdit* name = nullptr;
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->text() == "Pattern" && !qobject_cast<NumberField*>(e)) name = e;
    ASSERT_TRUE(name);
    QTest::mouseClick(name, Qt::LeftButton);
    name->setFocus();
    name->end(false);
    key(Qt::Key_Space);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_TRUE(name->text().endsWith(' '));

    // A click on the canvas ends typing; the next Space plays.
    QWidget* canvas = window->content()->canvasColumn();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(4, 4));
    turn();
    EXPECT_FALSE(typedText(window.get()).has_value());
    key(Qt::Key_Space);
    EXPECT_TRUE(p.isPlaying());
    p.pause();
}

// Space plays whatever control has the focus, and never acts on that control: a segment
// stays unchosen, a box unticked, a list closed. The arrows step frames over a slider;
// Return still presses the control.
TEST_F(Keys, SpaceOnAFocusedControlPlaysAndLeavesTheControlAlone) {
    Editor e;
    e.layer->addKey(Param::scale, 0.5);
    const QUuid late = e.layer->addKey(Param::scale, 2);
    ASSERT_TRUE(openEditor(e));
    ProjectModel& p = project();
    p.setSelectedKey(std::nullopt);
    LayerModel* layer = e.layer.get();
    Inspector* inspector = e.inspector;
    MainWindow* window = e.window.get();
    p.setTime(1);

    auto* keyRow = window->findChild<KeyTrackView*>();
    ASSERT_TRUE(keyRow);
    QWidget* controls[] = {inspector->drawsPicker()->button(1), inspector->dissolveToggle(), inspector->easingPicker(),
                           inspector->randomButton(), inspector->section("decay")->header(), keyRow};
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        const std::string before = encodeProject(snapshotProject(p));
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        key(Qt::Key_Space);
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FALSE(QApplication::activePopupWidget());
        key(Qt::Key_Space);
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(encodeProject(snapshotProject(p)), before);
    }
    // The dissolve box by Return, then Left steps a frame back over the focused slider.
    inspector->dissolveToggle()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(layer->dissolve());
    DoubleSlider* slider = inspector->paramRow(QStringLiteral("transform"), Param::posX)->slider();
    slider->setFocus(Qt::TabFocusReason);
    const double x = layer->baseValue(Param::posX);
    p.setTime(1); // the playing above moved the playhead as far as the machine's pace took it
    key(Qt::Key_Left);
    EXPECT_NEAR(p.time(), 1 - 1.0 / p.fps(), 1e-9);
    EXPECT_EQ(layer->baseValue(Param::posX), x);
    key(Qt::Key_Up); // Up is the slider's own
    EXPECT_NE(layer->baseValue(Param::posX), x);
    // Ctrl with an arrow is a key row's own: it steps to the next key.
    keyRow->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer->id(), Param::scale, late}));
    EXPECT_DOUBLE_EQ(p.time(), 2);
}

// A click on a control while a field is typed in ends typing, and the control clicked
// takes the focus the field gave up: it shows the ring, and Tab goes on from it. A click on
// the canvas, which is no control, leaves the focus with the window.
TEST_F(Keys, AClickOnAControlWhileTypingGivesItTheFocus) {
    Editor e;
    ASSERT_TRUE(openEditor(e));
    LayerModel* layer = e.layer.get();
    MainWindow* window = e.window.get();
    Inspector* inspector = e.inspector;
    QLineEdit* name = inspector->nameField();

    QToolButton* stamp = inspector->drawsPicker()->button(1);
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, "Gear");
    QTest::mouseClick(stamp, Qt::LeftButton, {}, stamp->rect().center());
    for (int i = 0; i < 4; ++i) turn(); // the stamp's sections come in
    EXPECT_EQ(layer->mode(), LayerMode::stamp);
    EXPECT_FALSE(typedText(window).has_value());
    EXPECT_EQ(layer->name(), QStringLiteral("Gear").prepend(layer->name().chopped(4)));
    EXPECT_EQ(QApplication::focusWidget(), stamp);
    EXPECT_EQ(focusRing() ? focusRing()->parentWidget() : nullptr, stamp);
    const QList<QWidget*> stops = tabStops(window);
    const qsizetype at = stops.indexOf(stamp);
    ASSERT_GE(at, 0);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), stops[(at + 1) % stops.size()]);

    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    ASSERT_TRUE(name->hasFocus());
    QTest::mouseClick(window->content()->canvasColumn(), Qt::LeftButton, {}, QPoint(4, 4));
    turn();
    EXPECT_FALSE(typedText(window).has_value());
    EXPECT_EQ(QApplication::focusWidget(), window);
}

// On a target card's stop in the Audio Links editor, Space plays and pauses, the arrows step
// frames and Delete removes the chosen link, as on any control; Up, Down and Return are
// the card's own.
TEST_F(Keys, OnATargetCardSpacePlaysAndDeleteRemovesTheChosenLink) {
    w.reset();
    ProjectModel& p = project();
    auto layer = std::make_shared<LayerModel>();
    p.setLayers({layer});
    p.setSelectedID(layer->id());
    p.setTime(1);
    const QUuid band = addBand(p, AudioBand::presets()[0]).id;
    const QUuid rotation = link(p, band, LinkTarget::layer(layer->id(), Param::rotation)).id;
    p.setPanelMode(PanelMode::audio);
    Prefs::shared().setMemoryOnly(true);
    ScriptedFilePanels panels;
    auto window = makeMainWindow(p, panels);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    turn();
    nodes::TargetCard* card = nullptr;
    for (auto* c : window->findChildren<nodes::TargetCard*>())
        if (c->key() == nodes::layerKey(layer->id())) card = c;
    ASSERT_TRUE(card);
    card->keyStop()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->keyStop()->hasFocus());

    key(Qt::Key_Space);
    EXPECT_TRUE(p.isPlaying());
    key(Qt::Key_Space);
    EXPECT_FALSE(p.isPlaying());
    p.setTime(1); // the playing above moved the playhead as far as the machine's pace took it
    key(Qt::Key_Right);
    EXPECT_NEAR(p.time(), 1 + 1.0 / p.fps(), 1e-9);

    key(Qt::Key_Return);
    EXPECT_EQ(p.selectedLinkID(), rotation);
    key(Qt::Key_Delete);
    EXPECT_TRUE(p.links().empty());
    EXPECT_FALSE(p.selectedLinkID());
}

// While the export's progress card is up, keys do only what the card offers: the project's
// keys (M, Delete, the arrows, Space elsewhere) and the menus' shortcuts (Back to Start,
// New, zoom, copy and paste) leave the project as it was, the playhead where it was and
// playback paused, whatever the card covers; Space on the card's Cancel cancels the export.
TEST_F(Keys, KeysBehindTheExportCardLeaveTheProjectAlone) {
    Editor e;
    e.layer->addKey(Param::posX, 1);
    const QUuid picked = e.layer->addKey(Param::posX, 2);
    ASSERT_TRUE(openEditorWithMenus(e));
    ProjectModel& p = project();
    p.setSelectedKey(KeyRef{e.layer->id(), Param::posX, picked});
    p.seek(1.5);
    turn();
    const std::string document = encodeProject(snapshotProject(p));
    const double time = p.time();
    const double zoom = p.timelineZoom();

    p.setCancelExport(false);
    p.setIsExporting(true); // as the exporter does as it starts
    turn();
    QPushButton* cancel = e.window->content()->canvasColumn()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), cancel);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_M, Qt::NoModifier},       {Qt::Key_Delete, Qt::NoModifier},  {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},    {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_N, Qt::ControlModifier},  {Qt::Key_Equal, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
    };
    for (const auto& [k, mods] : keys) {
        SCOPED_TRACE(QKeySequence(k | mods).toString().toStdString());
        key(k, mods);
        turn();
        EXPECT_EQ(encodeProject(snapshotProject(p)), document);
        EXPECT_EQ(p.time(), time);
        EXPECT_EQ(p.timelineZoom(), zoom);
        EXPECT_FALSE(p.isPlaying());
        EXPECT_FALSE(p.keyClipboard().has_value());
        EXPECT_FALSE(p.cancelExport());
        EXPECT_EQ(QApplication::focusWidget(), cancel);
    }
    key(Qt::Key_Space);
    EXPECT_TRUE(p.cancelExport()) << "Space pressed the card's Cancel";
    EXPECT_FALSE(p.isPlaying());
    p.setIsExporting(false); // as the exporter does once it has stopped
    turn();
    EXPECT_FALSE(cancel->isVisible());
    // The keys act again.
    key(Qt::Key_M);
    EXPECT_EQ(p.markers().size(), 1u);
}

// While a popup is open (a row's menu, any menu), the window's shortcuts do not act: New,
// Open and Back to Start wait for the menu to close, so nothing replaces the project or
// moves the playhead under it. Once it has closed they act again.
TEST_F(Keys, TheWindowsShortcutsDoNothingWhileAPopupIsOpen) {
    Editor e;
    ASSERT_TRUE(openEditorWithMenus(e));
    ProjectModel& p = project();
    p.seek(1.5);
    turn();
    const std::string document = encodeProject(snapshotProject(p));
    bool untouched = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        key(Qt::Key_N, Qt::ControlModifier);
        key(Qt::Key_O, Qt::ControlModifier);
        key(Qt::Key_Home);
        untouched = encodeProject(snapshotProject(p)) == document && p.time() == 1.5 && e.panels.openPanelsShown == 0 &&
                    p.layers().front() == e.layer;
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
    });
    execMenu(e.window.get(), [](QMenu& menu) { menu.addAction(QStringLiteral("Item")); },
             e.window->mapToGlobal(QPoint(300, 300)));
    EXPECT_TRUE(untouched);
    e.window->activateWindow(); // again, once the menu has closed
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.window.get()));
    key(Qt::Key_Home);
    EXPECT_EQ(p.time(), 0);
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(e.panels.openPanelsShown, 1);
}

// The windowed program on a private X server, driven through the server's input as a
// user drives it: Tab walks the Layer tab's fields and commits each, and a wheel gesture
// that began by scrolling the side panel keeps scrolling when a focused slider comes under
// the pointer, while a gesture on the focused slider is one undo step. Where to point is
// read from a twin of the window, built in this process at the same size and driven the
// same way offscreen.
#include "ChildHome.h"
#include "XServer.h"

#include "TestApp.h"
#include "TwinLook.h"
#include "UiEvents.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/Inspector.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace orvane;

namespace {

constexpr std::uint32_t kTab = 0xff09; // XK_Tab

// The program's window and its twin here.
struct Twin {
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
    Inspector* inspector = nullptr;

    QPoint at(const QWidget* w, QPoint local) const { return w->mapTo(window.get(), local); }
    QPoint centre(const QWidget* w) const { return at(w, w->rect().center()); }
    DoubleSlider* xSlider() const { return inspector->paramRow(QStringLiteral("transform"), Param::posX)->slider(); }
};

void pause(int ms) { waitUntil([] { return false; }, ms); }

} // namespace

TEST(WindowInput, TabCommitsEachFieldAndAWheelGestureKeepsWhatItBeganAs) {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    Xvfb xvfb;
    QString error;
    ASSERT_TRUE(xvfb.start(&error)) << error.toStdString();
    XClient x(xvfb.display());
    ASSERT_TRUE(x.connected());
    ASSERT_TRUE(x.canFakeInput());

    QTemporaryDir dir;
    ChildHome home(dir.filePath("child"));
    auto saved = ProjectModel::demo();
    saved->setSelectedID(saved->layers().front()->id());
    const QString file = dir.filePath("Input.orvane");
    ASSERT_TRUE(writeProject(*saved, file, &error)) << error.toStdString();

    // The twin, with the preferences a new home has.
    prepareTwinLook();
    Prefs& prefs = Prefs::shared();
    for (const char* id : {"layer", "timing", "transform", "guide", "pen", "stamp", "line"})
        prefs.setOverlay(QStringLiteral("inspector.open.") + id, true);
    for (const char* id : {"decay", "resolution", "head"})
        prefs.setOverlay(QStringLiteral("inspector.open.") + id, false);
    const QSize size(1040, 700);
    Twin twin;
    twin.project = ProjectModel::demo();
    ASSERT_TRUE(readProject(*twin.project, file, &error)) << error.toStdString();
    twin.project->setSelectedID(twin.project->layers().front()->id());
    twin.window = makeMainWindow(*twin.project, twin.panels);
    Updater updater; // never asked to check here
    installMenus(*twin.window, *twin.project, twin.panels, updater); // the menu bar takes its room, as in the program
    twin.window->resize(size);
    twin.window->show();
    twin.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(twin.window.get()));
    pause(100);
    twin.inspector = twin.window->findChild<Inspector*>();
    ASSERT_TRUE(twin.inspector);

    QProcess program;
    QProcessEnvironment env = home.environment();
    env.insert("DISPLAY", xvfb.display());
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    dieWithParent(program);
    program.start(QStringLiteral(ORVANE_EXE), {file});
    ASSERT_TRUE(program.waitForStarted(5000));
    std::uint32_t window = 0;
    ASSERT_TRUE(waitUntil([&] { return (window = x.viewableWindowOf(program.processId())) != 0; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return x.title(window) == QStringLiteral("Input"); }, 5000));
    x.resize(window, size);
    ASSERT_TRUE(waitUntil([&] { return x.size(window) == size; }, 5000));
    x.focus(window);
    // Past the start-up's delayed end of typing.
    pause(1000);

    // The twin shows the side panel where the program does.
    {
        const QRect panel(twin.at(twin.inspector, QPoint(0, 0)), twin.inspector->size());
        const QImage child = x.grab(window).copy(panel).convertToFormat(QImage::Format_RGB32);
        const QImage here = twin.window->grab().toImage().copy(panel).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(child.size(), here.size());
        long differ = 0;
        for (int yy = 0; yy < child.height(); ++yy)
            for (int xx = 0; xx < child.width(); ++xx) {
                const QRgb a = child.pixel(xx, yy);
                const QRgb b = here.pixel(xx, yy);
                const int apart = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                  std::abs(qBlue(a) - qBlue(b));
                if (apart > 48) ++differ;
            }
        ASSERT_LT(differ, long(child.width()) * child.height() / 50) << "the twin does not look like the program";
    }

    // Tab: the name, then Draw start, Draw end and X; 10 into X, Tab, 20 into Y, Tab.
    QLineEdit* name = twin.inspector->nameField();
    x.click(window, twin.centre(name));
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    const auto both = [&](const std::function<void()>& child, const std::function<void()>& here) {
        child();
        here();
        pause(150);
    };
    for (int i = 0; i < 3; ++i)
        both([&] { x.key(kTab); }, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); });
    both([&] { x.type("10"); }, [&] { QTest::keyClicks(QApplication::focusWidget(), "10"); });
    both([&] { x.key(kTab); }, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); });
    both([&] { x.type("20"); }, [&] { QTest::keyClicks(QApplication::focusWidget(), "20"); });
    both([&] { x.key(kTab); }, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); });
    LayerModel* twinLayer = twin.project->selectedLayer();
    ASSERT_EQ(twinLayer->baseValue(Param::posX), 10);
    ASSERT_EQ(twinLayer->baseValue(Param::posY), 20);

    // Click the X slider's handle (it keeps its value and takes the focus), then put the
    // pointer a notch of scrolling above it and turn the wheel on past it.
    DoubleSlider* slider = twin.xSlider();
    const QPoint handle = twin.at(slider, orvane::test::sliderHandle(slider).center());
    x.click(window, handle);
    QTest::mouseClick(slider, Qt::LeftButton, {}, orvane::test::sliderHandle(slider).center());
    ASSERT_TRUE(slider->hasFocus());
    QScrollBar* bar = twin.inspector->verticalScrollBar();
    const int notch = QApplication::styleHints()->wheelScrollLines() * bar->singleStep();
    const int top = twin.at(twin.inspector->viewport(), QPoint(0, 0)).y();
    constexpr int kNotches = 3;
    const QPoint above = twin.centre(slider) - QPoint(0, notch);
    ASSERT_GE(bar->maximum() - bar->value(), kNotches * notch) << "room to scroll the slider under the pointer";
    ASSERT_GE(above.y() - (kNotches - 1) * notch, top + 10) << "the slider stays in view";
    pause(700);
    const QImage before = x.grab(window);
    x.moveTo(window, above);
    pause(100);
    for (int i = 0; i < kNotches; ++i) {
        x.wheelNotch(false);
        orvane::test::wheelAt(twin.window.get(), above, -1);
        pause(60);
    }
    EXPECT_EQ(twinLayer->baseValue(Param::posX), 10);
    pause(700);
    EXPECT_NE(x.grab(window), before) << "the side panel did not scroll";

    // A new gesture over the focused slider edits it, notch by notch more than a
    // housekeeping tick apart; one Ctrl+Z takes it all back.
    const QPoint onSlider = twin.centre(slider);
    x.moveTo(window, onSlider);
    pause(100);
    for (int i = 0; i < 5; ++i) {
        x.wheelNotch(true);
        orvane::test::wheelAt(twin.window.get(), onSlider, 1);
        pause(350);
    }
    EXPECT_NE(twinLayer->baseValue(Param::posX), 10) << "the twin's slider did not take the wheel";
    // The program took it too: its session, written a little after each change, says so.
    const auto sessionX = [&] {
        ProjectModel session;
        if (!History::of(session).restoreSession(home.sessionFile()) || session.layers().empty()) return 10.0;
        return session.layers().front()->baseValue(Param::posX);
    };
    EXPECT_TRUE(waitUntil([&] { return sessionX() != 10; }, 6000)) << "the focused slider did not take the wheel";
    x.key('z', false, true);
    pause(700);

    x.requestClose(window);
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 10000));
    ProjectModel restored;
    ASSERT_TRUE(History::of(restored).restoreSession(home.sessionFile()));
    ASSERT_FALSE(restored.layers().empty());
    const LayerModel& first = *restored.layers().front();
    EXPECT_EQ(first.baseValue(Param::posX), 10) << "the scroll edited X, or one Ctrl+Z did not undo the gesture";
    EXPECT_EQ(first.baseValue(Param::posY), 20);
}

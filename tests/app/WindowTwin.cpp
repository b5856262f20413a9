/*
 * Runs the real program beside a window built in the test process and compares the two by their
 * pixels. SetUp brings up the display and the home. startBoth then writes one project file, builds
 * the twin from it, starts the program on it and returns once the side panels match. After that a
 * test can drive both windows, compare parts of them and read back what the program saved in its
 * session file.
 */
#include "WindowTwin.h"

#include "TwinLook.h"

#include "app/KeyHandling.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/Inspector.h"
#include "editor/Prefs.h"
#include "WaitBounds.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

using namespace orvane;
using orvane::test::kWindowWaitMs;

void WindowTwinTest::SetUp() {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    QString error;
    ASSERT_TRUE(xvfb.start(&error)) << error.toStdString();
    x = std::make_unique<XClient>(xvfb.display());
    ASSERT_TRUE(x->connected());
    ASSERT_TRUE(x->canFakeInput());
    home = std::make_unique<ChildHome>(dir.filePath("child"));
}

// Kills the program while the display and the temporary folder still exist, since the members are
// destroyed only after this. A test skipped or failed in SetUp has started no program and passes
// straight through.
void WindowTwinTest::TearDown() {
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(3000);
    }
}

// A failed ASSERT only returns from this function, so a caller has to check for a fatal failure
// before using the twin or the window. Changes made by `adjust` reach both sides through the file.
void WindowTwinTest::startBoth(const QString& name, QSize size, const std::function<void(ProjectModel&)>& adjust) {
    QString error;
    auto saved = ProjectModel::demo();
    saved->setSelectedID(saved->layers().front()->id());
    if (adjust) adjust(*saved);
    const QString file = dir.filePath(name + QStringLiteral(".orvane"));
    ASSERT_TRUE(writeProject(*saved, file, &error)) << error.toStdString();

    prepareTwinLook();
    Prefs& prefs = Prefs::shared();
    // These have to match what the program shows in a new home: a section open on one side only
    // would shift the rest of the panel and fail the comparison.
    for (const char* id : {"layer", "timing", "transform", "guide", "pen", "stamp", "line", "canvas", "look"})
        prefs.setOverlay(QStringLiteral("inspector.open.") + id, true);
    for (const char* id : {"decay", "resolution", "head"})
        prefs.setOverlay(QStringLiteral("inspector.open.") + id, false);
    project = ProjectModel::demo();
    ASSERT_TRUE(readProject(*project, file, &error)) << error.toStdString();
    project->setSelectedID(project->layers().front()->id());
    twin = makeMainWindow(*project, panels);
    installMenus(*twin, *project, panels, updater); // the menu bar takes its room, as in the program
    twin->resize(size);
    twin->show();
    twin->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(twin.get()));
    inspector = twin->findChild<Inspector*>();
    ASSERT_TRUE(inspector);

    QProcessEnvironment env = home->environment();
    // The test's settings override the home's, but the lines below override both, so a test cannot
    // move the program to another display this way.
    for (const QString& variable : settings.keys()) env.insert(variable, settings.value(variable));
    env.insert("DISPLAY", xvfb.display());
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    // The program says on its error output when its start-up's end of typing has run.
    env.insert("QT_LOGGING_RULES", "orvane.keys.debug=true");
    // Qt may otherwise send its messages to a system log when standard error is not a terminal,
    // and the wait below reads them from the pipe.
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    dieWithParent(program);
    program.start(QStringLiteral(ORVANE_EXE), {file});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The lambda also stores the id it finds; the later calls on the program's window use it, and
    // 0 means none yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = x->viewableWindowOf(program.processId())) != 0; }, kWindowWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle(name); }, kWindowWaitMs))
        << x->title(window).toStdString();
    x->resize(window, size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->size(window) == size; }, kWindowWaitMs));
    x->focus(window);
    // Past the start-up's delayed end of typing, which would end what a test types in the
    // program and not in the twin.
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Output arrives in pieces, so it is gathered; the marker may be split between two
            // reads.
            said += program.readAllStandardError();
            return said.contains(KeyHandling::kStartUpTypingEnded);
        },
        kWindowWaitMs))
        << "the program never said its start-up's end of typing had run: " << said.toStdString();
    // A busy machine may still be drawing the resized window; the twin settles meanwhile.
    static_cast<void>(QTest::qWaitFor([&] { return static_cast<bool>(looksLikeTheProgram(placeOf(inspector))); }, kWindowWaitMs));
    ASSERT_TRUE(looksLikeTheProgram(placeOf(inspector))) << "the side panel";
}

::testing::AssertionResult WindowTwinTest::looksLikeTheProgram(QRect part) {
    if (!twin->rect().contains(part))
        return ::testing::AssertionFailure() << "the place compared, " << part.width() << " x " << part.height() << " at "
                                             << part.x() << "," << part.y() << ", lies outside the window";
    // Both pictures take the same pixel format, so only their colours are compared.
    const QImage child = x->grab(window, part).convertToFormat(QImage::Format_RGB32);
    const QImage here = twin->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    // The loop runs over the program's picture and would read outside a smaller twin's.
    if (child.size() != here.size()) return ::testing::AssertionFailure() << "the pictures differ in size";
    long differ = 0;
    for (int yy = 0; yy < child.height(); ++yy)
        for (int xx = 0; xx < child.width(); ++xx) {
            const QRgb a = child.pixel(xx, yy);
            const QRgb b = here.pixel(xx, yy);
            const int apart =
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            // The three channel differences are summed: 16 in each makes 48 and passes, one more
            // in any channel counts the pixel.
            if (apart > 48) ++differ;
        }
    // For 300 x 200 the limit is 1200, so 1199 differing pixels pass and 1200 fail. The division
    // drops the remainder, so a part needs at least 50 pixels to pass.
    if (differ < long(child.width()) * child.height() / 50) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels apart: the twin does not look like the program";
}

// Reads the file into a new model on each call, so a test can call it repeatedly until the program
// has saved. A failed restore and a session without layers both give null.
std::unique_ptr<ProjectModel> WindowTwinTest::session() const {
    auto s = std::make_unique<ProjectModel>();
    if (!History::of(*s).restoreSession(home->sessionFile()) || s->layers().empty()) return nullptr;
    return s;
}

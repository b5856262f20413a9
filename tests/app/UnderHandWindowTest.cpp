// The windowed program on a private X server, where nothing changes under the user's hand:
// a project file handed over while a timeline row's menu is open (its read held, as a
// slow disk holds it, until the menu is up) leaves the window alive and is shown once the
// menu closes; and a layer row dragged while the wheel scrolls it far out of the view
// stays with the pointer, so the drag moves its bar. Where to point is read from a twin of
// the window built in this process.
#include "FileFaultTable.h"
#include "WaitBounds.h"
#include "WindowTwin.h"
#include "WindowedChild.h"

#include "document/ProjectFiles.h"
#include "editor/ContentView.h"
#include "model/ProjectModel.h"
#include "timeline/KeyLabelView.h"
#include "timeline/LayerTrackView.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TimelineView.h"
#include "timeline/rules/TimelineLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

constexpr std::uint32_t kEscape = 0xff1b; // XK_Escape

class UnderHand : public WindowTwinTest {
protected:
    TimelineView* timeline() const {
        auto* panel = twin->findChild<TimelinePanel*>();
        return panel ? panel->timeline() : nullptr;
    }
    // Whether the program holds the file at `path` open now.
    bool holdsOpen(const QString& path) const {
        const QString wanted = QFileInfo(path).canonicalFilePath();
        const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (!wanted.isEmpty() && QFileInfo(fds + "/" + fd).symLinkTarget() == wanted) return true;
        return false;
    }
    bool running() const { return program.state() != QProcess::NotRunning; }
    bool titleBecomes(const QString& title) {
        return QTest::qWaitFor([&] { return x->title(window) == shownTitle(title); }, kWindowWaitMs);
    }
};

} // namespace

TEST_F(UnderHand, AFileHandedOverWhileARowsMenuIsOpenIsShownOnceTheMenuCloses) {
    const QSize size(1320, 900);
    FileFaultTable faults(dir.filePath("faults"));
    home->fileFaults = faults.path();
    startBoth(QStringLiteral("First"), size);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(looksLikeTheProgram(placeOf(twin->content()->bottomPanel()))) << "the bottom panel";

    // The file handed over, its read held once the program has opened it.
    auto other = ProjectModel::demo();
    other->layers()[0]->setName(QStringLiteral("Handed over"));
    const QString second = dir.filePath("Second.orvane");
    QString error;
    ASSERT_TRUE(writeProject(*other, second, &error)) << error.toStdString();
    faults.hold(second);
    WindowedChild later(*home, xvfb.display(), dir.path(), {second});
    ASSERT_TRUE(later.exitedCleanly()) << later.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holdsOpen(second); }, kWindowWaitMs)) << "the program never read the file";

    // A right click on the label of the selected layer's first key row. The bottom panel
    // keeps its place while the "Opening" strip shows above the columns.
    ASSERT_TRUE(looksLikeTheProgram(placeOf(twin->content()->bottomPanel()))) << "the bottom panel, opening";
    auto* label = twin->findChild<KeyLabelView*>();
    ASSERT_TRUE(label);
    const QPoint onLabel(40, label->height() / 2);
    // Where the twin's own menu shows its first item, by the same style.
    QRect firstItem;
    QTimer::singleShot(0, [&firstItem] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) {
                firstItem = menu->actionGeometry(a);
                break;
            }
        menu->close();
    });
    QContextMenuEvent twinMenu(QContextMenuEvent::Mouse, onLabel, label->mapToGlobal(onLabel));
    QApplication::sendEvent(label, &twinMenu);
    ASSERT_FALSE(firstItem.isEmpty()) << "the twin's menu showed no item";

    const std::size_t windows = x->viewableWindowsOf(program.processId()).size();
    x->click(window, at(label, onLabel), 3);
    std::uint32_t menu = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto shown = x->viewableWindowsOf(program.processId());
        if (shown.size() <= windows) return false;
        menu = shown.back();
        return true;
    }, kWindowWaitMs)) << "the row's menu did not open";

    // The read goes on and ends while the menu is open.
    faults.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !holdsOpen(second); }, kWindowWaitMs));
    // The pointer over the menu's first item lights it: the program has turned its event
    // loop since the read ended, and whatever the read gave has reached it.
    const QImage unlit = x->grab(menu);
    x->moveTo(menu, firstItem.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return running() && x->grab(menu) != unlit; }, kWindowWaitMs))
        << "the menu did not answer: " << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
    ASSERT_TRUE(running()) << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();
    EXPECT_EQ(x->title(window), shownTitle(QStringLiteral("First"))) << "the file came in under the open menu";

    // Closed, the menu lets the file in.
    x->key(kEscape);
    EXPECT_TRUE(titleBecomes(QStringLiteral("Second"))) << x->title(window).toStdString();
    EXPECT_TRUE(running());
    x->requestClose(window);
    ASSERT_TRUE(program.waitForFinished(kWindowWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const auto kept = session();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->layers()[0]->name(), QStringLiteral("Handed over"));
}

// A press on a layer's bar, then the wheel scrolls the timeline far down while the button
// is held, then the pointer moves on two seconds and lets go: the row, far out of the view
// by then, was kept while the pointer held it, and its bar moved the whole way.
TEST_F(UnderHand, ALayerRowDraggedWhileTheWheelScrollsItAwayMovesItsBar) {
    const QSize size(1320, 900);
    startBoth(QStringLiteral("Many"), size, [](ProjectModel& p) {
        std::vector<LayerPtr> layers = p.layers();
        for (int i = 0; i < 300; ++i) layers.push_back(std::make_shared<LayerModel>());
        p.setLayers(layers);
    });
    if (HasFatalFailure()) return;
    TimelineView* view = timeline();
    ASSERT_TRUE(view);
    view->flush();
    const LayerModel& first = *project->layers()[0];
    std::size_t index = 0;
    while (index < view->rows().size() &&
           !(view->rows()[index].kind == TimelineRow::Kind::layer && view->rows()[index].layer == first.id()))
        ++index;
    ASSERT_LT(index, view->rows().size());
    QWidget* row = view->trackRow(index);
    ASSERT_TRUE(row);
    ASSERT_TRUE(looksLikeTheProgram(placeOf(twin->content()->bottomPanel()))) << "the bottom panel";
    const double start = first.clipStart();
    const double pps = view->pps();
    const QPoint from = at(row, QPoint(int(tl::kLeadingInset + (start + first.clipEnd()) / 2 * pps), 13));
    const QPoint to = from + QPoint(int(std::lround(2 * pps)), 0);

    x->press(window, from);
    x->moveTo(window, from + QPoint(10, 0));
    // Far down: the first row lies thousands of points above the view then.
    x->wheelNotches(false, 40, 0);
    x->moveTo(window, (from + to) / 2);
    x->moveTo(window, to);
    x->release();
    x->moveTo(window, QPoint(size.width() + 40, size.height() + 40));

    x->requestClose(window);
    ASSERT_TRUE(program.waitForFinished(kWindowWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
    const auto kept = session();
    ASSERT_TRUE(kept);
    // Moved on the frame grid, kept within the project.
    EXPECT_NEAR(kept->layers()[0]->clipStart(), start + 2, 1.0 / 30 + 1e-9);
}

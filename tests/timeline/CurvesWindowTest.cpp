// The curves editor in the whole window, at its default size and at its smallest: keys at
// both ends of the timeline are drawn whole inside the plot and clear of the key bar, and
// a press on each one picks it. The same from the pure layout, for the panel sizes the
// window gives.
#include "timeline/rules/CurvePanel.h"
#include "timeline/GraphCanvas.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/GraphPanel.h"
#include "timeline/TimelinePanel.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "document/FilePanels.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "timeline/TransportBar.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace orvane;
using namespace orvane::curves;

namespace {

void turns(int n = 3) {
    for (int i = 0; i < n; ++i) QCoreApplication::processEvents();
}

constexpr double kDuration = 10;
// The outline of a key square is drawn centred on its edge.
constexpr double kKeyReach = kPickedKeyHalfSide + 0.5;

QRectF keySquare(QPointF centre) {
    return QRectF(centre.x() - kKeyReach, centre.y() - kKeyReach, 2 * kKeyReach, 2 * kKeyReach);
}

// The window sizes the editor must work at: the default and the smallest.
const QSize kWindowSizes[] = {QSize(1320, 900), QSize(1040, 700)};
// The height the user has made the bottom panel.
constexpr double kPanelHeight = 340;

// One layer whose X runs between the ends of the timeline, rising or falling, so one end
// key lies at the top of the plot (where the key bar floats) and one at the bottom.
struct Ends {
    const char* name;
    double atStart, atEnd;
};
const Ends kEnds[] = {{"rising", 0, 100}, {"falling", 100, 0}};

struct CurvesWindow : testing::Test {
    ProjectModel project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        Prefs::shared().setMemoryOnly(true);
        Prefs::shared().setValue(QStringLiteral("timelineHeight"), kPanelHeight);
        project.setDuration(kDuration);
        project.setSelectedID(layer().id());
    }
    LayerModel& layer() { return *project.layers().front(); }
    const KeyTrack& keys() { return *layer().track(Param::posX); }

    // The window at `size`, with the curves editor shown unless `curves` is false.
    GraphPanel* open(QSize size, bool curves = true) {
        const BottomPanelFactory bottom = [](ProjectModel& p, QWidget* parent) -> QWidget* {
            BottomEditors editors;
            editors.curves = &GraphPanel::make;
            return new TimelinePanel(p, AddAudioCommand(), std::move(editors), parent);
        };
        window = std::make_unique<MainWindow>(project, panels, bottom, SidePanels{});
        test::showAt(*window, size.width(), size.height());
        if (!curves) return nullptr;
        project.setPanelMode(PanelMode::curves);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const GraphPanel* g = window->findChild<GraphPanel*>();
                return g && g->isVisible() && window->content()->bottomPanel()->height() >= g->minimumSizeHint().height();
            },
            2000));
        turns();
        return window->findChild<GraphPanel*>();
    }
    // Drags the handle above the bottom panel by `dy`.
    void dragHandle(int dy) {
        QWidget* grip = window->content()->handleGrip();
        const QPoint start(grip->width() / 2, grip->height() / 2);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(0, dy / 2));
        QTest::mouseMove(grip, start + QPoint(0, dy));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(0, dy));
        turns(6);
    }
    // Clicks the transport bar's editor button `index` (Timeline, Curves, Audio Links).
    void clickEditor(int index) {
        auto* panel = window->findChild<TimelinePanel*>();
        ASSERT_NE(panel, nullptr);
        QToolButton* button = panel->transportBar()->modePicker()->button(index);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        turns(6);
    }
};

} // namespace

TEST_F(CurvesWindow, KeysAtBothEndsAreWholeClearOfTheKeyBarAndCanBePicked) {
    for (const QSize size : kWindowSizes)
        for (const Ends& ends : kEnds) {
            SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", " + ends.name);
            layer().setTrack(Param::posX, {test::key(0, ends.atStart), test::key(kDuration, ends.atEnd)});
            project.setSelectedKey(std::nullopt);
            GraphPanel* panel = open(size);
            ASSERT_NE(panel, nullptr);
            ASSERT_EQ(panel->shownParam(), Param::posX);
            GraphCanvas* canvas = panel->canvas();
            QWidget* viewport = panel->column()->viewport();
            EXPECT_EQ(panel->column()->horizontalScrollBar()->maximum(), 0);

            for (std::size_t pick : {std::size_t{1}, std::size_t{0}}) {
                // The other key is picked first, so the key bar is up while this one is pressed.
                const Keyframe other = keys()[1 - pick];
                project.setSelectedKey(KeyRef{layer().id(), Param::posX, other.id});
                turns();
                ASSERT_TRUE(panel->keyBar()->isVisible());

                const Keyframe k = keys()[pick];
                const QPointF centre = canvas->plot().point(k.time, k.value);
                const QRectF square = keySquare(centre);
                // Whole: inside the canvas and inside what the column shows of it.
                EXPECT_TRUE(QRectF(canvas->rect()).contains(square)) << k.time;
                const QRectF inViewport = square.translated(canvas->mapTo(viewport, QPoint(0, 0)));
                EXPECT_TRUE(QRectF(viewport->rect()).contains(inViewport)) << k.time;
                // Clear of the key bar, grab radius and all.
                const QRectF bar = QRectF(panel->keyBar()->geometry()).translated(-viewport->pos());
                const QRectF grab = inViewport.adjusted(-(kHitRadius - kKeyReach), -(kHitRadius - kKeyReach),
                                                        kHitRadius - kKeyReach, kHitRadius - kKeyReach);
                EXPECT_FALSE(bar.intersects(grab)) << k.time;

                // The widget under the key's centre is the canvas, and a press there picks it.
                const QPoint inWindow = canvas->mapTo(window.get(), test::at(centre.x(), centre.y()));
                EXPECT_EQ(window->childAt(inWindow), canvas) << k.time;
                test::click(*canvas, test::at(centre.x(), centre.y()));
                turns();
                ASSERT_TRUE(project.selectedKey()) << k.time;
                EXPECT_EQ(project.selectedKey()->key, k.id) << k.time;
                EXPECT_EQ(keys()[pick].time, k.time); // a click moves nothing
                EXPECT_EQ(keys()[pick].value, k.value);

                // Drawn whole: the picked key's white fill reaches both sides of its square.
                const QImage shot = test::grabbed(*canvas);
                for (const double dx : {-kPickedKeyHalfSide + 2, kPickedKeyHalfSide - 2}) {
                    const QPoint px = test::at(centre.x() + dx, centre.y());
                    EXPECT_LT(test::distance(shot.pixel(px), Qt::white), 40) << k.time << " at " << dx;
                }
            }
            window.reset();
            project.setPanelMode(PanelMode::timeline);
            Prefs::shared().setValue(QStringLiteral("timelineHeight"), kPanelHeight);
        }
}

// In the smallest window the user drags the timeline down as far as it goes: the curves
// editor shows it raised to what the curves need, and back on the timeline it is as low as
// the user left it, switch after switch.
TEST_F(CurvesWindow, TheHeightDraggedOnTheTimelineSurvivesSwitchingToTheCurvesAndBack) {
    layer().setTrack(Param::posX, {test::key(0, -40), test::key(kDuration, 40)});
    open(kWindowSizes[1], false);
    QWidget* bottom = window->content()->bottomPanel();
    dragHandle(400);
    ASSERT_EQ(bottom->height(), 110);
    for (int round = 0; round < 2; ++round) {
        clickEditor(1);
        ASSERT_EQ(project.panelMode(), PanelMode::curves);
        auto* curves = window->findChild<GraphPanel*>();
        ASSERT_NE(curves, nullptr);
        EXPECT_GT(bottom->height(), 110) << round;
        EXPECT_EQ(bottom->height(), bottom->minimumSizeHint().height()) << round;
        EXPECT_GE(curves->height(), curves->minimumSizeHint().height()) << round;
        clickEditor(0);
        ASSERT_EQ(project.panelMode(), PanelMode::timeline);
        EXPECT_EQ(bottom->height(), 110) << round;
        EXPECT_EQ(Prefs::shared().value(QStringLiteral("timelineHeight")).toDouble(), 110) << round;
    }
}

// Dragged down as far as it goes in the smallest window, the panel keeps what the curves
// editor needs: the value labels never print over each other and the keys at both ends
// of the range are whole inside what the column shows.
TEST_F(CurvesWindow, AtItsLeastHeightTheEditorKeepsItsLabelsApartAndItsKeysWhole) {
    layer().setTrack(Param::posX, {test::key(0, -40), test::key(kDuration, 40)});
    GraphPanel* panel = open(kWindowSizes[1]);
    ASSERT_NE(panel, nullptr);
    dragHandle(400);
    QWidget* bottom = window->content()->bottomPanel();
    EXPECT_GT(bottom->height(), 110);
    EXPECT_EQ(bottom->height(), bottom->minimumSizeHint().height());
    EXPECT_EQ(Prefs::shared().value(QStringLiteral("timelineHeight")).toDouble(), bottom->height());
    EXPECT_GE(panel->height(), panel->minimumSizeHint().height());

    GraphCanvas* canvas = panel->canvas();
    QWidget* viewport = panel->column()->viewport();
    for (const Keyframe& k : keys()) {
        const QRectF square = keySquare(canvas->plot().point(k.time, k.value));
        EXPECT_TRUE(QRectF(canvas->rect()).contains(square)) << k.time;
        EXPECT_TRUE(QRectF(viewport->rect()).contains(square.translated(canvas->mapTo(viewport, QPoint(0, 0)))))
            << k.time;
    }

    // The labels' strip, right of the keys at 0 s: grey ink (the curve is the accent's
    // violet, the playhead red) in runs no taller than one label's digits.
    const QImage shot = test::grabbed(*canvas);
    const int x0 = static_cast<int>(canvas->plot().left + kPickedKeyHalfSide + 2), x1 = x0 + 22;
    const QRgb ground = shot.pixel(x1 + 40, 2);
    std::vector<int> rows;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb c = shot.pixel(x, y);
            if (std::abs(qRed(c) - qBlue(c)) < 24 && qGray(c) > qGray(ground) + 50) {
                rows.push_back(y);
                break;
            }
        }
    ASSERT_FALSE(rows.empty()) << "no value label drawn";
    int runStart = rows.front(), labels = 1;
    for (std::size_t i = 1; i <= rows.size(); ++i) {
        if (i < rows.size() && rows[i] == rows[i - 1] + 1) continue;
        EXPECT_LE(rows[i - 1] - runStart + 1, 9) << "labels print over each other at rows " << runStart << "…"
                                                  << rows[i - 1];
        if (i < rows.size()) {
            runStart = rows[i];
            ++labels;
        }
    }
    EXPECT_GE(labels, 2);

    // Back on the timeline, which needs no more, the panel goes down to 110.
    project.setPanelMode(PanelMode::timeline);
    turns(6);
    dragHandle(200);
    EXPECT_EQ(window->content()->bottomPanel()->height(), 110);
}

// The key bar, its handle fields shown, lies whole inside the canvas column at the
// window's default size and at its least.
TEST_F(CurvesWindow, TheKeyBarWithItsHandleFieldsLiesInsideTheColumn) {
    for (const QSize size : kWindowSizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        layer().setTrack(Param::posX, {test::key(0, 0), test::key(kDuration, 100)});
        project.setSelectedKey(KeyRef{layer().id(), Param::posX, keys()[0].id});
        GraphPanel* panel = open(size);
        ASSERT_NE(panel, nullptr);
        GraphKeyBar* bar = panel->keyBar();
        ASSERT_TRUE(bar->isVisible());
        ASSERT_TRUE(bar->handleFields()->isVisible());
        EXPECT_TRUE(panel->column()->rect().contains(bar->geometry()))
            << bar->geometry().x() << "," << bar->geometry().width() << " in " << panel->column()->width();
        window.reset();
    }
}

// The main window's layout: the bottom-panel handle and growth, the side column's tabs,
// "No layer selected", the canvas fit, and staying bound after undo and open.
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/LayersPanel.h"
#include "editor/Prefs.h"
#include "editor/StudioCanvas.h"
#include "editor/Watch.h"

#include "EditorTestUtil.h"
#include "TestApp.h"
#include "document/History.h"
#include "document/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::testing;

namespace {

// A bottom panel whose editor needs as much height as the real ones may: none on the
// timeline, 180 pt for the curves and 240 for the sound links.
class EditorsPanel : public QWidget {
public:
    EditorsPanel(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
        watch(this, project_, {ProjectModel::Field::panelMode}, [this] { updateGeometry(); });
    }
    QSize minimumSizeHint() const override {
        switch (project_.panelMode()) {
        case PanelMode::timeline: return {0, 0};
        case PanelMode::curves: return {0, 180};
        case PanelMode::audio: return {0, 240};
        }
        return {};
    }

private:
    ProjectModel& project_;
};

// A view with a plain bottom panel and side panels that name what they show.
struct View : ::testing::Test {
    std::unique_ptr<ProjectModel> project = projectWithLayers(2);
    std::unique_ptr<ContentView> view;
    int inspectorsMade = 0;
    BottomPanelFactory bottom = [](ProjectModel&, QWidget* parent) { return new QWidget(parent); };

    void make(double storedHeight = 250) {
        Prefs::shared().setMemoryOnly(true);
        Prefs::shared().setOverlay("timelineHeight", storedHeight);
        Prefs::shared().setOverlay("sideTab", "layer");
        SidePanels side;
        side.inspector = [this](ProjectModel& p, const QUuid& id, QWidget* parent) -> QWidget* {
            ++inspectorsMade;
            auto* label = new QLabel(p.layer(id)->name(), parent);
            label->setObjectName("inspector");
            return label;
        };
        side.canvasPanel = [](ProjectModel&, QWidget* parent) -> QWidget* {
            auto* label = new QLabel("canvas panel", parent);
            label->setObjectName("canvasPanel");
            return label;
        };
        view = std::make_unique<ContentView>(*project, bottom, side);
        view->resize(1320, 860);
        view->show();
        settle();
    }
    QString sideContent() const {
        auto* label = qobject_cast<QLabel*>(view->sideColumn()->content());
        return label ? label->objectName() + ":" + label->text() : QString();
    }
    // Drags the handle by `dy` in real mouse events (global coordinates measure the drag).
    void dragHandle(int dy) {
        QWidget* grip = view->handleGrip();
        const QPoint start(grip->width() / 2, grip->height() / 2);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(0, dy / 2));
        QTest::mouseMove(grip, start + QPoint(0, dy));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(0, dy));
        settle();
    }
};

} // namespace

TEST_F(View, DraggingTheHandleResizesTheBottomPanelWithinItsLimits) {
    make();
    EXPECT_EQ(view->bottomPanel()->height(), 250);
    dragHandle(-50);
    EXPECT_EQ(storedTimelineHeight(), 300);
    EXPECT_EQ(view->bottomPanel()->height(), 300);
    dragHandle(250); // 300 - 250 = 50, below the limit
    EXPECT_EQ(storedTimelineHeight(), 110);
    dragHandle(-500);
    EXPECT_EQ(storedTimelineHeight(), 520);
    EXPECT_EQ(view->bottomPanel()->height(), 520);
}

// In the least window the columns leave the panel 339 pt: a drag past that stores what
// is shown, and every later drag moves the panel at once, also from a stored height the
// window has no room for.
TEST_F(View, ADragStoresTheHeightShownAndMovesThePanelAtOnce) {
    for (const double stored : {250.0, 510.0}) {
        make(stored);
        view->resize(1040, 640);
        settle();
        if (stored == 250) {
            dragHandle(-200); // past the room
            EXPECT_EQ(view->bottomPanel()->height(), 339);
            EXPECT_EQ(storedTimelineHeight(), 339);
        }
        const int before = view->bottomPanel()->height();
        ASSERT_EQ(before, 339) << stored;
        dragHandle(100);
        EXPECT_EQ(view->bottomPanel()->height(), 239) << stored;
        EXPECT_EQ(storedTimelineHeight(), 239) << stored;
        dragHandle(-30);
        EXPECT_EQ(view->bottomPanel()->height(), 269) << stored;
        EXPECT_EQ(storedTimelineHeight(), 269) << stored;
    }
}

// In the least window (1040 x 700, its content 640 tall) the user drags the panel to its
// least height: each editor shows it raised only to what that editor needs, and going
// back shows the height set again; the height set is what is stored all along. A height
// every editor has room in stays through every switch.
TEST_F(View, TheHeightTheUserSetSurvivesEditorSwitches) {
    bottom = [](ProjectModel& p, QWidget* parent) { return new EditorsPanel(p, parent); };
    make();
    view->resize(1040, 640);
    settle();
    dragHandle(300);
    ASSERT_EQ(storedTimelineHeight(), 110);
    const auto switchTo = [&](PanelMode mode) {
        project->setPanelMode(mode);
        settle();
        return view->bottomPanel()->height();
    };
    EXPECT_EQ(view->bottomPanel()->height(), 110);
    EXPECT_EQ(switchTo(PanelMode::curves), 180);
    EXPECT_EQ(switchTo(PanelMode::timeline), 110);
    EXPECT_EQ(switchTo(PanelMode::audio), 240);
    EXPECT_EQ(switchTo(PanelMode::curves), 180);
    EXPECT_EQ(switchTo(PanelMode::timeline), 110);
    EXPECT_EQ(storedTimelineHeight(), 110);

    dragHandle(-190); // 300 tall
    ASSERT_EQ(storedTimelineHeight(), 300);
    for (const PanelMode mode : {PanelMode::curves, PanelMode::audio, PanelMode::timeline})
        EXPECT_EQ(switchTo(mode), 300);
    // A drag in an editor stores the height it shows, no less than that editor needs.
    switchTo(PanelMode::audio);
    dragHandle(200);
    EXPECT_EQ(storedTimelineHeight(), 240);
    EXPECT_EQ(switchTo(PanelMode::timeline), 240);
    // A height stored lower than 110 (from the preferences) shows as stored on the timeline.
    Prefs::shared().setValue("timelineHeight", 60.0);
    settle();
    EXPECT_EQ(view->bottomPanel()->height(), 60);
    EXPECT_EQ(switchTo(PanelMode::curves), 180);
    EXPECT_EQ(switchTo(PanelMode::timeline), 60);
}

// A stored panel taller than the window has room for (a 600-pt height from the command
// line, 520 in the least window) is shown as tall as the room under the columns' least
// height allows: the whole panel lies inside the window.
TEST_F(View, ThePanelNeverRunsPastTheWindow) {
    const struct {
        double stored;
        int viewHeight, shown;
    } cases[] = {{600, 860, 559}, {600, 640, 339}, {520, 662, 361}, {250, 640, 250}, {520, 900, 520}};
    for (const auto& c : cases) {
        make(c.stored);
        view->resize(1040, c.viewHeight);
        settle();
        const QRect panel = view->bottomPanel()->geometry();
        EXPECT_EQ(panel.height(), c.shown) << c.stored << " in " << c.viewHeight;
        EXPECT_EQ(panel.bottom(), view->height() - 1) << c.stored << " in " << c.viewHeight;
        EXPECT_GE(view->splitter()->height(), 300);
        EXPECT_EQ(view->handleLine()->geometry().bottom() + 1, panel.top());
    }
}

TEST_F(View, AHeightThatIsNotANumberReadsAsTheDefault) {
    make(std::nan(""));
    EXPECT_EQ(view->bottomPanel()->height(), 250);
}

TEST_F(View, SideColumnShowsTheInspectorOfTheSelectedLayerOrThePlaceholder) {
    make();
    EXPECT_EQ(sideContent(), "inspector:L1");
    project->setSelectedID(std::nullopt);
    settle();
    EXPECT_TRUE(view->sideColumn()->content()->findChild<QLabel*>() != nullptr);
    bool placeholder = false;
    for (auto* l : view->sideColumn()->content()->findChildren<QLabel*>())
        placeholder |= l->text() == "No layer selected";
    EXPECT_TRUE(placeholder);
    project->setSelectedID(QUuid::createUuid()); // names no layer
    settle();
    EXPECT_NE(sideContent(), "inspector:L1");

    project->setSelectedID(project->layers()[1]->id());
    settle();
    EXPECT_EQ(sideContent(), "inspector:L2");
    QTest::mouseClick(view->sideColumn()->canvasTab(), Qt::LeftButton);
    settle();
    EXPECT_EQ(Prefs::shared().stringValue("sideTab", ""), "canvas");
    EXPECT_EQ(sideContent(), "canvasPanel:canvas panel");
    EXPECT_TRUE(view->sideColumn()->canvasTab()->isChecked());
    EXPECT_FALSE(view->sideColumn()->layerTab()->isChecked());
    Prefs::shared().setValue("sideTab", ""); // any other value shows the Layer tab, no segment marked
    settle();
    EXPECT_EQ(sideContent(), "inspector:L2");
    EXPECT_FALSE(view->sideColumn()->layerTab()->isChecked() || view->sideColumn()->canvasTab()->isChecked());
}

TEST_F(View, TheInspectorFollowsItsLayerAcrossUndoAndOpen) {
    make();
    History& history = History::of(*project);
    history.resetHistory();
    project->layers()[1]->setName("Edited");
    history.housekeeping(false);
    history.undo();
    settle();
    EXPECT_EQ(sideContent(), "inspector:L1");
    EXPECT_EQ(inspectorsMade, 1) << "same layer id after undo: the inspector is kept";

    auto other = projectWithLayers(1);
    other->layers()[0]->setName("Opened");
    const QString path = QString::fromStdString((orvaneTestRoot() / "content-view.orvane").string());
    ASSERT_TRUE(writeProject(*other, path));
    ASSERT_TRUE(readProject(*project, path));
    settle();
    EXPECT_EQ(sideContent(), "inspector:Opened");
}

TEST_F(View, TheCanvasKeepsTheProjectsAspectRatio) {
    make();
    project->setCanvas(1920, 1080);
    settle();
    const QRect c = view->canvasColumn()->canvas()->geometry();
    EXPECT_NEAR(double(c.width()) / c.height(), 16.0 / 9.0, 0.01);
    EXPECT_GE(c.left(), 8);
    EXPECT_LE(c.right(), view->canvasColumn()->width() - 8);
    // The columns keep their limits.
    EXPECT_GE(view->layersPanel()->width(), 160);
    EXPECT_LE(view->layersPanel()->width(), 260);
    EXPECT_GE(view->sideColumn()->width(), 330);
    EXPECT_LE(view->sideColumn()->width(), 420);
}

// The live canvas and the path editor over it, with real widgets.
#include "editor/CanvasColumn.h"
#include "editor/PathEditor.h"
#include "editor/StudioCanvas.h"

#include "EditorTestUtil.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "ScreenScale.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::testing;

namespace {

long brightness(const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) sum += qGray(image.pixel(x, y));
    return sum;
}

struct Canvas : ::testing::Test {
    std::unique_ptr<ProjectModel> project = ProjectModel::demo();
    std::unique_ptr<StudioCanvas> canvas;
    void SetUp() override {
        canvas = std::make_unique<StudioCanvas>(*project);
        canvas->resize(400, 400);
        canvas->show();
        settle();
        ASSERT_TRUE(canvas->waitForCurrentFrame());
    }
    // Lets the changes made come through, and waits for their frame.
    void shown() {
        settle();
        ASSERT_TRUE(canvas->waitForCurrentFrame());
    }
};

} // namespace

TEST_F(Canvas, RendersTheFrameAtTheWidgetsPixelSize) {
    ASSERT_FALSE(canvas->image().isNull());
    EXPECT_EQ(canvas->image().size(), QSize(400, 400) * canvas->devicePixelRatioF());
    EXPECT_GT(brightness(canvas->image()), 0);
    // The hairline outline inside the edge: white at 12 % over the black background.
    const QColor edge = pixelAt(*canvas, {0, 200});
    EXPECT_GT(edge.red(), 20);
    EXPECT_LT(edge.red(), 45);
}

TEST_F(Canvas, ManyChangesInOneTurnMakeOneRequest) {
    const int before = canvas->requests();
    for (int i = 0; i < 10; ++i) project->setTime(1 + i * 0.1);
    project->layers()[0]->setVisible(false);
    shown();
    EXPECT_EQ(canvas->requests(), before + 1);
    // A name is not part of the picture.
    project->layers()[1]->setName("Renamed");
    shown();
    EXPECT_EQ(canvas->requests(), before + 1);
}

TEST_F(Canvas, HidingEveryLayerLeavesTheBackground) {
    for (const auto& l : project->layers()) l->setVisible(false);
    shown();
    EXPECT_EQ(brightness(canvas->image().copy(10, 10, 380, 380)), 0);
}

TEST_F(Canvas, FollowsLayersReplacedByUndo) {
    History& history = History::of(*project);
    history.resetHistory();
    for (const auto& l : project->layers()) l->setVisible(false);
    history.housekeeping(false);
    history.undo();
    shown();
    const long lit = brightness(canvas->image());
    EXPECT_GT(lit, 0);
    // The new layer objects still drive the canvas.
    for (const auto& l : project->layers()) l->setVisible(false);
    shown();
    EXPECT_LT(brightness(canvas->image()), lit / 10);
}

// On a high-density screen every frame shows the whole picture, finer: the frame after a
// playhead step is made in device pixels as the first one was, never a part of it drawn
// in logical units into the picture the last frame left.
TEST_F(Canvas, EveryFrameAtADisplayScaleShowsTheWholePicture) {
    const double times[] = {3.0, 3.5, 4.2, 5.0, 6.1, 7.3};
    for (const double scale : test::kScreenScales) {
        const auto d = test::scaledAgainstScaleOne(
            canvas.get(), scale, 5, [&](int i) { project->setTime(times[i]); }, [&] {
                settle();
                EXPECT_TRUE(canvas->waitForCurrentFrame());
            });
        EXPECT_TRUE(test::samePictureAtScale(d))
            << "at scale " << scale << ": mean " << d.mean << ", worst block " << d.worst;
        EXPECT_TRUE(canvas->waitForCurrentFrame());
        EXPECT_TRUE(canvas->image().size() == canvas->size())
            << "back at scale 1: " << canvas->image().width() << " x " << canvas->image().height();
    }
}

// Moved to a screen of another density, the canvas makes its frame again at that
// screen's ratio, without waiting for the project to change; and again when it is
// resized there.
TEST_F(Canvas, AMoveToAnotherScreenRendersAtThatScreensRatio) {
    ASSERT_TRUE(test::moveToScale(canvas.get(), 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->image().size() == QSize(800, 800); }, 5000))
        << canvas->image().width() << " x " << canvas->image().height();
    EXPECT_EQ(canvas->image().devicePixelRatio(), 2.0);
    canvas->resize(300, 200);
    shown();
    EXPECT_EQ(canvas->image().size(), QSize(600, 400));
    ASSERT_TRUE(test::moveToScale(canvas.get(), 1.5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->image().size() == QSize(450, 300); }, 5000));
    ASSERT_TRUE(test::moveToScale(canvas.get(), 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->image().size() == QSize(300, 200); }, 5000));
    EXPECT_EQ(canvas->image().devicePixelRatio(), 1.0);
}

// The path editor's overlay at a display scale: its dimming, path and handles lie where
// they lie at scale 1, after the points have changed a few times.
TEST_F(Canvas, PathEditorOverlayAtADisplayScale) {
    LayerModel& layer = *project->selectedLayer();
    project->setPathEditing(true);
    settle();
    PathEditor* editor = canvas->pathEditor();
    ASSERT_TRUE(editor);
    const auto points = [](int i) {
        PointList pts;
        for (int k = 0; k < 6 + i; ++k) pts.push_back({std::cos(k * 1.1 + i) * 0.8, std::sin(k * 0.9) * 0.7});
        return pts;
    };
    for (const double scale : {1.5, 2.0}) {
        const auto d = test::scaledAgainstScaleOne(
            canvas.get(), scale, 4, [&](int i) { layer.setPathPoints(points(i)); }, [&] {
                settle();
                EXPECT_TRUE(canvas->waitForCurrentFrame());
            });
        EXPECT_TRUE(test::samePictureAtScale(d))
            << "at scale " << scale << ": mean " << d.mean << ", worst block " << d.worst;
    }
}

TEST_F(Canvas, PathEditorAppearsWhileEditingAndClicksAddPoints) {
    EXPECT_FALSE(canvas->pathEditor());
    LayerModel& layer = *project->selectedLayer();
    layer.setPathPoints({});
    project->setPathEditing(true);
    settle();
    PathEditor* editor = canvas->pathEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->geometry(), canvas->rect());
    EXPECT_FALSE(editor->undoButton()->isEnabled());
    EXPECT_FALSE(editor->clearButton()->isEnabled());

    // A click appends the point under the pointer; it shows as the accent disc.
    const QPoint click(300, 250);
    QTest::mouseClick(editor, Qt::LeftButton, {}, click);
    settle();
    ASSERT_EQ(layer.pathPoints()->size(), 1u);
    const Point shown = editor->view().show(layer.pathPoints()->front());
    EXPECT_NEAR(shown.x, 300, 1e-6);
    EXPECT_NEAR(shown.y, 250, 1e-6);
    const QColor disc = pixelAt(*editor, click);
    EXPECT_GT(disc.blue(), 200);
    EXPECT_LT(disc.green(), 140);
    EXPECT_TRUE(editor->undoButton()->isEnabled());

    // Dragging the point moves it.
    QTest::mousePress(editor, Qt::LeftButton, {}, click);
    QTest::mouseMove(editor, QPoint(320, 260));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(320, 260));
    settle();
    ASSERT_EQ(layer.pathPoints()->size(), 1u);
    EXPECT_NEAR(editor->view().show(layer.pathPoints()->front()).x, 320, 1e-6);

    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(200, 300));
    settle();
    EXPECT_EQ(layer.pathPoints()->size(), 2u);
    QTest::mouseClick(editor->undoButton(), Qt::LeftButton);
    EXPECT_EQ(layer.pathPoints()->size(), 1u);
    QTest::mouseClick(editor->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(layer.pathPoints()->empty());
    // A click on the bar is not a point.
    QTest::mouseClick(editor->controlBar(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(layer.pathPoints()->empty());

    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(project->pathEditing());
    EXPECT_FALSE(canvas->pathEditor());
}

TEST_F(Canvas, PathEditorGoesWithTheSelection) {
    project->setPathEditing(true);
    settle();
    ASSERT_TRUE(canvas->pathEditor());
    project->setSelectedID(std::nullopt);
    settle();
    EXPECT_FALSE(canvas->pathEditor());
    project->setSelectedID(project->layers()[1]->id());
    settle();
    ASSERT_TRUE(canvas->pathEditor());
    EXPECT_EQ(canvas->pathEditor()->layerId(), project->layers()[1]->id());
}

// The bar over the path editor at every canvas column the window can give and every
// canvas shape: its three buttons lie whole inside the column, at their own widths, and
// "Done" ends editing when clicked; the caption gives way first. Return ends editing
// right after editing starts, without a click on the canvas first.
TEST(PathEditorBar, ButtonsStayWholeAndUsableInEveryColumn) {
    const struct {
        int w, h;        // the canvas column
        int cw, ch;      // the canvas
    } cases[] = {
        {778, 610, 1080, 1080}, // the default window, a square canvas
        {778, 340, 1080, 1080}, // a 520-pt bottom panel
        {500, 400, 1080, 1080}, // the least window
        {778, 610, 1080, 1920}, // 9:16
        {380, 300, 1080, 1920}, // the least column, 9:16
        {380, 300, 64, 8192},   // a hair-thin canvas
        {380, 300, 8192, 64},
    };
    for (const double scale : {1.0, 2.0})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " canvas " + std::to_string(c.cw) + "x" +
                     std::to_string(c.ch) + " at scale " + std::to_string(scale));
        auto project = ProjectModel::demo();
        project->setCanvas(c.cw, c.ch);
        CanvasColumn column(*project);
        column.resize(c.w, c.h);
        if (scale != 1.0) {
            ASSERT_TRUE(test::moveToScale(&column, scale));
        }
        column.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
        project->setPathEditing(true);
        settle();
        PathEditor* editor = column.canvas()->pathEditor();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->controlBar()->isVisible());
        for (QPushButton* b : {editor->undoButton(), editor->clearButton(), editor->doneButton()}) {
            const QRect r(b->mapTo(&column, QPoint(0, 0)), b->size());
            EXPECT_TRUE(column.rect().contains(r)) << b->text().toStdString() << " lies at " << r.x() << "," << r.y();
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is squeezed";
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
        }
        // The caption is shown whole: all its words, on as many lines as it needs, in the
        // bar and in the column.
        const QLabel* caption = editor->caption();
        EXPECT_TRUE(caption->isVisible());
        EXPECT_EQ(caption->text(),
                  QStringLiteral("Drawing path: click to add points, drag to sketch or move a point"));
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
        const QRect text(caption->mapTo(&column, QPoint(0, 0)), caption->size());
        EXPECT_TRUE(column.rect().contains(text)) << "the caption lies at " << text.x() << "," << text.y();
        EXPECT_TRUE(editor->controlBar()->geometry().contains(text));
        for (QPushButton* b : {editor->undoButton(), editor->clearButton(), editor->doneButton()})
            EXPECT_FALSE(text.intersects(QRect(b->mapTo(&column, QPoint(0, 0)), b->size()))) << b->text().toStdString();
        // Return, at once.
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        EXPECT_FALSE(project->pathEditing());
        // And "Done" by a click at its place.
        project->setPathEditing(true);
        settle();
        editor = column.canvas()->pathEditor();
        ASSERT_TRUE(editor);
        QPushButton* done = editor->doneButton();
        QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
        settle();
        EXPECT_FALSE(project->pathEditing());
    }
}

TEST(PathEditorBar, ReturnEndsEditingRightAfterItStarts) {
    auto project = ProjectModel::demo();
    CanvasColumn column(*project);
    column.resize(600, 500);
    column.show();
    column.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&column));
    project->setPathEditing(true);
    settle();
    ASSERT_TRUE(column.canvas()->pathEditor());
    // No click on the canvas: the key goes to whatever has the focus, as a user's would.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, Qt::Key_Return);
    settle();
    EXPECT_FALSE(project->pathEditing());
}

// The live canvas asks for one frame per event-loop turn whatever changed in it, has it
// drawn beside the window, and shows the newest finished frame: before its first, the
// background; once idle, the very pixels the export renderer draws of the project as it
// is (those --snapshot shows); never a frame an edit has superseded.
#include "editor/StudioCanvas.h"
#include "model/ProjectModel.h"
#include "model/ScreenLook.h"
#include "render/ExportFrame.h"
#include "render/Frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace orvane;

namespace {

class CanvasRenders : public ::testing::Test {
protected:
    void SetUp() override {
        project->setTime(2);
        canvas.resize(240, 240);
        settle();
        ASSERT_TRUE(canvas.waitForCurrentFrame());
        before = canvas.requests();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::unique_ptr<ProjectModel> project = ProjectModel::demo();
    StudioCanvas canvas{*project};
    int before = 0;
};

// The export renderer's picture of the project as it is now, at the canvas's pixel size.
QImage exportRenderOf(ProjectModel& project, const StudioCanvas& canvas) {
    QImage image;
    const QSize size = canvas.size() * canvas.devicePixelRatioF();
    EXPECT_TRUE(renderExportFrame(FrameData::build(project, project.time(), true), size.width(), size.height(), image));
    return image;
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

TEST_F(CanvasRenders, WaitingForTheCurrentFrameShowsTheNewFrame) {
    const QImage old = canvas.image().copy();
    project->setTime(5);
    EXPECT_FALSE(canvas.showsCurrentFrame());
    ASSERT_TRUE(canvas.waitForCurrentFrame());
    EXPECT_EQ(canvas.requests(), before + 1);
    EXPECT_NE(canvas.image(), old);
    settle();
    EXPECT_EQ(canvas.requests(), before + 1);
}

TEST_F(CanvasRenders, ProjectAndLayerChangesInOneTurnAskForOneFrame) {
    project->setTime(3);
    project->layers()[0]->setVisible(false);
    project->setTime(4);
    settle();
    ASSERT_TRUE(canvas.waitForCurrentFrame());
    EXPECT_EQ(canvas.requests(), before + 1);
    // A layer's name is not part of its picture.
    project->layers()[1]->setName("Renamed");
    settle();
    EXPECT_EQ(canvas.requests(), before + 1);
}

// Once idle the canvas shows exactly what the export renderer draws of the project (the
// picture --snapshot grabs), under a look and after edits, as shown on the screen: the
// widget's own picture is the frame but for its hairline edge.
TEST_F(CanvasRenders, OnceIdleItShowsTheExportRenderersPixels) {
    for (const LookPreset& preset : ScreenLook::presets())
        if (preset.name == "Phosphor") project->setLook(preset.look);
    project->layers()[1]->setVisible(false);
    project->setTime(3.3);
    settle();
    ASSERT_TRUE(canvas.waitForCurrentFrame());
    const QImage expected = exportRenderOf(*project, canvas);
    EXPECT_TRUE(samePixels(canvas.image(), expected));
    const QImage shown = canvas.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect inside(1, 1, expected.width() - 2, expected.height() - 2);
    EXPECT_TRUE(samePixels(shown.copy(inside), expected.copy(inside)));
}

// Before its first frame is back the canvas shows the project's background.
TEST(CanvasFirstFrame, BeforeItTheCanvasShowsTheBackground) {
    auto project = ProjectModel::demo();
    project->setBackground({0.2, 0.4, 0.6, 1});
    StudioCanvas canvas(*project);
    canvas.resize(120, 90);
    // No turn of the event loop yet: no frame was asked for.
    const QImage shown = canvas.grab().toImage();
    EXPECT_TRUE(canvas.image().isNull());
    EXPECT_EQ(QColor(shown.pixel(60, 45)), QColor::fromRgbF(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(QColor(shown.pixel(3, 3)), QColor::fromRgbF(0.2f, 0.4f, 0.6f));
}

// An edit while a frame draws supersedes it: the frame is never shown, and the one shown
// once idle is the edit's. No turn of the event loop passes between the two asks, so the
// first frame cannot have come back in between, however fast it is drawn.
TEST(CanvasSupersede, AFrameAnEditSupersedesIsNeverShown) {
    auto project = ProjectModel::demo();
    StudioCanvas canvas(*project);
    canvas.resize(200, 150);
    canvas.flush(); // the first frame is asked for and drawing
    ASSERT_FALSE(canvas.showsCurrentFrame());
    for (const auto& layer : project->layers()) layer->setVisible(false);
    canvas.flush(); // the edit's frame supersedes it
    ASSERT_TRUE(canvas.waitForCurrentFrame());
    EXPECT_EQ(canvas.requests(), 2);
    EXPECT_EQ(canvas.framesShown(), 1);
    EXPECT_TRUE(samePixels(canvas.image(), exportRenderOf(*project, canvas)));
}

} // namespace

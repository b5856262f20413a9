// The live canvas renders once per event-loop turn whatever changed in it, and flush()
// brings the picture up to date at once after any change it shows.
#include "editor/StudioCanvas.h"
#include "model/ProjectModel.h"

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
        before = canvas.renders();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    std::unique_ptr<ProjectModel> project = ProjectModel::demo();
    StudioCanvas canvas{*project};
    int before = 0;
};

TEST_F(CanvasRenders, FlushAfterAPlayheadWriteShowsTheNewFrame) {
    const QImage old = canvas.image().copy();
    project->setTime(5);
    canvas.flush();
    EXPECT_EQ(canvas.renders(), before + 1);
    EXPECT_NE(canvas.image(), old);
    settle();
    EXPECT_EQ(canvas.renders(), before + 1);
}

TEST_F(CanvasRenders, ProjectAndLayerChangesInOneTurnRenderOnce) {
    project->setTime(3);
    project->layers()[0]->setVisible(false);
    project->setTime(4);
    settle();
    EXPECT_EQ(canvas.renders(), before + 1);
    // A layer's name is not part of its picture.
    project->layers()[1]->setName("Renamed");
    settle();
    EXPECT_EQ(canvas.renders(), before + 1);
}

} // namespace

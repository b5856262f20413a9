// The bottom panel's hand-painted views at display scales above 1: the timeline's ruler,
// rows, waveform, markers and playhead, and the curves editor, after the playhead has
// moved a few times, against their pictures at scale 1.
#include "timeline/GraphPanel.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TimelineView.h"

#include "ScreenScale.h"
#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "document/FilePanels.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

using namespace orvane;

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The playhead's places: the one compared, then the steps taken at the display scale.
constexpr double kTimes[] = {2.0, 2.4, 3.1, 4.0, 5.5, 7.2};

void expectRightAtScales(QWidget& view, ProjectModel& project) {
    for (const double scale : {1.5, 2.0}) {
        const auto d = test::scaledAgainstScaleOne(
            &view, scale, 5, [&](int i) { project.setTime(kTimes[i]); }, settle);
        EXPECT_TRUE(test::samePictureAtScale(d))
            << "at scale " << scale << ": mean " << d.mean << ", worst block " << d.worst;
    }
}

} // namespace

// The demo's layers with a sound whose waveform swells and falls, the first layer's key
// rows open.
TEST(DisplayScale, TheTimelineIsDrawnRightAtEveryScale) {
    auto project = ProjectModel::demo();
    project->setMediaClock([] { return 0.0; });
    std::vector<float> peaks(3000);
    for (std::size_t i = 0; i < peaks.size(); ++i) peaks[i] = static_cast<float>(0.5 + 0.5 * std::sin(i * 0.05));
    project->setAudio(test::sound(8, peaks));
    ScriptedFilePanels panels;
    TimelinePanel panel(*project, addAudioCommand(panels, PlayerOutput::none), BottomEditors{});
    test::showAt(panel, 900, 300);
    settle();
    expectRightAtScales(panel, *project);
}

// A layer whose X has three keys, shown in the curves editor.
TEST(DisplayScale, TheCurvesAreDrawnRightAtEveryScale) {
    ProjectModel project;
    const LayerPtr layer = project.layers().front();
    layer->setTrack(Param::posX, {test::key(1, 0), test::key(3, 100, Ease::easeInOut), test::key(5, 40)});
    project.setSelectedID(layer->id());
    project.setGraphParam(Param::posX);
    GraphPanel panel(project, nullptr);
    test::showAt(panel, 900, 300);
    settle();
    expectRightAtScales(panel, project);
}

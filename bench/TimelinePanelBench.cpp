// The bottom panel's cost per played frame: the demo project with its sound, the first
// layer's key rows shown, the timeline zoomed in and following the playhead, the playhead
// stepping one frame per iteration, and the repaint that follows (the time readouts, the
// key rows, the playhead line and, while following, the scrolled track column).
#include "PlayedFrames.h"

#include "timeline/TimelinePanel.h"
#include "timeline/TimelineView.h"

#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

using namespace orvane;

// Argument: the timeline zoom.
void BM_TimelinePanelPlayedFrame(benchmark::State& state) {
    auto project = ProjectModel::demo();
    project->setAudio(bench::beatTrack());
    project->setTimelineZoom(static_cast<double>(state.range(0)));
    // Playing as far as the views can tell; the benchmark moves the playhead itself.
    project->seek(0);
    project->setIsPlaying(true);

    TimelinePanel panel(*project, {});
    panel.resize(1320, 250);   // the main window's width, the panel's default height
    panel.show();
    QCoreApplication::processEvents();
    bench::playFrames(state, *project);
    project->setIsPlaying(false);
    state.SetLabel(std::to_string(panel.timeline() ? panel.timeline()->rows().size() : 0) + " rows");
}
BENCHMARK(BM_TimelinePanelPlayedFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

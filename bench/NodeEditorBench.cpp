// The node editor's cost per played frame: the demo project with nine bands linked to
// twelve parameters, the playhead stepping one frame per iteration, and the repaint
// that follows (wires, spectra and meters only). Real time is what counts: a paint that
// waits on Qt's thread pool shows up there, not in CPU time, and most on a busy machine
// (compare a run under `taskset -c 0,1`).
#include "PlayedFrames.h"

#include "soundlinks/NodeEditor.h"
#include "soundlinks/rules/NodeRules.h"

#include "editor/Icons.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"
#include "sound/AudioLinks.h"
#include "sound/SampleAudio.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

namespace {

using namespace orvane;

std::unique_ptr<ProjectModel> linkedDemo() {
    auto project = ProjectModel::demo();
    project->setAudio(bench::beatTrack());
    for (std::size_t i = 0; i < 9; ++i) nodes::addPresetBand(*project, i);
    const Param params[] = {Param::rotation, Param::scale, Param::phase, Param::R0};
    std::size_t n = 0;
    for (const LayerPtr& layer : project->layers())
        for (Param p : params) link(*project, project->bands()[n++ % 9].id, LinkTarget::layer(layer->id(), p));
    return project;
}

void BM_NodeEditorPlayedFrame(benchmark::State& state) {
    auto project = linkedDemo();
    nodes::NodeEditor editor(*project, {});
    editor.resize(1320, 420);
    editor.show();
    QCoreApplication::processEvents();
    bench::playFrames(state, *project);
    state.SetLabel(std::to_string(project->links().size()) + " links");
}
BENCHMARK(BM_NodeEditorPlayedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The fixed demo project: three machine and kit looks staggered in time, a few keyed
// parameters, a swinging colour, a dissolve, a comet and two markers. The same call
// always gives the same project apart from fresh ids, so a demo frame is repeatable.
#include "Presets.h"
#include "ProjectModel.h"

namespace orvane {

namespace {

// Builds the layer for slot i from the first machine preset with exactly this name; without a
// match the layer keeps its defaults apart from the settings below.
LayerPtr demoLayer(int i, const QString& presetName) {
    auto layer = std::make_shared<LayerModel>(QUuid::createUuid());
    const QString separator = QStringLiteral(" \u00B7 ");
    const qsizetype cut = presetName.lastIndexOf(separator);
    // Keeps only what follows the last separator: "Kit · Petal Burst" becomes "Petal Burst".
    layer->setName(cut < 0 ? presetName : presetName.mid(cut + separator.size()));
    for (const Preset& p : Presets::machines()) {
        if (p.name == presetName) {
            p.apply(*layer);
            break;
        }
    }
    // Set after the preset is applied, so these values win over its own. Slots 0, 1 and 2 get the
    // clips 0 to 3, 3 to 6 and 6 to 9.
    layer->setPenHead(false);
    layer->setClipStart(3.0 * i);
    layer->setClipEnd(3.0 * i + 3);
    if (i == 2) {
        // Guide and arm shrink by the same factor, which keeps their proportion.
        layer->setGuideRadius(0.45 * layer->guideRadius());
        layer->setR0(0.45 * layer->R0());
        layer->setColorA(RGBA{139 / 255.0, 107 / 255.0, 1, 1});
        layer->setStrokeWidth(2);
    }
    return layer;
}

Keyframe demoKey(double time, double value, Ease ease) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::nullopt};
}

// The colour travels in the optional field; the numeric value is a mere 0.
Keyframe demoColorKey(double time, RGBA c) {
    return Keyframe{QUuid::createUuid(), time, 0, Ease::linear, c, std::nullopt};
}

} // namespace

std::unique_ptr<ProjectModel> ProjectModel::demo() {
    auto project = std::make_unique<ProjectModel>();
    std::vector<LayerPtr> layers{
        demoLayer(0, QStringLiteral("Machine \u00B7 Moir\u00E9 Bundle")),
        demoLayer(1, QStringLiteral("Kit \u00B7 Petal Burst")),
        demoLayer(2, QStringLiteral("Kit \u00B7 8-Point Star")),
    };
    // The vector is passed without a move because the references below are taken from it.
    project->setLayers(layers);

    LayerModel& first = *layers[0];
    first.setTrack(Param::rotation, {demoKey(0, 0, Ease::easeInOut), demoKey(9, 90, Ease::linear)});
    // The last scale key sits at 3, exactly where this layer's clip ends, while the rotation runs
    // on to 9.
    first.setTrack(Param::scale, {demoKey(0, 70, Ease::easeOut), demoKey(3, 100, Ease::linear)});

    LayerModel& second = *layers[1];
    second.setDissolve(true);
    second.setOutStart(7);
    second.setOutEnd(9.5);
    second.setComet(true);
    // Undoes the false that demoLayer() set.
    second.setPenHead(true);

    first.setTrack(Param::colorA, {demoColorKey(0, RGBA{6 / 255.0, 182 / 255.0, 212 / 255.0, 1}),
                                   demoColorKey(2, RGBA{225 / 255.0, 29 / 255.0, 143 / 255.0, 1})});
    first.setLoopMode(Param::colorA, LoopMode::pingPong);

    // The markers stand where the second and third clips start.
    project->setMarkers({Marker{QUuid::createUuid(), 3}, Marker{QUuid::createUuid(), 6}});
    project->setSelectedID(first.id());
    return project;
}

} // namespace orvane

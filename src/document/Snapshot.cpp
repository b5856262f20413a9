/*
 * Converts between a live project and the plain data that stands for it, in both directions.
 * Taking a snapshot reads the project's fields and then each layer through the shared list of
 * layer fields; applying one builds the layers first and then sets the project piece by piece. The
 * order while applying matters: selections are checked against the new links and layers, and the
 * playhead against the new duration. The default sound loader sits in one slot shared by the whole
 * process.
 */
#include "document/Snapshot.h"

#include "document/LayerContent.h"
#include "document/LayerFields.h"
#include "model/Numeric.h"
#include "sound/Audio.h"

#include <algorithm>
#include <limits>

namespace orvane {

namespace {

std::string paramKey(Param p) { return std::string(toString(p)); }

// Clamps before narrowing, so an oversized value stays at the limit instead of wrapping:
// 3000000000 becomes 2147483647.
int saturatingInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Created on first use and returned by reference, so an assignment through it changes what later
// callers get.
SoundLoader& soundLoaderSlot() {
    static SoundLoader loader = loadSoundForProject;
    return loader;
}

} // namespace

LayerData snapshotLayer(const LayerModel& layer) {
    LayerData d;
    forEachLayerField([&](const auto& f) {
        constexpr auto kind = std::remove_cvref_t<decltype(f)>::kind;
        const auto& v = modelValue(f, layer);
        auto& out = f.of(d);
        if constexpr (kind == LayerFieldKind::paramMap) {
            v.forEach([&](Param p, const auto& x) { out.emplace(paramKey(p), x); });
        } else if constexpr (kind == LayerFieldKind::path) {
            // The points are copied one by one, so the snapshot shares no storage with the layer;
            // the pointer must not be null here.
            out.reserve(v->size());
            for (const Point& pt : *v) out.push_back({pt.x, pt.y});
        } else {
            out = v;
        }
    });
    return d;
}

ProjectData snapshotProject(const ProjectModel& project) {
    ProjectData d = snapshotFields(project);
    d.layers.reserve(project.layers().size());
    for (const LayerPtr& l : project.layers()) d.layers.push_back(snapshotLayer(*l));
    return d;
}

// Fills everything but the layers, which stay empty for snapshotProject to add.
ProjectData snapshotFields(const ProjectModel& project) {
    ProjectData d;
    d.version = kProjectFormatVersion;
    d.duration = project.duration();
    d.loop = project.loop();
    d.markers = project.markers();
    // Stable, so markers at the same time keep the project's order; only the copy is sorted.
    std::stable_sort(d.markers.begin(), d.markers.end(),
                     [](const Marker& a, const Marker& b) { return a.time < b.time; });
    // The shorter side, 1080 for a 1920 by 1080 canvas; applyProject falls back to it only when
    // either canvas side is absent.
    d.exportResolution = std::min(project.canvasW(), project.canvasH());
    d.exportFPS = project.fps();
    d.exportProRes = project.exportCodec() == VideoCodec::prores;
    // A recorded sound wins over the loaded track, and a sound that cannot be played still keeps
    // its path in the data.
    const SoundLoading* sounds = SoundLoading::find(project);
    const auto recorded = sounds ? sounds->recorded() : std::nullopt;
    if (recorded) d.audioPath = recorded->path;
    else if (project.audio()) d.audioPath = project.audio()->path;
    else if (project.unplayableSound()) d.audioPath = project.unplayableSound()->path;
    d.canvasW = project.canvasW();
    d.canvasH = project.canvasH();
    d.background = project.background();
    d.look = project.look();
    d.exportScale = project.exportScale();
    d.exportCodec = project.exportCodec();
    d.bands = project.bands();
    d.links = project.links();
    std::map<std::string, Point> nodes;
    for (const auto& [k, p] : project.nodePositions()) nodes.emplace(k.toStdString(), p);
    d.nodePositions = std::move(nodes);
    // Follows the same precedence as the path, so both describe one sound; without a sound the
    // offset stays unset and is applied as 0.
    if (recorded) d.audioOffset = recorded->offset;
    else if (project.namesSound()) d.audioOffset = project.audioOffset();
    return d;
}

std::shared_ptr<LayerModel> makeLayer(const LayerData& data) { return makeLayer(LayerContent::of(data)); }

LoadedSound loadSoundForProject(const QString& path) {
    auto loaded = loadAudioTrack(path, kWaveformBuckets, PlayerOutput::defaultDevice);
    if (!loaded.ok() || !loaded.value) return LoadedSound::failed(loaded.error);
    return std::shared_ptr<AudioTrack>(std::move(loaded.value));
}

// An empty loader puts the built-in one back, so callers can invoke the slot without testing it.
void setDefaultSoundLoader(SoundLoader loader) {
    soundLoaderSlot() = loader ? std::move(loader) : SoundLoader(loadSoundForProject);
}

const SoundLoader& defaultSoundLoader() { return soundLoaderSlot(); }

// All layers are built before the project is touched, so an exception while building them leaves
// it unchanged.
void applyProject(ProjectModel& project, const ProjectData& data, const SoundLoader& loader) {
    std::vector<LayerPtr> layers;
    layers.reserve(data.layers.size());
    for (const LayerData& l : data.layers) layers.push_back(makeLayer(l));
    applyProject(project, data, std::move(layers), loader);
}

// Uses the layers handed in and ignores data.layers.
void applyProject(ProjectModel& project, const ProjectData& data, std::vector<LayerPtr> layers,
                  const SoundLoader& loader) {
    project.pause();

    project.setDuration(data.duration);
    project.setLoop(data.loop);
    project.setMarkers(data.markers);

    // Older files have only the shorter side: they open square.
    if (data.canvasW && data.canvasH)
        project.setCanvas(saturatingInt(*data.canvasW), saturatingInt(*data.canvasH));
    else
        project.setCanvas(saturatingInt(data.exportResolution), saturatingInt(data.exportResolution));

    // Absent values become fixed defaults, so nothing of the project's previous state shows
    // through.
    project.setBackground(data.background.value_or(RGBA{0, 0, 0, 1}));
    project.setLook(data.look.value_or(ScreenLook::clean));
    project.setExportScale(data.exportScale.value_or(1.0));
    // The older flag decides only when no codec is given.
    project.setExportCodec(data.exportCodec.value_or(data.exportProRes ? VideoCodec::prores : VideoCodec::h264));

    project.setBands(data.bands.value_or(std::vector<AudioBand>{}));
    project.setLinks(data.links.value_or(std::vector<AudioLink>{}));
    std::map<QString, Point> nodes;
    if (data.nodePositions)
        for (const auto& [k, p] : *data.nodePositions) nodes.emplace(textFromUtf8(k), p);
    project.setNodePositions(std::move(nodes));

    if (const auto& sel = project.selectedLinkID()) {
        const auto& links = project.links();
        if (std::none_of(links.begin(), links.end(), [&](const AudioLink& l) { return l.id == *sel; }))
            project.setSelectedLinkID(std::nullopt);
    }

    // Clamped in 64 bits before the cast: 0 becomes 1 and 120 becomes 60.
    project.setFpsUnchecked(static_cast<int>(std::clamp<std::int64_t>(data.exportFPS, 1, 60)));

    project.setLayers(std::move(layers));

    // A selection survives if a new layer has its id; otherwise the first layer is selected, or
    // none when there are no layers.
    const auto& sel = project.selectedID();
    if (!sel || !project.layer(*sel))
        project.setSelectedID(project.layers().empty() ? std::nullopt
                                                       : std::optional<QUuid>(project.layers().front()->id()));

    SoundLoading::of(project).applyRecorded(data.audioPath, data.audioOffset.value_or(0.0), loader);

    // Needs the new duration already set: a playhead at 12 moves to 8 when the project now lasts
    // 8.
    project.setTime(std::min(project.time(), project.duration()));
    project.setPathEditing(false);
    if (project.selectedKey() && !project.pickedKey()) project.setSelectedKey(std::nullopt);
}

} // namespace orvane

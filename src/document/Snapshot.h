#pragma once
// Copies the live project into its coding record and applies a record back to it. Every
// persistence path goes through this pair: files, undo steps and the session file.

#include "document/Document.h"
#include "document/SoundLoading.h"
#include "model/LayerModel.h"
#include "model/ProjectModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

// The record of one layer: every stored property, maps keyed by parameter names (empty
// tracks included), each path point as [x, y]. The curve cache is not stored.
LayerData snapshotLayer(const LayerModel& layer);

// The record of the project. Markers sorted by time (stable); the canvas, look, export
// settings, bands, links and node positions always filled; `audioPath` and `audioOffset`
// only when a sound is loaded, a recorded one is still loading (SoundLoading), or the
// project names one it cannot play.
ProjectData snapshotProject(const ProjectModel& project);
// The same without its layers: the project's own fields.
ProjectData snapshotFields(const ProjectModel& project);

// A new layer object from a record: defaults for what the record does not list, keys
// that are not parameter names dropped, empty tracks and path entries that are not
// exactly two numbers left out. Nothing is clamped.
std::shared_ptr<LayerModel> makeLayer(const LayerData& data);

// Loads with FFmpeg through the sound layer: 3000 waveform peaks and a player on the
// default output; or none and why.
LoadedSound loadSoundForProject(const QString& path);

// The loader `applyProject` uses when none is given; the process can swap it, for example
// for headless runs whose players must not open an output device.
void setDefaultSoundLoader(SoundLoader loader);
const SoundLoader& defaultSoundLoader();

// Replaces the project's content with the record, through the observable setters (so
// observers hear only of real changes; the layer list and the sound notify always).
// Fields absent from the record get their documented values; the selections are kept
// where they still resolve; the sound is reloaded only when its path changed, through
// SoundLoading (in the background for the window's project). Playback stops and path
// editing ends. Cannot fail: a sound that does not load stays the project's, unplayable,
// at its offset and with the reason (ProjectModel::unplayableSound).
void applyProject(ProjectModel& project, const ProjectData& data, const SoundLoader& loader = {});
// The same with the new layer objects already made (the record's `layers` is not read).
void applyProject(ProjectModel& project, const ProjectData& fields, std::vector<LayerPtr> layers,
                  const SoundLoader& loader = {});

} // namespace orvane

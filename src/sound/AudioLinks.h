#pragma once
// The project's bands and links: adding bands, linking them to targets, removing them,
// naming targets, band levels, and the per-frame offsets that sound adds on top of the
// animated values.

#include "model/AudioRecords.h"
#include "model/Param.h"
#include "model/ScreenLook.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;

// Offsets per layer and parameter, and per look value, at one time.
struct Modulation {
    QHash<QUuid, ParamMap<double>> layers;
    std::map<LookParam, double> look;
};

// A copy of the band with a fresh id, appended to the project's bands.
AudioBand addBand(ProjectModel& project, const AudioBand& band);
// The existing link of this band to this target, else a new one (amount defaulted
// when none is given).
AudioLink link(ProjectModel& project, const QUuid& band, const LinkTarget& target,
               std::optional<double> amount = std::nullopt);
void removeBand(ProjectModel& project, const QUuid& band);
std::vector<AudioLink> linksTo(const ProjectModel& project, const LinkTarget& target);
void unlink(ProjectModel& project, const QUuid& linkID);
const AudioBand* findBand(const ProjectModel& project, const QUuid& id);
// The display name of a link's target, "layer · Parameter"; the layer's name (or a
// parameter text read from a file) cut to what a line can show.
QString targetName(const ProjectModel& project, const AudioLink& link);
// The display label of a look value: "Glow", "Hot core", "Grain", "Flicker", "Vignette", "Curve".
QString lookLabel(LookParam v);

// The band's envelope over the project's sound (cached in the project); empty without sound.
std::vector<float> bandEnvelope(const ProjectModel& project, const AudioBand& band);
// The band's level 0...1 at a project time.
double bandLevel(const ProjectModel& project, const AudioBand& band, double time);

// The sound offsets at a project time: empty without sound or links.
Modulation modulation(const ProjectModel& project, double time);

} // namespace orvane

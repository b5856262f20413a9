/*
 * Edits a project's bands and links, names what links point at, and turns sound into offsets for
 * animated values. Edits copy a list out of the project, change the copy and hand it back whole,
 * while a new link is appended directly. The per-frame path is `modulation`: it walks the links,
 * finds the band of a link, asks the envelope cache for that band's level and adds level times
 * amount to the target's offset. The cache hangs on the project, so envelopes last from one frame
 * to the next.
 */
#include "AudioLinks.h"

#include "Envelopes.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <algorithm>

namespace orvane {

namespace {

// Works on a const project because the cache pointer it hands out can still be assigned: the first
// caller creates the cache, later ones share it.
EnvelopeCache& cacheOf(const ProjectModel& project) {
    auto& cache = project.envelopeCache();
    if (!cache) cache = std::make_shared<EnvelopeCache>();
    return *cache;
}

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

QString lookLabel(LookParam v) {
    switch (v) {
    case LookParam::glow: return QStringLiteral("Glow");
    case LookParam::core: return QStringLiteral("Hot core");
    case LookParam::grain: return QStringLiteral("Grain");
    case LookParam::flicker: return QStringLiteral("Flicker");
    case LookParam::vignette: return QStringLiteral("Vignette");
    case LookParam::curve: return QStringLiteral("Curve");
    }
    return {};
}

AudioBand addBand(ProjectModel& project, const AudioBand& band) {
    AudioBand added = band;
    // The id of the band passed in is replaced, so adding the same band twice gives two bands that
    // can be linked separately.
    added.id = QUuid::createUuid();
    std::vector<AudioBand> bands = project.bands();
    bands.push_back(added);
    project.setBands(std::move(bands));
    return added;
}

AudioLink link(ProjectModel& project, const QUuid& band, const LinkTarget& target, std::optional<double> amount) {
    // Asking again for a pair already linked returns that link with the amount it has; the
    // `amount` argument is then ignored. A second link would count the band twice in `modulation`.
    for (const AudioLink& existing : project.links())
        if (existing.band == band && existing.target() == target) return existing;
    AudioLink made;
    made.id = QUuid::createUuid();
    made.band = band;
    if (target.isLayer()) {
        made.layer = target.layerID();
        made.param = std::string(toString(target.param()));
    } else {
        made.param = std::string(toString(target.look()));
    }
    // Tests whether an amount was given, not its value, so an explicit 0 is kept.
    made.amount = amount ? *amount : defaultLinkAmount(target);
    project.appendLink(made);
    return made;
}

// Takes along what refers to the band by id: its links, its cached envelope and its stored node
// position.
void removeBand(ProjectModel& project, const QUuid& band) {
    std::vector<AudioBand> bands = project.bands();
    std::erase_if(bands, [&](const AudioBand& b) { return b.id == band; });
    project.setBands(std::move(bands));
    std::vector<AudioLink> links = project.links();
    std::erase_if(links, [&](const AudioLink& l) { return l.band == band; });
    project.setLinks(std::move(links));
    cacheOf(project).remove(band);
    auto positions = project.nodePositions();
    // The key must match the stored text exactly: a lowercase prefix, then the id in uppercase
    // without braces.
    positions.erase(QStringLiteral("band-") + band.toString(QUuid::WithoutBraces).toUpper());
    project.setNodePositions(std::move(positions));
}

// Gives copies in project order. A link whose target cannot be read never matches, as an empty
// optional differs from any value.
std::vector<AudioLink> linksTo(const ProjectModel& project, const LinkTarget& target) {
    std::vector<AudioLink> out;
    for (const AudioLink& l : project.links())
        if (l.target() == target) out.push_back(l);
    return out;
}

void unlink(ProjectModel& project, const QUuid& linkID) {
    std::vector<AudioLink> links = project.links();
    std::erase_if(links, [&](const AudioLink& l) { return l.id == linkID; });
    project.setLinks(std::move(links));
    // The selection is cleared only when it names the removed link; another selected link stays
    // selected.
    if (project.selectedLinkID() == linkID) project.setSelectedLinkID(std::nullopt);
}

// The pointer leads into the project's own list, so don't hold it across `addBand` or
// `removeBand`, which replace that list.
const AudioBand* findBand(const ProjectModel& project, const QUuid& id) {
    for (const AudioBand& b : project.bands())
        if (b.id == id) return &b;
    return nullptr;
}

// Falls back in steps: an unreadable target shows its raw parameter text, cut to length, and a
// layer no longer in the project leaves just the parameter's label as pen mode words it.
QString targetName(const ProjectModel& project, const AudioLink& l) {
    const auto target = l.target();
    if (!target) return QString::fromStdString(boundedText(l.param, static_cast<std::size_t>(kShownNameMax)));
    if (target->isScreen()) return QStringLiteral("Screen \u00B7 ") + lookLabel(target->look());
    if (const LayerModel* layer = project.layer(target->layerID()))
        return boundedStart(layer->name()) + QStringLiteral(" \u00B7 ") +
               fromView(paramLabel(target->param(), layer->mode()));
    return fromView(paramLabel(target->param(), LayerMode::pen));
}

std::vector<float> bandEnvelope(const ProjectModel& project, const AudioBand& band) {
    const auto env = cacheOf(project).envelope(band, project.audio().get());
    return env ? *env : std::vector<float>{};
}

double bandLevel(const ProjectModel& project, const AudioBand& band, double time) {
    return cacheOf(project).level(band, project.audio().get(), project.audioOffset(), time);
}

Modulation modulation(const ProjectModel& project, double time) {
    Modulation out;
    if (!project.audio() || project.links().empty()) return out;
    // Levels already read in this call, so a band with several links is looked up once.
    QHash<QUuid, double> levels;
    for (const AudioLink& l : project.links()) {
        const AudioBand* band = findBand(project, l.band);
        // A link without its band, or with an unreadable target, adds nothing and does not stop
        // the others.
        if (!band) continue;
        const auto target = l.target();
        if (!target) continue;
        auto it = levels.find(band->id);
        if (it == levels.end()) it = levels.insert(band->id, bandLevel(project, *band, time));
        // Links to one target add up: level 0.5 with amount 20 gives 10, and another band at 0.25
        // with amount -8 brings the sum to 8.
        const double value = *it * l.amount;
        if (target->isScreen()) {
            out.look[target->look()] += value;
        } else {
            ParamMap<double>& offsets = out.layers[target->layerID()];
            offsets[target->param()] += value;
        }
    }
    return out;
}

} // namespace orvane

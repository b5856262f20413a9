/*
 * Works out where every card, row and port of the node editor lies, from the project and the set
 * of expanded card keys, without touching a widget. Each card takes its stored position if the
 * project has one under its key, else a default place in its column. The layout gathers bands,
 * then layer cards, then the screen card, measures the content and finally indexes bands and ports
 * for lookup by id or target. LinkIndex, built once from the project's links, tells it which rows
 * a collapsed layer card keeps.
 */
#include "NodeLayout.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <algorithm>
#include <cmath>

namespace orvane::nodes {

double leastCanvasViewHeight(double linkBarHeight, double scrollBarHeight) {
    // A bar height that is negative, infinite or not a number counts as 0, so it can neither
    // shrink the result nor spoil it.
    const auto length = [](double v) { return std::isfinite(v) ? std::max(0.0, v) : 0.0; };
    return kColumnTop + kHeaderHeight + kRowHeight + 8 + length(linkBarHeight) + 8 + length(scrollBarHeight);
}

namespace {

QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One lasting empty list, so that linksTo can return a reference for a target without links too.
const std::vector<std::size_t>& noLinks() {
    static const std::vector<std::size_t> none;
    return none;
}

Size grow(Size s, double right, double bottom) {
    return {std::max(s.width, right), std::max(s.height, bottom)};
}

} // namespace

// Card keys are built from this text and looked up exactly in the stored positions, so a change of
// case or braces would orphan the positions already saved.
QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QString soundKey() { return QStringLiteral("sound"); }
QString bandKey(const QUuid& band) { return QStringLiteral("band-") + uuidText(band); }
QString layerKey(const QUuid& layer) { return QStringLiteral("layer-") + uuidText(layer); }
QString screenKey() { return QStringLiteral("screen"); }

// The order here is the order of the rows on a layer card: 16 parameters, or 18 in stamp mode,
// whose two extra ones come after the first four.
std::vector<Param> offeredParams(LayerMode mode) {
    std::vector<Param> out{Param::phase, Param::freq, Param::R0, Param::guideRadius};
    if (mode == LayerMode::stamp) {
        out.push_back(Param::stampCount);
        out.push_back(Param::stampAspect);
    }
    for (Param p : {Param::scale, Param::rotation, Param::opacity, Param::posX, Param::posY,
                    Param::strokeWidth, Param::radiusDepth, Param::radiusFreq, Param::decay,
                    Param::loops, Param::penSize, Param::cometLen})
        out.push_back(p);
    return out;
}

Point clampStored(Point p) {
    return {clampTo(p.x, 0, kMaxStoredCoordinate), clampTo(p.y, 0, kMaxStoredCoordinate)};
}

// Only a stored position is clamped; the fallback is returned as it is.
Point storedPosition(const ProjectModel& project, const QString& key, Point fallback) {
    const auto& stored = project.nodePositions();
    const auto it = stored.find(key);
    return it == stored.end() ? fallback : clampStored(it->second);
}

// --- Links by target -------------------------------------------------------------------

LinkIndex::LinkIndex(const ProjectModel& project) {
    const auto& links = project.links();
    // Links without a valid target are left out. The groups hold indices into the project's links
    // in list order, so an index has to be rebuilt once that list changes.
    for (std::size_t i = 0; i < links.size(); ++i)
        if (const auto target = links[i].target()) groups_[*target].push_back(i);
}

const std::vector<std::size_t>& LinkIndex::linksTo(const LinkTarget& target) const {
    const auto it = groups_.find(target);
    return it == groups_.end() ? noLinks() : it->second;
}

// --- Cards -----------------------------------------------------------------------------

double targetCardHeight(std::size_t rows, bool canExpand) {
    return kHeaderHeight + kRowHeight * static_cast<double>(rows) + (canExpand ? kExpandRowHeight : 0) +
           kCardBottomPad;
}

double Target::height() const { return targetCardHeight(rows.size(), canExpand); }

// The port sits on the card's left edge, halfway down its row: row 2 has it two and a half row
// heights below the header.
Point Target::rowPort(std::size_t i) const {
    return {origin.x, origin.y + kHeaderHeight + kRowHeight * static_cast<double>(i) + kRowHeight / 2};
}

Rect Target::rowRect(std::size_t i) const {
    return {origin.x, origin.y + kHeaderHeight + kRowHeight * static_cast<double>(i), kTargetCardWidth, kRowHeight};
}

Rect Target::expandRect() const {
    // Starts right under the last row; the height is 0 for a card that cannot expand.
    return {origin.x, origin.y + kHeaderHeight + kRowHeight * static_cast<double>(rows.size()), kTargetCardWidth,
            canExpand ? kExpandRowHeight : 0};
}

// The pointer leads into bands and holds only until that vector changes; null means the band has
// no card.
const BandPlace* Layout::band(const QUuid& id) const {
    const auto it = bandIndex_.constFind(id);
    return it == bandIndex_.constEnd() ? nullptr : &bands[*it];
}

std::optional<Point> Layout::bandOut(const QUuid& id) const {
    const BandPlace* card = band(id);
    if (!card) return std::nullopt;
    return Point{card->origin.x + kBandCardWidth, card->origin.y + kHeaderHeight / 2};
}

std::optional<Point> Layout::bandIn(const QUuid& id) const {
    const BandPlace* card = band(id);
    if (!card) return std::nullopt;
    return Point{card->origin.x, card->origin.y + kHeaderHeight / 2};
}

std::optional<Point> Layout::port(const LinkTarget& target) const {
    const auto it = ports_.find(target);
    if (it == ports_.end()) return std::nullopt;
    return it->second;
}

// Has to run after bands and targets are complete, since both lookups are copies that do not
// follow later changes. If an id or a target occurs twice, the first one is kept.
void Layout::index() {
    bandIndex_.clear();
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (!bandIndex_.contains(bands[i].id)) bandIndex_.insert(bands[i].id, i);
    ports_.clear();
    for (const Target& card : targets)
        for (std::size_t j = 0; j < card.rows.size(); ++j) ports_.emplace(card.rows[j].target, card.rowPort(j));
}

// --- Layout ----------------------------------------------------------------------------

Layout layout(const ProjectModel& project, const std::set<QString>& expanded) {
    return layout(project, expanded, LinkIndex(project));
}

// The link index must reflect the project's present links, or collapsed cards would list the wrong
// rows.
Layout layout(const ProjectModel& project, const std::set<QString>& expanded, const LinkIndex& links) {
    Layout out;
    out.sound = storedPosition(project, soundKey(), {kSoundColumnX, kColumnTop});

    // A hand-edited file may repeat a band id; such a band gets one card, the first.
    QHash<QUuid, bool> seen;
    const auto& bands = project.bands();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (seen.contains(bands[i].id)) continue;
        seen.insert(bands[i].id, true);
        // Counts the position in the project's list, repeats included: for bands A, A, B, card B
        // lands two spacings down and leaves a gap.
        const Point fallback{kBandColumnX, kColumnTop + kBandSpacing * static_cast<double>(i)};
        out.bands.push_back({bands[i].id, storedPosition(project, bandKey(bands[i].id), fallback)});
    }

    // The default column runs on even past cards the user has moved away.
    double y = kColumnTop;
    for (const LayerPtr& layer : project.layers()) {
        Target card;
        card.key = layerKey(layer->id());
        card.isExpanded = expanded.count(card.key) != 0;
        card.canExpand = true;
        card.title = layer->name();
        card.color = layer->colorA();
        card.origin = storedPosition(project, card.key, {kTargetColumnX, y});
        for (Param p : offeredParams(layer->mode())) {
            const LinkTarget target = LinkTarget::layer(layer->id(), p);
            // A collapsed card lists only linked parameters, so a layer without links shows just
            // its header and the expand control.
            if (card.isExpanded || links.isLinked(target))
                card.rows.push_back({target, fromView(paramLabel(p, layer->mode()))});
        }
        // Only after the rows are in, because the height depends on them, and before the card is
        // moved from.
        y += card.height() + kTargetGap;
        out.targets.push_back(std::move(card));
    }

    // Follows the last layer in the default column and lists every look value, linked or not, so
    // it has no expand control.
    Target screen;
    screen.key = screenKey();
    screen.title = QStringLiteral("Screen look");
    screen.color = RGBA{0.8, 0.8, 0.8, 1};
    screen.origin = storedPosition(project, screen.key, {kTargetColumnX, y});
    for (LookParam v : allCases<LookParam>()) screen.rows.push_back({LinkTarget::screen(v), lookLabel(v)});
    screen.canExpand = false;
    screen.isExpanded = true;
    out.targets.push_back(std::move(screen));

    // The content reaches the furthest right and bottom edge of any card, the margins being added
    // once at the end.
    Size size{out.sound.x + kSoundCardWidth, out.sound.y + kSoundCardHeight};
    for (const BandPlace& b : out.bands) size = grow(size, b.origin.x + kBandCardWidth, b.origin.y + kBandCardHeight);
    for (const Target& t : out.targets) size = grow(size, t.origin.x + kTargetCardWidth, t.origin.y + t.height());
    out.size = {size.width + kContentMarginX, size.height + kContentMarginY};

    out.index();
    return out;
}

// --- Header drag -------------------------------------------------------------------------

Point CardDrag::move(const QString& key, Point cardOrigin, Point translation) {
    // The first origin seen for a key is kept, because the translation is applied to the start and
    // not to the last place. With a start of 100, translations of 5 and then 12 give 105 and 112,
    // even if the second call passes 105 as the origin.
    const Point o = origins_.try_emplace(key, cardOrigin).first->second;
    // Held within the range a stored position is read back in, so the card never jumps.
    return clampStored({o.x + translation.x, o.y + translation.y});
}

} // namespace orvane::nodes

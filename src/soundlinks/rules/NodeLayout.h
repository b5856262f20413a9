#pragma once
// Where the node editor's cards sit: the sound card, one card per band, one target
// card per layer and the screen-look card, their rows and ports, and the size of the
// scrolled content. Everything is in the editor's own "nodes" space: the scrolled
// content, origin top-left, in points. Pure: no widgets.

#include "model/AudioRecords.h"
#include "model/Geometry.h"
#include "model/Animation.h"
#include "model/Enums.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace orvane {
class ProjectModel;
}

namespace orvane::nodes {

// Card sizes and spacing.
inline constexpr double kSoundCardWidth = 210;
inline constexpr double kSoundCardHeight = 150;
inline constexpr double kBandCardWidth = 236;
inline constexpr double kBandCardHeight = 212;
inline constexpr double kTargetCardWidth = 200;
inline constexpr double kHeaderHeight = 26;
inline constexpr double kRowHeight = 18;
inline constexpr double kExpandRowHeight = 18;
inline constexpr double kCardBottomPad = 6;
inline constexpr double kTargetGap = 12;
inline constexpr double kBandSpacing = 224;
inline constexpr double kColumnTop = 16;
inline constexpr double kSoundColumnX = 16;
inline constexpr double kBandColumnX = 262;
inline constexpr double kTargetColumnX = 536;
inline constexpr double kContentMarginX = 40;
inline constexpr double kContentMarginY = 70;
// The least height of the scroll area the canvas lies in, with the link bar
// `linkBarHeight` tall in a strip of its own under the view (8 points above and below it)
// and a sideways scroll bar `scrollBarHeight` tall: the cards' tops (the column's top
// margin, a header and a row) stay in sight above the bar's strip.
double leastCanvasViewHeight(double linkBarHeight, double scrollBarHeight);

// Stored card positions come from files; each coordinate is held to 0...this before it
// sizes the content or becomes a widget position.
inline constexpr double kMaxStoredCoordinate = 100000;

// The standard 36-character upper-case form of a UUID, with hyphens.
QString uuidText(const QUuid& id);

// Node keys: the keys of ProjectModel::nodePositions.
QString soundKey();
QString bandKey(const QUuid& band);
QString layerKey(const QUuid& layer);
QString screenKey();

// The parameters a layer's card offers, in card order.
std::vector<Param> offeredParams(LayerMode mode);

// A stored coordinate pair held to 0...kMaxStoredCoordinate (NaN reads as 0).
Point clampStored(Point p);
// The stored position of a card (clamped), else the fallback.
Point storedPosition(const ProjectModel& project, const QString& key, Point fallback);

// The project's links grouped by their decoded target, each group in project order.
// Links whose target cannot be decoded are in no group.
class LinkIndex {
public:
    explicit LinkIndex(const ProjectModel& project);
    // Indices into ProjectModel::links() of the links to this target.
    const std::vector<std::size_t>& linksTo(const LinkTarget& target) const;
    bool isLinked(const LinkTarget& target) const { return !linksTo(target).empty(); }

private:
    std::unordered_map<LinkTarget, std::vector<std::size_t>> groups_;
};

struct TargetRow {
    LinkTarget target;
    QString label;
};

// One target card: a layer's, or the screen look's.
struct Target {
    QString key;
    QString title;
    RGBA color;
    Point origin;
    std::vector<TargetRow> rows;
    bool canExpand = false;
    bool isExpanded = false;

    double height() const;
    Rect frame() const { return {origin.x, origin.y, kTargetCardWidth, height()}; }
    // The port of row i: the card's left edge at the middle of the row.
    Point rowPort(std::size_t i) const;
    Rect rowRect(std::size_t i) const;
    // The expand control's rectangle (layer cards only).
    Rect expandRect() const;
};

double targetCardHeight(std::size_t rows, bool canExpand);

struct BandPlace {
    QUuid id;
    Point origin;
    Rect frame() const { return {origin.x, origin.y, kBandCardWidth, kBandCardHeight}; }
};

class Layout {
public:
    Point sound;
    std::vector<BandPlace> bands;   // in band order, one per band id
    std::vector<Target> targets;   // layer cards in layer order, then the screen card
    Size size;

    Rect soundFrame() const { return {sound.x, sound.y, kSoundCardWidth, kSoundCardHeight}; }
    Point soundOut() const { return {sound.x + kSoundCardWidth, sound.y + kHeaderHeight / 2}; }
    const BandPlace* band(const QUuid& id) const;
    std::optional<Point> bandOut(const QUuid& id) const;
    std::optional<Point> bandIn(const QUuid& id) const;
    // The port of the first row, in card order, that shows this target.
    std::optional<Point> port(const LinkTarget& target) const;

    // Fills the lookups; called once the cards are placed.
    void index();

private:
    QHash<QUuid, std::size_t> bandIndex_;
    std::unordered_map<LinkTarget, Point> ports_;
};

// The layout of the project with the given layer cards expanded (by node key).
Layout layout(const ProjectModel& project, const std::set<QString>& expanded);
Layout layout(const ProjectModel& project, const std::set<QString>& expanded, const LinkIndex& links);

// The header drag of a card: remembers the card's origin when the drag begins and
// moves it by the drag's translation, never to a negative coordinate.
class CardDrag {
public:
    // The card's new position for the drag's translation so far.
    Point move(const QString& key, Point cardOrigin, Point translation);
    void end(const QString& key) { origins_.erase(key); }
    bool active(const QString& key) const { return origins_.count(key) != 0; }

private:
    std::map<QString, Point> origins_;
};

} // namespace orvane::nodes

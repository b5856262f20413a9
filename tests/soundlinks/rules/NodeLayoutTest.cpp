/*
 * Checks where the node editor's layout puts its cards and the ends of their wires, against places
 * worked out by hand. The fixture starts from an emptied project, adds layers, bands, links or
 * stored positions, and then computes a Layout to compare. By default sound stands at x 16, bands
 * stack at 262 and targets at 536, with layer cards above the screen card; a stored position
 * overrides this. Separate tests cover dragging a card and the least height of the canvas view.
 */
#include "soundlinks/rules/NodeLayout.h"

#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::nodes;

namespace {

// A project with no layers and no bands: only the sound and screen cards.
class NodeLayout : public ::testing::Test {
protected:
    // A new project already has a layer, whose card would push the screen card down the column.
    NodeLayout() { p.setLayers({}); }

    // The reference outlives the local pointer because the project holds the layer.
    LayerModel& addLayer(LayerMode mode = LayerMode::pen) {
        auto layer = std::make_shared<LayerModel>();
        layer->setMode(mode);
        p.appendLayer(layer);
        return *layer;
    }
    QUuid addBandNamed(const QString& name) {
        AudioBand b;
        b.name = name;
        return addBand(p, b).id;
    }
    // Computed from p at the moment of the call, so a test that changes p has to ask again.
    Layout laid(const std::set<QString>& expanded = {}) const { return layout(p, expanded); }

    ProjectModel p;
};

std::vector<Param> rowParams(const Target& card) {
    std::vector<Param> out;
    for (const TargetRow& r : card.rows) out.push_back(r.target.param());
    return out;
}

} // namespace

TEST_F(NodeLayout, EmptyProjectHasTheSoundAndScreenCardsOnly) {
    const Layout l = laid();
    EXPECT_EQ(l.sound, (Point{16, 16}));
    EXPECT_TRUE(l.bands.empty());
    ASSERT_EQ(l.targets.size(), 1u);
    const Target& screen = l.targets[0];
    EXPECT_EQ(screen.key, "screen");
    EXPECT_EQ(screen.title, "Screen look");
    EXPECT_EQ(screen.origin, (Point{536, 16}));
    // 26 above the first row, 6 rows of 18 and 6 below them; there is no expand control to add
    // another 18.
    EXPECT_EQ(screen.height(), 140);
    EXPECT_FALSE(screen.canExpand);
    EXPECT_TRUE(screen.isExpanded);
    const QStringList labels{"Glow", "Hot core", "Grain", "Flicker", "Vignette", "Curve"};
    ASSERT_EQ(screen.rows.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(screen.rows[i].label, labels[static_cast<qsizetype>(i)]);
        // The cast relies on LookParam's values running from 0 in the order of the rows.
        EXPECT_EQ(screen.rows[i].target, LinkTarget::screen(static_cast<LookParam>(i)));
    }
    EXPECT_EQ(l.size, (Size{776, 236}));
    EXPECT_EQ(l.soundOut(), (Point{226, 29}));
}

TEST_F(NodeLayout, NineBandsStackDownTheSecondColumn) {
    std::vector<QUuid> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(addBandNamed(QString::number(i)));
    const Layout l = laid();
    ASSERT_EQ(l.bands.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(l.bands[static_cast<std::size_t>(i)].id, ids[static_cast<std::size_t>(i)]);
        // Each step is a band card's height of 212 and a gap of 12. The ninth card starts at 16 +
        // 8 * 224 = 1808, and 70 of margin below it ends the canvas at 1808 + 212 + 70 = 2090.
        EXPECT_EQ(l.bands[static_cast<std::size_t>(i)].origin, (Point{262, 16 + 224.0 * i}));
    }
    EXPECT_EQ(l.bands[8].origin, (Point{262, 1808}));
    EXPECT_EQ(l.size.height, 2090);
    EXPECT_EQ(l.size.width, 776);
    EXPECT_EQ(l.bandOut(ids[8]), (Point{498, 1821}));
    EXPECT_EQ(l.bandIn(ids[8]), (Point{262, 1821}));
    EXPECT_FALSE(l.bandOut(QUuid::createUuid()));
}

TEST_F(NodeLayout, CollapsedLayerCardsListOnlyLinkedParametersInCardOrder) {
    LayerModel& first = addLayer();
    first.setName("Spiral & Co");
    LayerModel& second = addLayer();
    const QUuid band = addBandNamed("Kick");
    link(p, band, LinkTarget::layer(second.id(), Param::rotation));
    link(p, band, LinkTarget::layer(second.id(), Param::phase));
    // Offered by no card: no row, so nowhere for a wire to end.
    link(p, band, LinkTarget::layer(second.id(), Param::guideSides));
    link(p, band, LinkTarget::layer(second.id(), Param::stampCount)); // a stamp parameter of a pen layer

    const Layout l = laid();
    ASSERT_EQ(l.targets.size(), 3u);
    const Target& a = l.targets[0];
    EXPECT_EQ(a.key, layerKey(first.id()));
    EXPECT_EQ(a.title, "Spiral & Co");
    EXPECT_EQ(a.color, first.colorA());
    EXPECT_TRUE(a.canExpand);
    EXPECT_FALSE(a.isExpanded);
    EXPECT_TRUE(a.rows.empty());
    EXPECT_EQ(a.height(), 50);
    EXPECT_EQ(a.origin, (Point{536, 16}));

    const Target& b = l.targets[1];
    EXPECT_EQ(b.origin, (Point{536, 78})); // 62 below an empty card
    // Phase was linked after rotation yet comes first: rows keep the card's parameter order, not
    // the order of linking.
    EXPECT_EQ(rowParams(b), (std::vector<Param>{Param::phase, Param::rotation}));
    EXPECT_EQ(b.rows[0].label, "Phase");
    EXPECT_EQ(b.rows[1].label, "Rotation");
    EXPECT_EQ(b.height(), 86);
    EXPECT_EQ(l.targets[2].origin, (Point{536, 78 + 86 + 12}));

    // Rotation is the second row: 26 down to the rows, 18 past the first and 9 to the middle of
    // the next, so y is 131.
    EXPECT_EQ(l.port(LinkTarget::layer(second.id(), Param::rotation)), (Point{536, 78 + 26 + 18 + 9}));
    EXPECT_FALSE(l.port(LinkTarget::layer(second.id(), Param::guideSides)));
    EXPECT_FALSE(l.port(LinkTarget::layer(second.id(), Param::stampCount)));
    EXPECT_FALSE(l.port(LinkTarget::layer(first.id(), Param::phase)));
    EXPECT_EQ(l.port(LinkTarget::screen(LookParam::grain)), (Point{536, 176 + 26 + 36 + 9}));
}

TEST_F(NodeLayout, ExpandedCardsListEveryOfferedParameter) {
    const LayerModel& pen = addLayer(LayerMode::pen);
    const LayerModel& stamp = addLayer(LayerMode::stamp);
    const Layout l = laid({layerKey(pen.id()), layerKey(stamp.id())});

    const std::vector<Param> penRows{Param::phase, Param::freq, Param::R0, Param::guideRadius, Param::scale,
                                     Param::rotation, Param::opacity, Param::posX, Param::posY, Param::strokeWidth,
                                     Param::radiusDepth, Param::radiusFreq, Param::decay, Param::loops,
                                     Param::penSize, Param::cometLen};
    EXPECT_EQ(rowParams(l.targets[0]), penRows);
    EXPECT_TRUE(l.targets[0].isExpanded);
    EXPECT_EQ(l.targets[0].height(), 50 + 18 * 16);

    std::vector<Param> stampRows = penRows;
    // The two stamp rows go in before scale, at index 4, which makes 18 rows against the pen's 16.
    stampRows.insert(stampRows.begin() + 4, {Param::stampCount, Param::stampAspect});
    EXPECT_EQ(rowParams(l.targets[1]), stampRows);
    EXPECT_EQ(l.targets[1].rows[1].label, "Turns"); // freq, labelled for a stamp layer
    EXPECT_EQ(l.targets[1].origin.y, 16 + 50 + 18 * 16 + 12);
}

TEST_F(NodeLayout, StoredPositionsAreUsedAndHeldToTheStoredRange) {
    const LayerModel& layer = addLayer();
    const QUuid band = addBandNamed("Kick");
    p.setNodePosition(bandKey(band), {5000, 7000});
    p.setNodePosition(layerKey(layer.id()), {1e300, -40});
    // NaN and minus infinity come out as 0, like -40, while 1e300 comes out as 100000, so the
    // canvas size below stays finite.
    p.setNodePosition("sound", {std::numeric_limits<double>::quiet_NaN(), 30});
    p.setNodePosition("screen", {-std::numeric_limits<double>::infinity(), 12.5});

    const Layout l = laid();
    EXPECT_EQ(l.bands[0].origin, (Point{5000, 7000}));
    EXPECT_EQ(l.targets[0].origin, (Point{100000, 0}));
    EXPECT_EQ(l.sound, (Point{0, 30}));
    EXPECT_EQ(l.targets[1].origin, (Point{0, 12.5}));
    // The layer card sets the width and the band card the height, as the size has to enclose both.
    EXPECT_EQ(l.size, (Size{100000 + 200 + 40, 7000 + 212 + 70}));
    EXPECT_TRUE(std::isfinite(l.size.width) && std::isfinite(l.size.height));

    // A moved card leaves its default place in the column to the next one.
    p.setNodePositions({{layerKey(layer.id()), {900, 900}}});
    // The new list replaces the earlier positions, so the screen card is back in the column. It
    // stands at 78 because the moved layer card's height of 50 and the gap of 12 still count.
    EXPECT_EQ(laid().targets[1].origin, (Point{536, 16 + 50 + 12}));
}

TEST_F(NodeLayout, RowsAndPortsOfATargetCard) {
    Target card;
    card.origin = {100, 200};
    card.rows.push_back({LinkTarget::screen(LookParam::glow), "Glow"});
    card.rows.push_back({LinkTarget::screen(LookParam::core), "Hot core"});
    card.canExpand = true;
    EXPECT_EQ(card.rowPort(1), (Point{100, 253}));
    EXPECT_EQ(card.rowRect(1), (Rect{100, 244, 200, 18}));
    EXPECT_EQ(card.expandRect(), (Rect{100, 262, 200, 18}));
    // 26 + 2 * 18 + 18 + 6 = 86: the expand control takes one row's height after the last row.
    EXPECT_EQ(card.frame(), (Rect{100, 200, 200, 86}));
}

TEST_F(NodeLayout, NodeKeysUseTheUpperCaseUuid) {
    const QUuid id("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    // QUuid's own text is lower case and in braces by default, so the key has to convert it.
    EXPECT_EQ(bandKey(id), "band-0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(layerKey(id), "layer-0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Removing a band forgets the position stored under the same key.
    const QUuid band = addBandNamed("Kick");
    p.setNodePosition(bandKey(band), {1, 2});
    removeBand(p, band);
    EXPECT_TRUE(p.nodePositions().empty());
}

TEST(CardDrag, MovesFromTheOriginItStartedAtAndNeverBelowZero) {
    CardDrag drag;
    const QString key = "sound";
    EXPECT_EQ(drag.move(key, {16, 16}, {10, 5}), (Point{26, 21}));
    // Later changes are measured from the start, whatever origin the card has now.
    EXPECT_EQ(drag.move(key, {26, 21}, {-100, 4}), (Point{0, 20}));
    // From the start, 16 - 3 = 13 and 16 - 30 is held at 0. Measured from the origin passed in, x
    // would be 0 - 3 and come out as 0.
    EXPECT_EQ(drag.move(key, {0, 20}, {-3, -30}), (Point{13, 0}));
    EXPECT_EQ(drag.move(key, {13, 0}, {std::numeric_limits<double>::quiet_NaN(), 1e300}), (Point{0, 100000}));
    EXPECT_TRUE(drag.active(key));
    drag.end(key);
    EXPECT_FALSE(drag.active(key));
    // After end the next move takes a new start, 40, 40. With the old start of 16, 16 this would
    // give 17, 17.
    EXPECT_EQ(drag.move(key, {40, 40}, {1, 1}), (Point{41, 41}));
}

// The view the canvas scrolls in keeps the cards' tops in sight above the floating link
// bar and the scroll bar.
TEST(NodeViewHeight, KeepsTheCardsTopsAboveTheLinkBar) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double linkBar, scrollBar, least;
    } rows[] = {{36, 12, 16 + 26 + 18 + 8 + 36 + 8 + 12}, {0, 0, 76}, {nan, -3, 76}, {40, nan, 116}};
    // The fixed part is 16 + 26 + 18 + 8 + 8 = 76, and the heights of both bars are added. NaN and
    // negative heights count as 0, so 40 with NaN gives 116.
    for (const auto& r : rows)
        EXPECT_EQ(leastCanvasViewHeight(r.linkBar, r.scrollBar), r.least) << r.linkBar << " " << r.scrollBar;
}

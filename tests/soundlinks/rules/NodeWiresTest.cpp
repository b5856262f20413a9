#include "soundlinks/rules/NodeWires.h"

#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::nodes;

namespace {

// One pen layer with an expanded card at its default place and a band placed so that
// its out port is level with the layer's first row (y = 16 + 26 + 9 = 51): that wire is
// a straight horizontal line whose middle sample lies exactly at (517, 51).
class Wires : public ::testing::Test {
protected:
    Wires() {
        p.setLayers({});
        layer = std::make_shared<LayerModel>();
        p.appendLayer(layer);
        AudioBand b;
        b.name = "Kick";
        band = addBand(p, b).id;
        p.setNodePosition(bandKey(band), {262, 38});
    }
    Layout laid() const { return layout(p, {layerKey(layer->id())}); }
    LinkTarget row(Param param) const { return LinkTarget::layer(layer->id(), param); }

    ProjectModel p;
    std::shared_ptr<LayerModel> layer;
    QUuid band;
};

} // namespace

TEST(WireCurve, LeavesAndEntersHorizontallyAtLeastFortyPointsOut) {
    const Cubic far = wireCurve({0, 0}, {300, 100});
    EXPECT_EQ(far.c1, (Point{150, 0}));
    EXPECT_EQ(far.c2, (Point{150, 100}));
    const Cubic near = wireCurve({100, 0}, {60, 50}); // backwards and short
    EXPECT_EQ(near.c1, (Point{140, 0}));
    EXPECT_EQ(near.c2, (Point{20, 50}));
    EXPECT_EQ(near.sample(0), near.p0);
    EXPECT_EQ(near.sample(kWireSamples - 1), near.p1);
    EXPECT_EQ(near.hull(), (Rect{20, 0, 120, 50}));
}

TEST_F(Wires, APickWithinSevenPointsOfASampleSelectsTheLink) {
    const AudioLink l = link(p, band, row(Param::phase));
    const Layout lay = laid();
    const auto wires = linkWires(p, lay);
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0].curve.p0, (Point{498, 51}));
    EXPECT_EQ(wires[0].curve.p1, (Point{536, 51}));
    const Point mid = wires[0].curve.sample(20);
    ASSERT_EQ(mid, (Point{517, 51}));

    struct Case {
        Point at;
        bool picks;
    };
    const Case cases[] = {
        {{517, 51}, true},     {{517, 57.9}, true},  {{517, 58}, false},
        {{517, 44.1}, true},   {{517, 44}, false},   {{498 - 6.9, 51}, true},
        {{536 + 7, 51}, false}, {{300, 300}, false},
    };
    for (const Case& c : cases) {
        const auto picked = nearestLink(p, lay, c.at);
        EXPECT_EQ(picked.has_value(), c.picks) << c.at.x << ", " << c.at.y;
        if (picked) {
            EXPECT_EQ(*picked, l.id);
        }
    }
}

TEST_F(Wires, CrossingWiresPickTheNearestSampleAndTheFirstLinkOnATie) {
    const AudioLink a = link(p, band, row(Param::phase));
    const AudioLink b = link(p, band, row(Param::freq));
    const auto wires = linkWires(p, laid());
    ASSERT_EQ(wires.size(), 2u);
    // Both wires start at the same port: a pick there is a tie.
    EXPECT_EQ(nearestLink(wires, {498, 51}), a.id);
    // Near the second wire's end only the second is close.
    EXPECT_EQ(nearestLink(wires, wires[1].curve.sample(40)), b.id);
    // Just below the second wire's middle sample, nearer to it than to the first wire.
    const Point m = wires[1].curve.sample(20);
    EXPECT_EQ(nearestLink(wires, {m.x, m.y + 1}), b.id);
}

TEST_F(Wires, LinksWithoutBandCardTargetOrRowHaveNoWire) {
    link(p, band, row(Param::guideSides));          // not offered on a card
    link(p, QUuid::createUuid(), row(Param::phase)); // no such band
    AudioLink broken;
    broken.id = QUuid::createUuid();
    broken.band = band;
    broken.param = "sparkle";                        // not a target
    p.appendLink(broken);
    const AudioLink good = link(p, band, LinkTarget::screen(LookParam::glow));
    const Layout lay = laid();
    const auto wires = linkWires(p, lay);
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0].link, good.id);
    EXPECT_EQ(wires[0].bandIndex, 0u);
    EXPECT_EQ(wires[0].curve.p1, *lay.port(LinkTarget::screen(LookParam::glow)));

    const auto feeds = feedWires(lay);
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].p0, (Point{226, 29}));
    EXPECT_EQ(feeds[0].p1, (Point{262, 51}));
}

TEST_F(Wires, DropTargetsOnTheRowBandAndBesideThePort) {
    // Rows of the expanded layer card at x = 536: row i has its port at y = 51 + 18 i.
    const Layout lay = laid();
    struct Case {
        const char* what;
        Point at;
        std::optional<Param> row;
    };
    const Case cases[] = {
        {"on the port", {536, 51}, Param::phase},
        {"8.9 below the middle, far right", {536 + 200, 51 + 8.9}, Param::phase},
        {"at the card's right edge", {736, 69}, Param::freq},
        {"past the card's right edge", {736.5, 69}, std::nullopt},
        {"12 left of the port", {524, 69}, Param::freq},
        {"20 left of the port", {516, 69}, std::nullopt},
        {"15.9 below the port, beyond the row", {536, 51 + 15.9}, Param::freq},
        {"17 above the first port", {536, 34}, std::nullopt},
        {"between two rows, right of the ports", {536 + 17, 60}, std::nullopt},
        {"between two rows at the ports: upper wins", {536, 60}, Param::phase},
        {"a hair nearer the lower port", {536, 60.01}, Param::freq},
    };
    for (const Case& c : cases) {
        const auto hit = dropTarget(lay, c.at);
        EXPECT_EQ(hit.has_value(), c.row.has_value()) << c.what;
        if (hit && c.row) {
            EXPECT_EQ(hit->target, row(*c.row)) << c.what;
            EXPECT_EQ(hit->card, 0u) << c.what;
        }
    }
}

TEST_F(Wires, ACollapsedCardWithoutLinksCannotBeDroppedOn) {
    const Layout lay = layout(p, {});
    ASSERT_TRUE(lay.targets[0].rows.empty());
    EXPECT_FALSE(dropTarget(lay, {536, 51}));
    // The screen card below it still takes drops on its rows.
    const Point glow = lay.targets[1].rowPort(0);
    const auto hit = dropTarget(lay, glow);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->target, LinkTarget::screen(LookParam::glow));
    EXPECT_FALSE(dropTarget(lay, {std::nan(""), glow.y}));
}

TEST_F(Wires, ManyLinksStayCheapToPick) {
    // 40 bands each linked to every row of the expanded card: 640 wires, and a pick
    // away from all of them must still answer none.
    for (int i = 0; i < 39; ++i) addBand(p, AudioBand{});
    // (The card's rows held while linking: a loop over laid().targets[0].rows would
    // read them from a layout destroyed before its first turn.)
    const std::vector<TargetRow> rows = laid().targets[0].rows;
    for (const AudioBand& b : p.bands())
        for (const TargetRow& r : rows) link(p, b.id, r.target);
    const Layout lay = laid();
    const auto wires = linkWires(p, lay);
    EXPECT_EQ(wires.size(), 40u * 16u);
    EXPECT_FALSE(nearestLink(wires, {5, 5000}));
    EXPECT_TRUE(nearestLink(wires, wires.back().curve.sample(10)));
}

TEST(WireCurve, APartFollowsTheSameCurve) {
    const Cubic c = wireCurve({0, 0}, {300, 200});
    struct Case {
        double t0, t1;
    };
    for (const Case k : {Case{0, 1}, Case{0, 0.5}, Case{0.25, 1}, Case{0.3, 0.7}}) {
        const Cubic part = c.part(k.t0, k.t1);
        for (int i = 0; i <= 10; ++i) {
            const double u = i / 10.0;
            const Point a = part.at(u), b = c.at(k.t0 + (k.t1 - k.t0) * u);
            EXPECT_NEAR(a.x, b.x, 1e-9) << k.t0 << " " << k.t1 << " " << u;
            EXPECT_NEAR(a.y, b.y, 1e-9) << k.t0 << " " << k.t1 << " " << u;
        }
    }
}

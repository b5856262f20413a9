#include "model/ProjectModel.h"
#include "render/Frame.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

std::shared_ptr<AudioTrack> loudSound() {
    auto track = std::make_shared<AudioTrack>();
    track->duration = 10;
    Spectrum s;
    s.rate = 10;
    s.frames = 100;
    s.power.assign(100 * kSpectrumBins, 1.0f);
    track->spectrum = std::make_shared<const Spectrum>(std::move(s));
    return track;
}

class FrameBuild : public ::testing::Test {
protected:
    ProjectModel p;
    LayerModel& layer() { return *p.layers()[0]; }
    void SetUp() override {
        layer().setClipStart(0);
        layer().setClipEnd(4);
        layer().setPenHead(true);
        layer().setComet(false);
        layer().setDissolve(false);
    }
};

} // namespace

TEST_F(FrameBuild, NoVisibleLayersStillFillsTheFrame) {
    layer().setVisible(false);
    p.setFpsUnchecked(30);
    const FrameData f = FrameData::build(p, 2.5, true);
    EXPECT_TRUE(f.layers.empty());
    EXPECT_EQ(f.frameIndex, 75);
    EXPECT_EQ(f.art, (Size{1080, 1080}));
    p.setFpsUnchecked(0);
    EXPECT_EQ(FrameData::build(p, 2.5, true).frameIndex, 3);
}

TEST_F(FrameBuild, DrawnRangeAndPenHeadFollowTheClip) {
    const auto at = [&](double t) { return FrameData::build(p, t, true).layers.at(0); };
    const int n = static_cast<int>(at(0).pts->size());
    EXPECT_EQ(at(0).end, 0);
    EXPECT_EQ(at(0).headAlpha, 0);
    EXPECT_EQ(at(2).end, static_cast<int>(std::round(0.5 * n)));
    EXPECT_EQ(at(2).headAlpha, 1);
    EXPECT_EQ(at(5).end, n);
    EXPECT_EQ(at(5).headAlpha, 0); // no comet: the head goes with the end of drawing
    layer().setDissolve(true);
    layer().setOutStart(5);
    layer().setOutEnd(7);
    EXPECT_EQ(at(6).start, n / 2);
    EXPECT_EQ(at(9).start, at(9).end);
}

TEST_F(FrameBuild, CometFadesAfterDrawingEnds) {
    layer().setComet(true);
    const auto at = [&](double t) { return FrameData::build(p, t, true).layers.at(0); };
    const LayerFrame during = at(2);
    ASSERT_TRUE(during.cometFrom);
    EXPECT_EQ(during.cometFade, 1);
    const LayerFrame after = at(4.2);
    EXPECT_GT(after.headAlpha, 0);
    EXPECT_LT(after.headAlpha, 1);
    EXPECT_EQ(after.headAlpha, after.cometFade);
    EXPECT_EQ(at(9).cometFade, 0);
}

TEST_F(FrameBuild, SoundOffsetsAreClampedToTheLimits) {
    p.setAudio(loudSound());
    AudioBand band;
    band.low = 100;
    band.high = 1000;
    band.attack = band.release = 0.001;
    band = addBand(p, band);
    link(p, band.id, LinkTarget::layer(layer().id(), Param::opacity), 1000.0);
    link(p, band.id, LinkTarget::screen(LookParam::grain), -2.0);
    link(p, band.id, LinkTarget::screen(LookParam::glow), 50.0);
    link(p, band.id, LinkTarget::screen(LookParam::flicker), 50.0);
    const FrameData f = FrameData::build(p, 5, false);
    EXPECT_EQ(f.layers.at(0).state[Param::opacity], 100);
    EXPECT_EQ(f.look.grain, 0);
    EXPECT_EQ(f.look.glow, 3);
    EXPECT_EQ(f.look.flicker, 1.5);
    EXPECT_EQ(layer().value(Param::opacity, 5), 100); // never written into the model
}

TEST_F(FrameBuild, CleanScreenNeverTints) {
    ScreenLook green = ScreenLook::clean;
    green.tint = PhosphorTint::green;
    green.tintAmount = 1;
    p.setLook(green);
    const LayerFrame clean = FrameData::build(p, 2, false).layers.at(0);
    EXPECT_EQ(clean.colorA, layer().color(Param::colorA, 2));
    const LayerFrame tinted = FrameData::build(p, 2, true).layers.at(0);
    EXPECT_EQ(tinted.colorA, green.tinted(layer().color(Param::colorA, 2)));
}

// The live canvas's snapshot leaves the curves the layers have not cached to its drawing
// thread: worked out there, each layer comes out as the whole snapshot has it (its curve,
// drawn range, comet and pen head), and the curves go into the caches of the layers they
// were made for, past a hidden layer, so the next snapshot leaves none.
TEST_F(FrameBuild, CurvesLeftToAnotherThreadComeOutAsTheWholeSnapshotHasThem) {
    layer().setComet(true);
    auto hidden = std::make_shared<LayerModel>();
    hidden->setVisible(false);
    auto stamps = std::make_shared<LayerModel>();
    stamps->setMode(LayerMode::stamp);
    stamps->setDissolve(true);
    stamps->setOutStart(4.5);
    stamps->setOutEnd(8);
    p.setLayers({p.layers()[0], hidden, stamps});
    for (const double t : {0.0, 1.3, 4.2, 6.0}) {
        SCOPED_TRACE(t);
        // Each layer's geometry moves with the time, so no curve is cached yet at first.
        layer().setGuideRadius(150 + t);
        stamps->setR0(40 + t);
        FrameData left = FrameData::buildLeavingCurves(p, t, true);
        ASSERT_EQ(left.leftCurves.size(), 2u);
        EXPECT_FALSE(left.curvesComplete);
        ASSERT_TRUE(left.completeCurves());
        const FrameData whole = FrameData::build(p, t, true);
        ASSERT_EQ(left.layers.size(), whole.layers.size());
        for (std::size_t i = 0; i < whole.layers.size(); ++i) {
            const LayerFrame& a = left.layers[i];
            const LayerFrame& b = whole.layers[i];
            EXPECT_EQ(*a.pts, *b.pts) << i;
            EXPECT_EQ(a.sub, b.sub) << i;
            EXPECT_EQ(a.start, b.start) << i;
            EXPECT_EQ(a.end, b.end) << i;
            EXPECT_EQ(a.cometFrom, b.cometFrom) << i;
            EXPECT_EQ(a.cometFade, b.cometFade) << i;
            EXPECT_EQ(a.headAlpha, b.headAlpha) << i;
        }
        // Given back, a fresh copy of each layer's curve replaces what build() cached, and
        // the next snapshot leaves nothing.
        layer().setGuideRadius(151 + t);
        stamps->setR0(41 + t);
        FrameData next = FrameData::buildLeavingCurves(p, t, true);
        ASSERT_EQ(next.leftCurves.size(), 2u);
        ASSERT_TRUE(next.completeCurves());
        next.giveCurvesTo(p);
        const FrameData cached = FrameData::buildLeavingCurves(p, t, true);
        EXPECT_TRUE(cached.leftCurves.empty());
        EXPECT_TRUE(cached.curvesComplete);
        EXPECT_EQ(cached.layers[0].pts, next.layers[0].pts);
        EXPECT_EQ(cached.layers[1].pts, next.layers[1].pts);
    }
}

// Told to stop before it begins, the work leaves every curve out, and nothing is given
// to a layer whose place another layer has taken meanwhile.
TEST_F(FrameBuild, CurvesLeftUnworkedOrForALayerGoneAreNotGivenBack) {
    FrameData left = FrameData::buildLeavingCurves(p, 2, true);
    ASSERT_EQ(left.leftCurves.size(), 1u);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(left.completeCurves(&stop));
    left.giveCurvesTo(p);
    EXPECT_EQ(layer().cachedSig(), LayerModel::kNoCurve);
    ASSERT_TRUE(left.completeCurves());
    p.setLayers({std::make_shared<LayerModel>()});
    left.giveCurvesTo(p);
    EXPECT_EQ(layer().cachedSig(), LayerModel::kNoCurve);
}

/*
 * Checks how audio bands, the links that tie them to layer or screen parameters, and a loaded
 * sound combine into modulation. Each test gets a fresh ProjectModel from the fixture, adds bands,
 * links them to targets and then looks at the stored links or at the levels computed from them.
 * The sound is a made-up flat spectrum, so no audio file is read and the results depend on the
 * band settings and the time asked for.
 */
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A 10 s sound whose every bin carries the same energy in every frame: every band
// with a non-empty range reads a steady level once its follower has settled.
std::shared_ptr<AudioTrack> steadySound(double seconds = 10) {
    auto track = std::make_shared<AudioTrack>();
    track->duration = seconds;
    Spectrum s;
    s.rate = 10;
    // Ten frames a second: 10 s gives 100 frames and 5 s gives 50, the envelope lengths expected
    // further down.
    s.frames = static_cast<std::int64_t>(seconds * s.rate);
    s.power.assign(static_cast<std::size_t>(s.frames) * kSpectrumBins, 1.0f);
    track->spectrum = std::make_shared<const Spectrum>(std::move(s));
    return track;
}

AudioBand quickBand(double floor = 0) {
    AudioBand b;
    b.name = "Test";
    b.low = 100;
    b.high = 1000;
    b.floor = floor;
    // Very short attack and release let the follower settle long before time 5, where the
    // modulation test reads its level.
    b.attack = 0.001;
    b.release = 0.001;
    return b;
}

class Links : public ::testing::Test {
protected:
    ProjectModel p;
    // Relies on a new ProjectModel already having at least one layer.
    LayerModel& layer() { return *p.layers()[0]; }
};

} // namespace

TEST_F(Links, LinkingTwiceReturnsTheFirstLink) {
    const AudioBand band = addBand(p, quickBand());
    const auto target = LinkTarget::layer(layer().id(), Param::scale);
    const AudioLink first = link(p, band.id, target);
    EXPECT_EQ(first.amount, 75);
    // The amount 3.0 is ignored because this band and target are already linked; the existing link
    // comes back with its 75. Without a given amount the default depends on the parameter: 75 for
    // scale, 1.0 for glow, 0.5 for vignette.
    const AudioLink again = link(p, band.id, target, 3.0);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.amount, 75);
    EXPECT_EQ(p.links().size(), 1u);
    EXPECT_EQ(link(p, band.id, LinkTarget::screen(LookParam::glow)).amount, 1.0);
    EXPECT_EQ(link(p, band.id, LinkTarget::screen(LookParam::vignette)).amount, 0.5);
    EXPECT_EQ(linksTo(p, target).size(), 1u);
}

TEST_F(Links, RemoveBandTakesItsLinksAndNodePosition) {
    const AudioBand a = addBand(p, quickBand()), b = addBand(p, quickBand());
    EXPECT_NE(a.id, b.id);
    const AudioLink la = link(p, a.id, LinkTarget::screen(LookParam::glow));
    link(p, b.id, LinkTarget::screen(LookParam::glow));
    // The key is "band-" and the id in upper case without braces. Removing the band has to build
    // the same key, or its node position would stay behind.
    p.setNodePosition("band-" + a.id.toString(QUuid::WithoutBraces).toUpper(), {1, 2});
    p.setSelectedLinkID(la.id);
    // Both bands drive the same glow target, so links must be dropped by their band and not by
    // their target.
    removeBand(p, a.id);
    EXPECT_EQ(p.bands().size(), 1u);
    ASSERT_EQ(p.links().size(), 1u);
    EXPECT_EQ(p.links()[0].band, b.id);
    EXPECT_TRUE(p.nodePositions().empty());
    EXPECT_EQ(p.selectedLinkID(), la.id); // the selection is left alone
    EXPECT_EQ(findBand(p, a.id), nullptr);
}

TEST_F(Links, UnlinkClearsOnlyItsOwnSelection) {
    const AudioBand a = addBand(p, quickBand());
    const AudioLink l1 = link(p, a.id, LinkTarget::screen(LookParam::glow));
    const AudioLink l2 = link(p, a.id, LinkTarget::screen(LookParam::core));
    p.setSelectedLinkID(l1.id);
    // The link that is not selected goes first, to show that the selection survives until its own
    // link is removed.
    unlink(p, l2.id);
    EXPECT_EQ(p.selectedLinkID(), l1.id);
    unlink(p, l1.id);
    EXPECT_FALSE(p.selectedLinkID().has_value());
    EXPECT_TRUE(p.links().empty());
}

TEST_F(Links, TargetNames) {
    layer().setName("Ring");
    layer().setMode(LayerMode::stamp);
    const AudioBand a = addBand(p, quickBand());
    EXPECT_EQ(targetName(p, link(p, a.id, LinkTarget::layer(layer().id(), Param::R0))), QString::fromUtf8("Ring \u00B7 Size"));
    EXPECT_EQ(targetName(p, link(p, a.id, LinkTarget::screen(LookParam::core))), QString::fromUtf8("Screen \u00B7 Hot core"));
    // No layer has this id, so the name is just the parameter's label with no prefix; an unknown
    // parameter below comes back as its raw text.
    EXPECT_EQ(targetName(p, link(p, a.id, LinkTarget::layer(QUuid::createUuid(), Param::scale))), "Scale %");
    AudioLink odd;
    odd.param = "nonsense";
    EXPECT_EQ(targetName(p, odd), "nonsense");
}

TEST_F(Links, ModulationAddsUpLinksAndNeedsSound) {
    const AudioBand a = addBand(p, quickBand()), b = addBand(p, quickBand());
    link(p, a.id, LinkTarget::layer(layer().id(), Param::phase), 40.0);
    link(p, b.id, LinkTarget::layer(layer().id(), Param::phase), -40.0);
    link(p, a.id, LinkTarget::screen(LookParam::glow), 2.0);
    EXPECT_TRUE(modulation(p, 5).layers.isEmpty()); // no sound yet

    p.setAudio(steadySound());
    const Modulation m = modulation(p, 5);
    ASSERT_TRUE(m.layers.contains(layer().id()));
    // Both bands have the same settings and so the same level, and 40 and -40 times that level
    // cancel. The entry is still present, holding 0.
    EXPECT_NEAR(*m.layers[layer().id()].find(Param::phase), 0, 1e-12);
    EXPECT_NEAR(m.look.at(LookParam::glow), 2 * bandLevel(p, p.bands()[0], 5), 1e-12);
    // Rules out a match of zero with zero in the line above: the level itself must be over 0.5.
    EXPECT_GT(m.look.at(LookParam::glow), 1.0);

    // With an offset of 6, time 5 falls one second before the sound begins.
    p.setAudioOffset(6); // before the sound starts every level is 0, entries remain
    const Modulation early = modulation(p, 5);
    EXPECT_EQ(early.look.at(LookParam::glow), 0);
}

TEST_F(Links, EnvelopesFollowTheBandAndAreCachedPerTrack) {
    p.setAudio(steadySound());
    AudioBand band = addBand(p, quickBand());
    const auto env = bandEnvelope(p, band);
    ASSERT_EQ(env.size(), 100u);
    band.name = "Renamed";
    p.updateBand(band);
    EXPECT_EQ(bandEnvelope(p, band), env);
    band.gain = 0;
    // The changed band is passed in without updateBand, so the gain must come from the argument,
    // and the envelope cached for gain 1 must not be returned.
    EXPECT_EQ(bandEnvelope(p, band), std::vector<float>(100, 0.0f));
    // a new track with equal content at possibly the same address is not mistaken for the old
    band.gain = 1;
    // Kept as a copy, so it still has 100 values after the shorter track replaces the first.
    const auto before = bandEnvelope(p, band);
    p.setAudio(steadySound(5));
    EXPECT_EQ(bandEnvelope(p, band).size(), 50u);
    EXPECT_EQ(before.size(), 100u);
}

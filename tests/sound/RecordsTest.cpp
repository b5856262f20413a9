// Bands, links and their derived targets.
#include "model/AudioRecords.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvane {
namespace {

// Pins the fixed values and rules behind audio links: the preset bands, the default amount for
// each parameter, and the target a link works out from its optional layer and its parameter name.
// The expected values are written out as tables, so a change to a preset or default has to be made
// here too. The last test covers the equality and hash that let targets serve as keys in unordered
// containers.
TEST(AudioBandPresets, NineBandsInOrderWithStableIds) {
    const auto& p = AudioBand::presets();
    ASSERT_EQ(p.size(), 9u);
    const char* names[] = {"Kick", "Sub", "Bass", "Low mids", "Mids", "Snare and claps", "Highs", "Air", "Everything"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(p[i].name, QString::fromUtf8(names[i]));
        EXPECT_FALSE(p[i].id.isNull());
        EXPECT_EQ(p[i].gain, 1);
    }
    // The id is taken from the preset itself, so these comparisons test the name and numbers only.
    EXPECT_EQ(p[0], (AudioBand{p[0].id, "Kick", 40, 120, 1, 0.35, 0.005, 0.18}));
    EXPECT_EQ(p[5], (AudioBand{p[5].id, "Snare and claps", 1500, 5000, 1, 0.35, 0.005, 0.15}));
    EXPECT_EQ(p[8], (AudioBand{p[8].id, "Everything", 20, 16000, 1, 0.1, 0.02, 0.3}));
    EXPECT_EQ(AudioBand::presets()[3].id, p[3].id); // made once per run
    std::unordered_set<std::string> ids;
    for (const auto& b : p) ids.insert(b.id.toString().toStdString());
    // The set drops duplicates, so nine entries left means no two bands share an id.
    EXPECT_EQ(ids.size(), 9u);
}

TEST(DefaultLinkAmount, QuarterOfTheSliderSpanOnItsStep) {
    const std::pair<Param, double> table[] = {
        {Param::posX, 270},        {Param::posY, 270},         {Param::scale, 75},        {Param::rotation, 90},
        {Param::opacity, 25},      {Param::guideRadius, 145},  {Param::guideSides, 3},    {Param::R0, 100},
        {Param::freq, 15},         {Param::phase, 90},         {Param::stampCount, 75},   {Param::stampSides, 2},
        {Param::stampAspect, 0.24}, {Param::decay, 1.5},       {Param::radiusDepth, 0.25}, {Param::radiusFreq, 10},
        {Param::strokeWidth, 3},   {Param::loops, 12},         {Param::samplesPerLoop, 493}, {Param::penSize, 14},
        {Param::cometLen, 10},     {Param::colorA, 0},         {Param::colorB, 0},
    };
    // This compares doubles exactly: an amount such as 0.24 must come out as the same double as
    // the literal, not merely close to it. The two colours expect 0.
    for (const auto& [p, amount] : table) EXPECT_EQ(defaultLinkAmount(p), amount) << toString(p);
    EXPECT_EQ(defaultLinkAmount(LookParam::glow), 1.0);
    for (LookParam v : {LookParam::core, LookParam::grain, LookParam::flicker, LookParam::vignette, LookParam::curve})
        EXPECT_EQ(defaultLinkAmount(v), 0.5);
    // The target form must agree with the plain one: scale gives 75 in the table too, whatever the
    // layer's id.
    EXPECT_EQ(defaultLinkAmount(LinkTarget::layer(QUuid::createUuid(), Param::scale)), 75);
    EXPECT_EQ(defaultLinkAmount(LinkTarget::screen(LookParam::vignette)), 0.5);
}

TEST(AudioLinkTarget, DerivedFromLayerAndName) {
    const QUuid layer = QUuid::createUuid();
    // Whether a layer is set decides which set of names applies: with one, only layer parameters
    // match, without one, only screen looks. Names are case-sensitive, and a mismatch gives no
    // target instead of a fallback.
    const struct Case {
        std::optional<QUuid> layer;
        std::string param;
        std::optional<LinkTarget> target;
    } cases[] = {
        {layer, "phase", LinkTarget::layer(layer, Param::phase)},
        {layer, "colorA", LinkTarget::layer(layer, Param::colorA)},
        {std::nullopt, "vignette", LinkTarget::screen(LookParam::vignette)},
        {layer, "glow", std::nullopt},        // a look name with a layer
        {std::nullopt, "phase", std::nullopt}, // a parameter without a layer
        {layer, "Phase", std::nullopt},
        {std::nullopt, "Glow", std::nullopt},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        AudioLink l{QUuid::createUuid(), QUuid::createUuid(), c.layer, c.param, 1};
        // Both sides are optionals, so an expected nullopt matches only a link without a target.
        EXPECT_EQ(l.target(), c.target) << c.param;
    }
}

TEST(AudioLinkTarget, EqualityAndHashByCaseAndPayload) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // Seven entries with two repeats, layer a's scale and the screen's glow, leave five. Equal
    // targets must also hash alike, or a repeat could land in another bucket and be kept.
    std::unordered_set<LinkTarget> set{LinkTarget::layer(a, Param::scale), LinkTarget::layer(a, Param::scale),
                                       LinkTarget::layer(b, Param::scale), LinkTarget::layer(a, Param::phase),
                                       LinkTarget::screen(LookParam::glow), LinkTarget::screen(LookParam::glow),
                                       LinkTarget::screen(LookParam::core)};
    EXPECT_EQ(set.size(), 5u);
    EXPECT_NE(LinkTarget::layer(a, Param::posX), LinkTarget::screen(LookParam::glow));
    EXPECT_EQ(LinkTarget::screen(LookParam::grain).kind(), LinkTarget::Kind::screen);
}

} // namespace
} // namespace orvane

/*
 * Checks the button that steps a parameter's track through its loop modes, and the texts shown for
 * each mode. The next mode depends on the current one and on whether the track holds colours;
 * cycling writes the result to the layer, where a missing entry stands for off.
 */
#include "timeline/rules/LoopModes.h"

#include "model/LayerModel.h"

#include <gtest/gtest.h>

using namespace orvane;

// Both cycles return to off, but colours skip continue, so their round takes three clicks instead
// of four.
TEST(LoopModeCycle, NumbersRunThroughContinueColoursDoNot) {
    struct Case { LoopMode from; bool color; LoopMode to; };
    const Case cases[] = {
        {LoopMode::off, false, LoopMode::loop},
        {LoopMode::loop, false, LoopMode::pingPong},
        {LoopMode::pingPong, false, LoopMode::continue_},
        {LoopMode::continue_, false, LoopMode::off},
        {LoopMode::off, true, LoopMode::loop},
        {LoopMode::loop, true, LoopMode::pingPong},
        {LoopMode::pingPong, true, LoopMode::off},
        {LoopMode::continue_, true, LoopMode::loop},   // a colour track loaded with continue
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextLoopMode(c.from, c.color), c.to) << toString(c.from) << " colour " << c.color;
}

TEST(LoopModeCycle, TheButtonStoresTheNextModeAndRemovesOff) {
    LayerModel layer;
    int notified = 0;
    QObject::connect(&layer, &LayerModel::changed, [&](LayerModel::Field f) { notified += f == LayerModel::Field::loopModes; });
    std::vector<LoopMode> seen;
    for (int i = 0; i < 4; ++i) {
        cycleLoopMode(layer, Param::colorA);
        seen.push_back(layer.loopMode(Param::colorA));
    }
    EXPECT_EQ(seen, (std::vector<LoopMode>{LoopMode::loop, LoopMode::pingPong, LoopMode::off, LoopMode::loop}));
    // Each click notifies once, the one that removes the entry included.
    EXPECT_EQ(notified, 4);
    // The track stands at loop after the fourth click, so two more lead through pingPong to off.
    cycleLoopMode(layer, Param::colorA);
    cycleLoopMode(layer, Param::colorA);
    EXPECT_FALSE(layer.loopModes().contains(Param::colorA));   // off is no entry, not a stored off

    // A number track reaches off from continue, and its entry goes as well.
    layer.setLoopMode(Param::scale, LoopMode::continue_);
    cycleLoopMode(layer, Param::scale);
    EXPECT_FALSE(layer.loopModes().contains(Param::scale));
}

TEST(LoopModeTexts, NamesIconsAndTip) {
    const std::tuple<LoopMode, const char*, const char*> table[] = {
        {LoopMode::off, "Play Once", "arrow.right.to.line"},
        {LoopMode::loop, "Repeat", "repeat"},
        {LoopMode::pingPong, "Back and Forth", "arrow.left.arrow.right"},
        {LoopMode::continue_, "Continue Forever", "infinity"},
    };
    for (const auto& [m, name, icon] : table) {
        EXPECT_EQ(loopModeName(m), name);
        // The icon is a C string, so its characters are compared rather than its address.
        EXPECT_STREQ(loopModeIcon(m), icon);
    }
    EXPECT_EQ(loopModeTip(LoopMode::pingPong), "After the last keyframe: Back and Forth. Click to change.");
}

/*
 * Checks the rules behind the transport bar's number fields and its texts. A typed value is first
 * turned into an allowed one by fpsFromField or lengthFromField, and the commit functions then
 * write it to the project. The two fields treat NaN differently: the frame rate stays as it was,
 * while the length falls back to its minimum.
 */
#include "timeline/rules/TransportRules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

// Values round to the nearest whole number, with 23.5 going up to 24, and are held within 1 to 60.
// The clamp must come before the conversion, since turning 1e300 into an int is undefined
// behaviour.
TEST(FrameRateField, ClampsBeforeConvertingAndIgnoresNonNumbers) {
    struct Case { double typed; std::optional<int> want; };
    const Case cases[] = {
        {30, 30},   {23.5, 24}, {23.4, 23}, {0, 1},    {-0.5, 1}, {100, 60},
        {60.4, 60}, {1e300, 60}, {-1e300, 1}, {kNaN, std::nullopt}, {kInf, std::nullopt},
        {-kInf, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fpsFromField(c.typed), c.want) << c.typed;

    ProjectModel p;
    commitFpsField(p, 1e300);
    EXPECT_EQ(p.fps(), 60);
    commitFpsField(p, kNaN);
    EXPECT_EQ(p.fps(), 60);
    commitFpsField(p, 12.5);
    EXPECT_EQ(p.fps(), 13);
}

TEST(LengthField, ClampedToHalfASecondUpToTenMinutes) {
    struct Case { double typed, want; };
    // Values in range pass through without rounding, as 12.25 shows.
    const Case cases[] = {{0.2, 0.5}, {1000, 600}, {kNaN, 0.5}, {-3, 0.5}, {12.25, 12.25}, {600, 600}};
    for (const Case& c : cases) EXPECT_EQ(lengthFromField(c.typed), c.want) << c.typed;
}

TEST(LengthField, AShorterLengthPullsThePlayheadIn) {
    ProjectModel p;   // 10 s, playhead at 10
    commitLengthField(p, 4.01);
    EXPECT_EQ(p.duration(), 4.01);
    EXPECT_EQ(p.time(), 4.01);    // onto the end (snap holds it within the duration)
    p.seek(2);
    commitLengthField(p, 1000);
    EXPECT_EQ(p.duration(), 600);
    EXPECT_EQ(p.time(), 2);
    int durationWrites = 0;
    QObject::connect(&p, &ProjectModel::changed, [&](ProjectModel::Field f) { durationWrites += f == ProjectModel::Field::duration; });
    // 700 is held at 600, which is already the duration, so no change may be signalled.
    commitLengthField(p, 700);
    EXPECT_EQ(durationWrites, 0);
}

TEST(TransportTexts, TitlesTipsAndPresets) {
    EXPECT_EQ(panelModeTitle(PanelMode::timeline), "Timeline");
    EXPECT_EQ(panelModeTitle(PanelMode::curves), "Curves");
    EXPECT_EQ(panelModeTitle(PanelMode::audio), "Audio Links");
    EXPECT_EQ(frameText(42), "frame 42");
    EXPECT_EQ(frameText(-3), "frame -3");
    EXPECT_EQ(addAudioTitle(), QString::fromUtf8("Add Audio\u2026"));
    EXPECT_EQ(addAudioMessage(), "Choose a sound file to time your animation against.");
    EXPECT_EQ(tips::addMarker(), "Add a marker at the playhead (M). Tap M in time with the music while it plays.");
    EXPECT_EQ(tips::frameRateGroup(),
              "Frame rate, 1 to 60. Playback, scrubbing and the rendered movie all use it. 60 is smoothest; 8 to 12 "
              "gives a stepped, hand-animated look.");
    // The frame rate menu lists these same values in this order.
    EXPECT_EQ(kFpsPresets, (std::array<int, 11>{6, 8, 10, 12, 15, 24, 25, 30, 48, 50, 60}));
}

/*
 * Checks the project that ProjectModel::demo() builds: three layers whose clips follow one another
 * for three seconds each, their keys and colours, and how the third derives from a preset. Each
 * test builds its own project and reads the layers by position, so their order is part of what is
 * pinned.
 */
#include "model/Presets.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
RGBA rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }
} // namespace

TEST(DemoProject, LayersClipsAndSelection) {
    const auto p = ProjectModel::demo();
    ASSERT_EQ(p->layers().size(), 3u);
    const char* names[] = {"Moir\u00E9 Bundle", "Petal Burst", "8-Point Star"};
    for (int i = 0; i < 3; ++i) {
        const LayerModel& l = *p->layers()[i];
        EXPECT_EQ(l.name(), QString::fromUtf8(names[i]));
        EXPECT_EQ(l.clipStart(), 3.0 * i);
        EXPECT_EQ(l.clipEnd(), 3.0 * i + 3);
        EXPECT_EQ(l.penHead(), i == 1);
        EXPECT_EQ(l.dissolve(), i == 1);
    }
    EXPECT_EQ(p->selectedID(), p->layers()[0]->id());
    // The playhead rests one second past the end of the last clip, which is 3 * 2 + 3 = 9.
    EXPECT_EQ(p->time(), 10);
    ASSERT_EQ(p->markers().size(), 2u);
    EXPECT_EQ(p->markers()[0].time, 3);
    EXPECT_EQ(p->markers()[1].time, 6);
}

TEST(DemoProject, KeysAndSwingingColour) {
    const auto p = ProjectModel::demo();
    const LayerModel& first = *p->layers()[0];
    EXPECT_DOUBLE_EQ(first.value(Param::rotation, 4.5), 45);
    EXPECT_EQ(first.value(Param::scale, 3), 100);
    EXPECT_EQ(first.value(Param::scale, 7), 100);
    // Samples two seconds apart alternate between two colours. The times 4 and 6 lie past this
    // layer's clip, which ends at 3: reading a colour doesn't depend on the clip.
    for (double t : {0.0, 4.0}) EXPECT_EQ(first.color(Param::colorA, t), rgb(6, 182, 212)) << t;
    for (double t : {2.0, 6.0}) EXPECT_EQ(first.color(Param::colorA, t), rgb(225, 29, 143)) << t;

    const LayerModel& second = *p->layers()[1];
    EXPECT_TRUE(second.comet());
    EXPECT_EQ(second.outStart(), 7);
    EXPECT_EQ(second.outEnd(), 9.5);
}

TEST(DemoProject, ThirdLayerIsShrunkAndRecoloured) {
    const auto p = ProjectModel::demo();
    LayerModel reference;
    // The reference gets the untouched preset, so the comparisons below measure what demo()
    // changes on top of it.
    for (const Preset& preset : Presets::machines())
        if (preset.name == QString::fromUtf8("Kit \u00B7 8-Point Star")) preset.apply(reference);
    const LayerModel& third = *p->layers()[2];
    EXPECT_DOUBLE_EQ(third.guideRadius(), 0.45 * reference.guideRadius());
    EXPECT_DOUBLE_EQ(third.R0(), 0.45 * reference.R0());
    EXPECT_EQ(third.baseValue(Param::strokeWidth), 2);
    EXPECT_EQ(third.colorA(), rgb(139, 107, 255));
}

TEST(DemoProject, TwoCallsAgreeApartFromIds) {
    const auto a = ProjectModel::demo(), b = ProjectModel::demo();
    for (std::size_t i = 0; i < 3; ++i) {
        const LayerModel &la = *a->layers()[i], &lb = *b->layers()[i];
        EXPECT_NE(la.id(), lb.id());
        EXPECT_EQ(la.base(), lb.base());
        EXPECT_EQ(la.baseColors(), lb.baseColors());
        // Sampling compares the tracks by what they yield, so key ids don't enter into it.
        for (Param p : allCases<Param>())
            for (double t : {0.0, 1.5, 4.5, 8.0}) {
                EXPECT_EQ(la.value(p, t), lb.value(p, t));
                EXPECT_EQ(la.color(p, t), lb.color(p, t));
            }
    }
}

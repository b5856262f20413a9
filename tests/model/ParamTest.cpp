/*
 * Checks the parameter tables and the map keyed by them. Names go to text and back over the whole
 * enumeration, labels are compared between the two layer modes, and the flag, default and range
 * lookups are held against written-out values. The map test shows that an entry holding an empty
 * value differs from no entry.
 */
#include "model/Param.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Param, NamesRoundTripAndAreCaseSensitive) {
    for (Param p : allCases<Param>()) EXPECT_EQ(enumFromString<Param>(toString(p)), p);
    EXPECT_FALSE(enumFromString<Param>("PosX").has_value());
    EXPECT_FALSE(enumFromString<GuideType>("Circle").has_value());
    EXPECT_EQ(enumFromString<GuideType>("circle"), GuideType::circle);
    EXPECT_EQ(enumFromString<LoopMode>("continue"), LoopMode::continue_);
    EXPECT_EQ(allCases<Param>().size(), kParamCount);
}

TEST(Param, LabelsDifferByModeOnlyForFourParameters) {
    std::vector<Param> differing;
    for (Param p : allCases<Param>())
        if (paramLabel(p, LayerMode::pen) != paramLabel(p, LayerMode::stamp)) differing.push_back(p);
    // The comparison is ordered: differing is filled in allCases order, so moving one of these
    // four in the enumeration fails here too.
    EXPECT_EQ(differing, (std::vector<Param>{Param::R0, Param::freq, Param::phase, Param::loops}));
    EXPECT_EQ(paramLabel(Param::loops, LayerMode::stamp), "Trips");
    EXPECT_EQ(paramLabel(Param::cometLen, LayerMode::pen), "Trail %");
}

TEST(Param, ListsAndFlags) {
    EXPECT_EQ(numericParams().size(), 21u);
    EXPECT_EQ(numericParams().back(), Param::cometLen);
    // Exactly three parameters refuse animation: the two side counts and the samples per loop.
    for (Param p : allCases<Param>())
        EXPECT_EQ(isAnimatable(p), p != Param::guideSides && p != Param::stampSides && p != Param::samplesPerLoop);
    EXPECT_TRUE(isColor(Param::colorB));
    EXPECT_FALSE(builtInDefault(Param::colorA).has_value());
    EXPECT_EQ(builtInDefault(Param::samplesPerLoop), 360);
    EXPECT_EQ(builtInDefault(Param::stampAspect), 0.45);
    EXPECT_EQ(paramLimit(Param::rotation), (Range{-36000, 36000}));
    EXPECT_EQ(paramRange(Param::stampAspect), (Range{0.05, 1}));
}

TEST(ParamMap, KeepsAbsentAndEmptyApart) {
    ParamMap<std::vector<int>> m;
    EXPECT_FALSE(m.contains(Param::scale));
    // Indexing alone creates the entry with an empty vector, which is why contains turns true
    // without an assignment.
    m[Param::scale];
    EXPECT_TRUE(m.contains(Param::scale));
    EXPECT_TRUE(m.find(Param::scale)->empty());
    EXPECT_TRUE(m.erase(Param::scale));
    // The second erase finds nothing to remove and says so with false.
    EXPECT_FALSE(m.erase(Param::scale));
    EXPECT_EQ(m.size(), 0u);
}

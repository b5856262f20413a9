/*
 * Pins the canvas preset table and the lookups built on it: the grouped list, the flat list, the
 * search by size and the ratio text, followed by the string forms of VideoCodec. The first test
 * holds the expected rows and walks both lists against them; later tests rely on the same order,
 * such as index 8 being DCI 4K. A preset added, renamed or moved has to be changed in the rows,
 * the literal counts and those positions together.
 */
#include "model/CanvasPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

using namespace orvane;

TEST(CanvasPresets, TableInOrder) {
    struct Row {
        const char* group;
        const char* name;
        int w, h;
    };
    const Row rows[] = {
        {"Square", "Square 1:1", 1080, 1080},
        {"Square", "Square 1:1, 4K", 2160, 2160},
        {"Social, tall", "Portrait 4:5 (Instagram post)", 1080, 1350},
        {"Social, tall", "Portrait 3:4 (Instagram grid)", 1080, 1440},
        {"Social, tall", "Vertical 9:16 (Reels, Stories, TikTok)", 1080, 1920},
        {"Social, tall", "Vertical 9:16, 4K", 2160, 3840},
        {"Wide", "HD 16:9", 1920, 1080},
        {"Wide", "4K UHD 16:9", 3840, 2160},
        {"Wide", "DCI 4K", 4096, 2160},
        {"Wide", "Wide 2:1", 2160, 1080},
        {"Wide", "Wide 2:1, 4K", 4320, 2160},
    };
    // Runs on across the groups instead of restarting in each, so the rows must be listed group by
    // group.
    std::size_t i = 0;
    ASSERT_EQ(CanvasPresets::groups().size(), 3u);
    for (const auto& g : CanvasPresets::groups())
        for (const auto& p : g.items) {
            // Has to be fatal: with more presets than rows, the next line would read past the end
            // of the array.
            ASSERT_LT(i, std::size(rows));
            EXPECT_EQ(g.label, rows[i].group);
            EXPECT_EQ(p, (CanvasPreset{rows[i].name, rows[i].w, rows[i].h}));
            // Every preset fits the canvas limits unchanged.
            EXPECT_TRUE(p.w % 2 == 0 && p.h % 2 == 0 && p.w >= 64 && p.h >= 64 && p.w <= 8192 && p.h <= 8192);
            ++i;
        }
    // Catches a table that ends early, which the loop alone would let through.
    EXPECT_EQ(i, std::size(rows));

    const auto& all = CanvasPresets::all();
    ASSERT_EQ(all.size(), 11u);
    EXPECT_EQ(all.front().name, "Square 1:1");
    EXPECT_EQ(all.back().name, "Wide 2:1, 4K");
    for (std::size_t j = 0; j < all.size(); ++j) EXPECT_EQ(all[j].name, rows[j].name);
}

TEST(CanvasPresets, LabelAndIdentity) {
    const CanvasPreset p = CanvasPresets::all().front();
    EXPECT_EQ(p.label(), "Square 1:1  1080 \u00D7 1080");
    EXPECT_EQ(p.id(), "1080x1080");
    EXPECT_EQ(CanvasPresets::all()[8].id(), "4096x2160");

    std::unordered_set<CanvasPreset> set(CanvasPresets::all().begin(), CanvasPresets::all().end());
    EXPECT_EQ(set.size(), 11u);
    // Equality and hash cover the name too: the same size under the name "HD" isn't found.
    EXPECT_TRUE(set.count(CanvasPreset{"HD 16:9", 1920, 1080}));
    EXPECT_FALSE(set.count(CanvasPreset{"HD", 1920, 1080}));
}

TEST(CanvasPresets, NamedBySize) {
    ASSERT_TRUE(CanvasPresets::named(1080, 1080));
    EXPECT_EQ(CanvasPresets::named(1080, 1080)->name, "Square 1:1");
    EXPECT_EQ(CanvasPresets::named(4096, 2160)->name, "DCI 4K");
    EXPECT_EQ(CanvasPresets::named(1080, 1920)->name, "Vertical 9:16 (Reels, Stories, TikTok)");
    EXPECT_FALSE(CanvasPresets::named(1080, 1081));
    EXPECT_FALSE(CanvasPresets::named(1920, 1920));
}

TEST(CanvasPresets, RatioText) {
    struct Case {
        long long w, h;
        const char* text;
    };
    // A ratio is reduced and shown in whole numbers while these stay small, otherwise as width
    // over height with two decimals. 4096 by 2160 reduces to 256:135, so it reads 1.90:1. The rows
    // for 32 and 33 mark where the form changes.
    const Case cases[] = {
        {1920, 1080, "16:9"}, {1080, 1350, "4:5"},   {2160, 1080, "2:1"},    {1080, 1920, "9:16"},
        {2160, 3840, "9:16"}, {3840, 2160, "16:9"},  {4096, 2160, "1.90:1"}, {1000, 999, "1.00:1"},
        {33, 1, "33.00:1"},   {32, 1, "32:1"},       {1080, 1080, "1:1"},    {64, 8192, "0.01:1"},
        {0, 0, "0:0"},
    };
    for (const auto& c : cases) EXPECT_EQ(CanvasPresets::ratio(c.w, c.h), c.text) << c.w << "x" << c.h;
}

TEST(VideoCodec, StringForms) {
    EXPECT_EQ(enumFromString<VideoCodec>("prores"), VideoCodec::prores);
    EXPECT_EQ(enumFromString<VideoCodec>("h264"), VideoCodec::h264);
    EXPECT_EQ(enumFromString<VideoCodec>("hevc"), VideoCodec::hevc);
    EXPECT_EQ(enumFromString<VideoCodec>("Prores"), std::nullopt);
    EXPECT_EQ(enumFromString<VideoCodec>("h265"), std::nullopt);
    EXPECT_EQ(enumFromString<VideoCodec>(""), std::nullopt);
    const auto cases = allCases<VideoCodec>();
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(toString(cases[0]), "h264");
    EXPECT_EQ(toString(cases[1]), "hevc");
    EXPECT_EQ(toString(cases[2]), "prores");
}

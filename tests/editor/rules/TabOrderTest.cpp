// Reading order among a panel's stops: rows first, by their centres, then left to right;
// Tab and Shift+Tab go round it.
#include "editor/rules/TabOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// The stops' names in reading order.
std::string readOut(const std::vector<std::pair<char, QRectF>>& stops) {
    std::vector<QRectF> rects;
    for (const auto& s : stops) rects.push_back(s.second);
    std::string out;
    for (int i : readingOrder(rects)) out += stops[std::size_t(i)].first;
    return out;
}

} // namespace

// Each case lists its stops in a scrambled order; the expected text is the reading order.
// Every permutation of a case's stops reads the same.
TEST(TabOrder, ReadsRowsTopToBottomAndEachRowLeftToRight) {
    const struct {
        const char* name;
        std::vector<std::pair<char, QRectF>> stops;
        const char* expected;
    } cases[] = {
        {"a name, a row of two fields (the second a pixel lower), two rows of a slider and a field",
         {{'e', {260, 120, 58, 20}},
          {'a', {80, 10, 240, 22}},
          {'c', {160, 41, 62, 20}},
          {'b', {80, 40, 62, 20}},
          {'g', {260, 150, 58, 20}},
          {'d', {120, 122, 130, 16}},
          {'f', {120, 152, 130, 16}}},
         "abcdefg"},
        // Each field a little lower than the one on its left: with a tolerance that is not
        // transitive, x before y by rows, y before z and z before x by columns.
        {"staggered fields: a row is what lies close to its first stop",
         {{'x', {50, 0, 20, 20}}, {'y', {0, 16, 20, 20}}, {'z', {25, 8, 20, 20}}},
         "zxy"},
        {"a long staircase",
         {{'a', {0, 0, 20, 20}},
          {'b', {30, 6, 20, 20}},
          {'c', {60, 12, 20, 20}},
          {'d', {90, 18, 20, 20}},
          {'e', {120, 24, 20, 20}},
          {'f', {150, 30, 20, 20}}},
         "abcdef"},
        // Each field a little lower than the one on its right: the old pairwise rule gave
        // a different walk for each order the fields were listed in.
        {"a staircase down to the left",
         {{'a', {150, 0, 20, 20}},
          {'b', {120, 6, 20, 20}},
          {'c', {90, 12, 20, 20}},
          {'d', {60, 18, 20, 20}},
          {'e', {30, 24, 20, 20}},
          {'f', {0, 30, 20, 20}}},
         "badcfe"},
        {"a tall control beside short ones lies in their row",
         {{'s', {200, 0, 30, 60}}, {'t', {0, 20, 60, 20}}, {'u', {100, 22, 60, 20}}, {'v', {0, 70, 60, 20}}},
         "tusv"},
        {"one stop", {{'o', {5, 5, 10, 10}}}, "o"},
        {"no stops", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stops = c.stops;
        EXPECT_EQ(readOut(stops), c.expected);
        std::mt19937 shuffle(7);
        for (int round = 0; round < 24; ++round) {
            std::shuffle(stops.begin(), stops.end(), shuffle);
            EXPECT_EQ(readOut(stops), c.expected) << "round " << round;
        }
    }
}

TEST(TabOrder, TabAndShiftTabGoRound) {
    const struct {
        int count, at;
        bool next;
        int expected;
    } cases[] = {
        {5, 0, true, 1}, {5, 4, true, 0}, {5, 0, false, 4}, {5, 3, false, 2}, {1, 0, true, 0}, {1, 0, false, 0},
        {0, 0, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepInCycle(c.count, c.at, c.next), c.expected) << c.count << " " << c.at << " " << c.next;
}

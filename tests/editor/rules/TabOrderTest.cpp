// Tab among a panel's fields: reading order, rows by their centres, round at either end.
#include "editor/rules/TabOrder.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A name field, a row of two fields (the second a pixel lower, as a taller neighbour
// leaves it), and two rows with a slider (not a stop) before their field.
const std::vector<QRectF> kStops{
    {260, 120, 58, 20}, // 0: row 3's field
    {80, 10, 240, 22},  // 1: the name
    {160, 41, 62, 20},  // 2: row 2, right
    {80, 40, 62, 20},   // 3: row 2, left
    {260, 150, 58, 20}, // 4: row 4's field
};
const QRectF kSlider3{120, 122, 130, 16};

} // namespace

TEST(TabOrder, WalksTheFieldsInReadingOrderAndGoesRound) {
    const struct {
        const char* name;
        QRectF from;
        bool next;
        int expected;
    } cases[] = {
        {"name, Tab", kStops[1], true, 3},
        {"row 2 left, Tab", kStops[3], true, 2},
        {"row 2 right, Tab", kStops[2], true, 0},
        {"row 3, Tab", kStops[0], true, 4},
        {"last, Tab goes round", kStops[4], true, 1},
        {"first, Shift+Tab goes round", kStops[1], false, 4},
        {"row 2 right, Shift+Tab", kStops[2], false, 3},
        {"row 3, Shift+Tab", kStops[0], false, 2},
        {"a slider, Tab: its row's field", kSlider3, true, 0},
        {"a slider, Shift+Tab: the row above", kSlider3, false, 2},
        {"below everything, Tab goes round", QRectF(0, 400, 50, 20), true, 1},
        {"above everything, Shift+Tab goes round", QRectF(0, 0, 50, 5), false, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(tabStop(kStops, c.from, c.next), c.expected) << c.name;
    EXPECT_EQ(tabStop({}, kSlider3, true), -1);
    EXPECT_EQ(tabStop({kStops[1]}, kStops[1], true), 0);
}

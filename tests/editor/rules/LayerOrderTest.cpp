// The ordered move of list rows, the rule the layers list reorders by.
#include "editor/rules/LayerOrder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace orvane;

// Checks orderedMove against a table where the destination is a gap counted before removal: moving
// row 0 to 2 puts it before value 2, giving 1, 0, 2, 3, 4. Source 9, past the end, changes
// nothing.
TEST(OrderedMove, KeepsTheMovedRowsInOrderBeforeTheDestination) {
    const std::vector<int> v{0, 1, 2, 3, 4};
    const struct {
        std::set<int> sources;
        int destination;
        std::vector<int> expected;
    } cases[] = {
        {{0}, 2, {1, 0, 2, 3, 4}}, {{0}, 5, {1, 2, 3, 4, 0}}, {{4}, 0, {4, 0, 1, 2, 3}},
        {{1, 3}, 0, {1, 3, 0, 2, 4}}, {{1, 3}, 5, {0, 2, 4, 1, 3}}, {{2}, 2, {0, 1, 2, 3, 4}},
        {{2}, 3, {0, 1, 2, 3, 4}}, {{9}, 0, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) EXPECT_EQ(orderedMove(v, c.sources, c.destination), c.expected) << c.destination;
}

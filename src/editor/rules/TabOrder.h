#pragma once
// Reading order among the stops of a panel (or of any group of controls): the stops are
// grouped into rows first, top to bottom, and then read left to right within each row.
// Tab goes to the next stop of this order, Shift+Tab to the one before, round at either
// end.

#include <QRectF>

#include <vector>

namespace orvane {

// The indices of `stops` (rectangles in one coordinate space, in any order) in reading
// order. Rows: the stops are taken by the height of their centres, and a stop joins the
// row begun by the first stop of that row while its centre lies less than half the lower
// of the two heights below that first stop's centre; the next stop begins a new row.
// Within a row, by the left-right place of the centres. Stops in the same place keep
// their given order. The result does not depend on the order the stops are given in,
// apart from that tie.
std::vector<int> readingOrder(const std::vector<QRectF>& stops);

// The stop Tab (`next`) or Shift+Tab goes to from position `at` of a cycle of `count`
// stops: the one after (before), going round at either end. -1 without stops.
int stepInCycle(int count, int at, bool next);

} // namespace orvane

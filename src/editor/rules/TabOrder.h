#pragma once
// Where Tab and Shift+Tab go among the fields of a side panel: reading order, from the top,
// left to right within a row, going round at either end.

#include <QRectF>

#include <vector>

namespace orvane {

// True when `a` comes before `b` in reading order: its row is above, or it is in the same
// row (their centres less than half the lower one's height apart) and left of it.
bool readsBefore(const QRectF& a, const QRectF& b);

// The index into `stops` (the fields' rectangles, in any order) that Tab (`next`) or
// Shift+Tab goes to from `from`: the rectangle of the widget that has the focus, one of
// the stops or not (a slider, a picker). After the last stop comes the first, before the
// first the last. -1 when there are no stops.
int tabStop(const std::vector<QRectF>& stops, const QRectF& from, bool next);

} // namespace orvane

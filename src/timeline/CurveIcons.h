#pragma once
// The symbols of the curves editor (the ease marks of the key bar, the curve mark of the
// parameter list and the empty state) as tinted icons. The shared icon table is used for
// every symbol it knows; the ease marks it lacks are small painted shapes.

#include <QColor>
#include <QIcon>
#include <QString>

namespace orvane::curves {

// The symbol in `tint`, `size` points square; a null icon for a name nobody knows.
QIcon symbolIcon(const QString& symbol, const QColor& tint, int size = 16);

} // namespace orvane::curves

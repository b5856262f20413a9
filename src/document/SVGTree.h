#pragma once
// The elements of an SVG document as the import keeps them, and the walk that places
// every drawn shape in document coordinates.
//
// One pass over the XML keeps, for every element in document order, its kind, its own
// transform, whether it hides itself (`display` none; `visibility` hidden, collapse or
// visible, which its children inherit and may override; either as an attribute or in
// `style`), the polylines of a shape in its own user space, and the element a `use`
// draws. The walk then follows the elements in document order: what lies inside `defs`,
// `clipPath`, `mask`, `symbol`, `marker` and `pattern` is never drawn where it stands,
// only through a `use` of it (a `use` of a symbol draws the symbol's content), and a
// hidden element draws nothing. A `use` that would draw itself, directly or through
// others, draws nothing more.
//
// The work is bounded: the elements by kMaxElements, the stored points and path
// commands by one Budget, the elements placed through uses by kMaxPlacedElements and
// the placed points by kMaxPoints.

#include "document/SVGLoader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace orvane::SVGLoader {

// Elements visited while placing, over all `use` elements drawing others.
inline constexpr std::size_t kMaxPlacedElements = 4'000'000;
// `use` elements drawing through one another, at most this deep.
inline constexpr std::size_t kMaxUseDepth = 32;

// What one XML document draws, and what stopped or spoiled the reading.
struct DrawnShapes {
    std::vector<Polyline> lines;   // in document coordinates, document order, finite
    std::size_t tooLarge = 0;      // drawn shapes left out: a number too large to use, or a
                                   // point that is not finite
    bool tooManyElements = false;  // more than kMaxElements
    bool tooManyPoints = false;    // points or path commands beyond their bounds
    bool tooManyPlaced = false;    // uses drawing more than kMaxPlacedElements
    QString rootName;              // the outermost element's qualified name
    QString xmlError;              // empty when the XML is well formed
    qint64 xmlErrorLine = 0;
};

DrawnShapes drawnShapes(const QByteArray& xml);

} // namespace orvane::SVGLoader

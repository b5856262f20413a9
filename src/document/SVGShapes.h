#pragma once
// The basic shapes of an SVG file (path, polygon, polyline, rect with its corner radii,
// circle, ellipse, line) read into polylines of their own user space, and the lengths
// their attributes hold.

#include "document/SVGPathData.h"

#include <QStringView>
#include <QXmlStreamAttributes>

#include <optional>
#include <vector>

namespace orvane::SVGLoader {

// The attribute of that exact (qualified) name, if the element has it.
std::optional<QStringView> attribute(const QXmlStreamAttributes& attrs, QStringView name);

// A length attribute; 0 when it is missing or cannot be read.
double length(const QXmlStreamAttributes& attrs, QStringView name);

// Whether the import reads elements of this exact name as shapes.
bool isShape(QStringView name);

// Appends the polylines of the shape element `name` (see isShape) in its own user space,
// within `budget`. Polylines of fewer than two points are left out, and so is a rect
// without width or height, or a circle or ellipse without radius (zero or negative:
// SVG draws none of them). False when the shape holds a number too large to use,
// whether or not it reaches a point (a corner radius, an arc's radius, a last move).
bool readShape(QStringView name, const QXmlStreamAttributes& attrs, Budget& budget, std::vector<Polyline>& out);

} // namespace orvane::SVGLoader

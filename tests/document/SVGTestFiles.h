#pragma once
// Small SVG documents for the import tests, gzip packing, and the box of a polyline.

#include "document/SVGLoader.h"

#include <QByteArray>

#include <string>

namespace orvane::testing {

// `body` inside an svg root that declares the SVG and XLink namespaces.
QByteArray svgDocument(const std::string& body);

// `bytes` packed as one gzip member (as an .svgz file holds them).
QByteArray gzipped(const QByteArray& bytes);

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
};
Box boxOf(const SVGLoader::Polyline& line);

} // namespace orvane::testing

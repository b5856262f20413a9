#pragma once
// The layer step of the SVG guide import: the longest outline of an SVG file becomes a
// layer's own guide path.

#include "document/SVGLoader.h"
#include "model/LayerModel.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace orvane {

// Guides keep at most about this many points: the path editor and the curve stay quick.
inline constexpr std::size_t kMaxImportedGuidePoints = 1200;

// More than 1200 points: every k-th point from the first, k = count / 1200 + 1 (1201
// give 601 points, 2400 give 800); otherwise unchanged.
std::vector<Point> thinImportedGuide(const std::vector<Point>& points);

// Writes, in this order: the thinned points, the closed flag, no smoothing, and the
// path guide type.
void applyImportedGuide(LayerModel& layer, const ImportedGuide& guide);

// Loads the guide of the SVG file at `path` and applies it; false (layer unchanged) when
// the file gives no outline, with the reason in `reason` when given.
bool importGuide(LayerModel& layer, const QString& path, QString* reason = nullptr);

// The message when the file at `path` gives no guide for `reason`.
QString guideNotImportedText(const QString& path, const QString& reason);

} // namespace orvane

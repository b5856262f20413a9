/*
 * Loads an outline from an SVG file, thins it and writes it to a layer, or words the message for a
 * failed import. The layer is first touched after loading has succeeded.
 */
#include "document/GuideImport.h"

#include "model/ShownText.h"

namespace orvane {

std::vector<Point> thinImportedGuide(const std::vector<Point>& points) {
    if (points.size() <= kMaxImportedGuidePoints) return points;
    // The + 1 rounds the step up so the result stays within the limit. The last point can be
    // dropped: 1202 points give k = 2, and index 1201 is skipped.
    const std::size_t k = points.size() / kMaxImportedGuidePoints + 1;
    std::vector<Point> out;
    out.reserve(points.size() / k + 1);
    for (std::size_t i = 0; i < points.size(); i += k) out.push_back(points[i]);
    return out;
}

void applyImportedGuide(LayerModel& layer, const ImportedGuide& guide) {
    layer.setPathPoints(thinImportedGuide(guide.points));
    layer.setPathClosed(guide.closed);
    layer.setPathSmooth(false);
    layer.setGuideType(GuideType::path);
}

bool importGuide(LayerModel& layer, const QString& path, QString* reason) {
    const auto guide = SVGLoader::loadGuide(path);
    if (!guide) {
        // Written on failure only; success leaves the caller's text alone.
        if (reason) *reason = guide.reason;
        return false;
    }
    applyImportedGuide(layer, *guide);
    return true;
}

QString guideNotImportedText(const QString& path, const QString& reason) {
    return QStringLiteral("Could not import a guide from ") + shownFileName(path) + QStringLiteral(": ") +
           boundedText(reason, kReasonTextMax);
}

} // namespace orvane

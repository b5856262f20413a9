/*
 * Measures text with room for glyphs that overhang, and picks from a list of wordings the first
 * that fits a width, shrinking each down to the least size before trying the next.
 */
#include "FitText.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace orvane {

double inkWidth(const QString& text, const QFont& font) {
    const QFontMetricsF fm(font);
    const double bearings = std::max(0.0, -fm.minLeftBearing()) + std::max(0.0, -fm.minRightBearing());
    return std::ceil(fm.horizontalAdvance(text)) + bearings;
}

FittedText fitText(const QStringList& texts, const QFont& font, double room, int leastPixelSize) {
    // A font sized in points reports pixelSize() as -1; the search then has one size to try,
    // leastPixelSize.
    const int from = std::max(font.pixelSize() > 0 ? font.pixelSize() : leastPixelSize, leastPixelSize);
    for (const QString& text : texts) {
        for (int px = from; px >= leastPixelSize; --px) {
            QFont f = font;
            f.setPixelSize(px);
            if (inkWidth(text, f) <= room) return {text, f, true};
        }
    }
    QFont least = font;
    least.setPixelSize(leastPixelSize);
    return {texts.isEmpty() ? QString() : texts.back(), least, false};
}

} // namespace orvane

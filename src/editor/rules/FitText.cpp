#include "FitText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace orvane {

double inkWidth(const QString& text, const QFont& font, TextRoom room) {
    const QFontMetricsF fm(font);
    const double bearings = room == TextRoom::lineEdit
                                ? std::max(0.0, -fm.minLeftBearing()) + std::max(0.0, -fm.minRightBearing())
                                : 0.0;
    return std::ceil(fm.horizontalAdvance(text)) + bearings;
}

FittedText fitText(const QStringList& texts, const QFont& font, double room, int leastPixelSize, TextRoom kind) {
    // A font given in points has no pixel size of its own: take the one it is drawn at.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const int from = std::max(size, leastPixelSize);
    for (const QString& text : texts) {
        for (int px = from; px >= leastPixelSize; --px) {
            QFont f = font;
            f.setPixelSize(px);
            if (inkWidth(text, f, kind) <= room) return {text, f, true};
        }
    }
    QFont least = font;
    least.setPixelSize(leastPixelSize);
    return {texts.isEmpty() ? QString() : texts.back(), least, false};
}

} // namespace orvane

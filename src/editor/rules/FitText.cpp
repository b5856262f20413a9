/*
 * Picks the text form and pixel size that show whole in a given width: fitText tries sizes through
 * inkWidth, which adds textOverhang's reach to the advance when ink counts.
 */
#include "FitText.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace orvane {

Overhang textOverhang(const QString& text, const QFont& font) {
    if (text.isEmpty()) return {};
    const QFontMetricsF fm(font);
    // Qt gives a negative bearing where a glyph reaches past its advance, hence the sign change.
    return {std::max(0.0, -fm.leftBearing(text.front())), std::max(0.0, -fm.rightBearing(text.back()))};
}

double inkWidth(const QString& text, const QFont& font, TextRoom room) {
    const QFontMetricsF fm(font);
    double width = std::ceil(fm.horizontalAdvance(text));
    if (room == TextRoom::ink) {
        const Overhang o = textOverhang(text, font);
        width += std::ceil(o.left) + std::ceil(o.right);
    }
    return width;
}

FittedText fitText(const QStringList& texts, const QFont& font, double room, int leastPixelSize, TextRoom kind) {
    // A font given in points has no pixel size of its own: take the one it is drawn at.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const int from = std::max(size, leastPixelSize);
    // Each form is tried at every size before the next form, so an exact text at 9 px wins over a
    // shorter one at 13 px.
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

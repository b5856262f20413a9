#pragma once
// What a number field really shows, measured on its grabbed picture: the text must be
// whole (no character cut at either end, the sign included) and read as the value.

#include "editor/NumberField.h"
#include "editor/rules/LocaleNumbers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <optional>
#include <utility>

namespace orvane::test {

// The first and last columns of `image` that hold text ink: pixels far brighter than a
// field's dark background, in the rows between `top` and `bottom` (fractions of the
// height; a field's rounded corners lie outside the middle rows). None without text.
inline std::optional<std::pair<int, int>> inkColumns(const QImage& image, double top = 0, double bottom = 1) {
    std::optional<std::pair<int, int>> ink;
    const int y0 = int(image.height() * top), y1 = int(image.height() * bottom);
    for (int x = 0; x < image.width(); ++x)
        for (int y = y0; y < y1; ++y) {
            if (qGray(image.pixel(x, y)) < 110) continue;
            if (!ink) ink = std::pair{x, x};
            ink->second = x;
            break;
        }
    return ink;
}

// The ink of `text` drawn alone in `font`, white on black: how wide the whole text paints.
inline int inkWidthAlone(const QString& text, const QFont& font) {
    const QFontMetrics fm(font);
    QImage image(fm.horizontalAdvance(text) + 40, fm.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(20, 4 + fm.ascent()), text);
    p.end();
    const auto ink = inkColumns(image);
    return ink ? ink->second - ink->first + 1 : 0;
}

// Whether the field shows `value` whole: its text reads back as the value (its sign,
// and its size within what a power of ten with a one-digit mantissa keeps), the painted ink lies inside the
// field's text area, and it is as wide as the whole text drawn alone.
inline ::testing::AssertionResult showsWhole(NumberField* field, double value) {
    const QString text = field->text();
    const auto parsed = parseNumber(text, field->locale());
    if (!parsed) return ::testing::AssertionFailure() << "shows \"" << text.toStdString() << "\", not a number";
    const bool tiny = std::fabs(value) < 0.005;
    if (!tiny && (std::signbit(*parsed) != std::signbit(value) || *parsed == 0))
        return ::testing::AssertionFailure() << "shows \"" << text.toStdString() << "\" for " << value;
    if (!tiny && !(std::fabs(*parsed) >= std::fabs(value) / 2 && std::fabs(*parsed) <= std::fabs(value) * 2))
        return ::testing::AssertionFailure() << "shows \"" << text.toStdString() << "\" for " << value;

    const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double dpr = image.devicePixelRatio();
    const auto ink = inkColumns(image, 0.2, 0.8);
    if (!ink) return ::testing::AssertionFailure() << "no text painted for " << value;
    const QMargins m = field->textMargins();
    // A line edit lays its text 2 pixels inside its text margins; cut text reaches them.
    const double left = (m.left() + 2) * dpr, right = (field->width() - m.right() - 2) * dpr;
    if (ink->first < left || ink->second >= right)
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" paints columns " << ink->first
                                             << "…" << ink->second << " outside " << left << "…" << right;
    const int alone = inkWidthAlone(text, field->font());
    const int painted = int(std::lround((ink->second - ink->first + 1) / dpr));
    if (painted + 1 < alone)
        return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" paints " << painted
                                             << " columns of its " << alone;
    return ::testing::AssertionSuccess();
}

} // namespace orvane::test

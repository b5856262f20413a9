#pragma once
// Between the stored colour record (sRGB doubles) and QColor. A picked colour is first
// converted to sRGB whatever model the dialog picked it in.

#include "model/Animation.h"

#include <QColor>

namespace orvane {

inline RGBA rgbaFromColor(const QColor& picked) {
    const QColor c = picked.toRgb();
    return RGBA{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

inline QColor colorFromRgba(const RGBA& c) {
    const auto f = [](double v) { return float(v >= 0 ? (v <= 1 ? v : 1.0) : 0.0); };
    return QColor::fromRgbF(f(c.r), f(c.g), f(c.b), f(c.a));
}

} // namespace orvane

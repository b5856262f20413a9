#pragma once
// The frame's background: one colour over the whole surface, filled on the workers where
// the painter is a plain image, or laid by the look's sweep under its passes.

#include "model/Geometry.h"

#include <QColor>
#include <QPainter>

#include <cstdint>

namespace orvane {

// The premultiplied pixel QPainter makes of `colour` filled over transparent.
std::uint32_t opaquePixel(const QColor& colour);

// Fills the surface (size in surface units) with `colour` as QPainter's fillRect would.
void fillBackground(QPainter& ctx, Size size, const QColor& colour);

} // namespace orvane

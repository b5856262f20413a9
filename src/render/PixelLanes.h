#pragma once
// How the per-pixel kernels hold a premultiplied pixel: its four channels as floats
// 0...255 side by side, in the pixel's memory order.

#include <QSysInfo>

namespace orvane::lanes {

// Four channels of one pixel, in memory order (blue, green, red, alpha on little-endian
// machines).
typedef float V4 __attribute__((vector_size(16)));

// Where the alpha channel lies among them.
inline constexpr int kAlpha = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;

} // namespace orvane::lanes

/*
 * Builds the grain noise tiles from seeded random streams, so that tile k has the same pixels on
 * every run, and keeps them until the program ends.
 */
#include "GrainTiles.h"

#include <algorithm>

namespace orvane {

namespace GrainTiles {

QImage makeTile(int k) {
    QImage img(kSide, kSide, QImage::Format_Grayscale8);
    SplitMix64 rng(static_cast<std::uint64_t>(k) * SplitMix64::kIncrement + 17);
    for (int y = 0; y < kSide; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            const std::uint64_t z1 = rng.next();
            const std::uint64_t z2 = rng.next();
            // Adding two draws of 0...999 favours the middle greys. Two zeros give 0; two 999s
            // give 254.745, stored as 254.
            const double grey = static_cast<double>(z1 % 1000 + z2 % 1000) / 2000 * 255;
            row[x] = static_cast<uchar>(std::min(grey, 255.0));
        }
    }
    return img;
}

const std::array<QImage, kCount>& images() {
    static const std::array<QImage, kCount> tiles = [] {
        std::array<QImage, kCount> out;
        for (int k = 0; k < kCount; ++k) out[k] = makeTile(k);
        return out;
    }();
    return tiles;
}

} // namespace GrainTiles

} // namespace orvane

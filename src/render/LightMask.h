#pragma once
// Where a frame's line pictures hold light. Most of a frame is background: the pictures
// are looked at in tiles once, and the blur and the compositing then skip the tiles that
// neither hold anything drawn nor lie within a glow's reach of such a tile.

#include "Blur.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace orvane {

inline constexpr int kTile = 16; // tiles are kTile x kTile pixels

struct LightMask {
    int cols = 0, rows = 0;
    std::vector<std::uint8_t> lit; // by rows of tiles
    bool at(int tx, int ty) const { return lit[std::size_t(ty) * cols + tx] != 0; }
    // The lit tiles of tile row ty lie within the returned span.
    Span row(int ty) const {
        Span s{cols, 0};
        const std::uint8_t* r = lit.data() + std::size_t(ty) * cols;
        for (int tx = 0; tx < cols; ++tx)
            if (r[tx]) {
                s.lo = std::min(s.lo, tx);
                s.hi = tx + 1;
            }
        return s;
    }
};

// The tiles of w x h pixels where either picture (b may be null) has any pixel that is not

// The tiles of w x h pixels where either picture (b may be null) has any pixel that is not
// fully transparent black.
LightMask scanLight(const uchar* a, const uchar* b, qsizetype stride, int w, int h, int threads);

// The mask grown by `reach` tiles in every direction.
LightMask dilated(const LightMask& m, int reach);

// Where a picture shrunk by d into pw x ph samples can hold light: for each sample row,
// the samples beyond which it is dark.
std::vector<Span> planeLight(const LightMask& m, int d, int pw, int ph);

} // namespace orvane

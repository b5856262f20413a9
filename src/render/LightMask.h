#pragma once
// Where a frame's line pictures hold light. Most of a frame is background: the pictures
// are looked at in tiles once, and the blur and the compositing then skip the tiles that
// neither hold anything drawn nor lie within a glow's reach of such a tile.

#include "Blur.h"

#include <QImage>

#include <algorithm>
#include <atomic>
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

// The tiles of w x h pixels where either picture has any pixel that is not fully
// transparent black: `a` of four bytes a pixel, row stride `strideA` bytes, and `b` (may
// be null) of one byte a pixel, row stride `strideB`.
LightMask scanLight(const uchar* a, qsizetype strideA, const uchar* b, qsizetype strideB, int w, int h, int threads);

// Tiles marked by the line drawing as it goes, so that the pictures need not be looked
// at afterwards. Drawing that cannot mark clears `complete` (from the drawing thread).
struct LightMarks {
    LightMask mask;
    bool complete = true;
    LightMarks(int w, int h);
    // Pixels x0...x1 of rows y0...y1 may hold light. Safe from several threads at once.
    void mark(int x0, int x1, int y0, int y1) {
        const int t0 = std::max(x0, 0) / kTile, t1 = std::min(x1 / kTile, mask.cols - 1);
        const int r0 = std::max(y0, 0) / kTile, r1 = std::min(y1 / kTile, mask.rows - 1);
        for (int ty = r0; ty <= r1; ++ty) {
            std::uint8_t* row = mask.lit.data() + std::size_t(ty) * mask.cols;
            for (int tx = t0; tx <= t1; ++tx) {
                // Bands of rows drawn at once share the tile rows at their edges.
                std::atomic_ref<std::uint8_t> lit(row[tx]);
                if (!lit.load(std::memory_order_relaxed)) lit.store(1, std::memory_order_relaxed);
            }
        }
    }
};

// The mask grown by `reach` tiles in every direction.
LightMask dilated(const LightMask& m, int reach);

// The span of lit tiles of each row of tiles (LightMask::row).
std::vector<Span> litRows(const LightMask& m);

// Where a picture shrunk by d into pw x ph samples can hold light: for each sample row,
// the samples beyond which it is dark; from a mask's lit rows (`cols` tiles wide).
std::vector<Span> planeLight(const std::vector<Span>& litRows, int cols, int d, int pw, int ph);
inline std::vector<Span> planeLight(const LightMask& m, int d, int pw, int ph) {
    return planeLight(litRows(m), m.cols, d, pw, ph);
}

} // namespace orvane

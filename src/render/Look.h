#pragma once
// The screen look's compositing: glow, main, hot-core, scanline, vignette and grain
// passes over the layers of one frame, with a per-frame flicker; the fixed grain tiles;
// the per-frame random stream; and the blur the glow passes use.

#include "Placement.h"
#include "model/Geometry.h"
#include "model/ScreenLook.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace orvane {

// The SplitMix64 generator, all arithmetic wrapping on 64 bits.
class SplitMix64 {
public:
    static constexpr std::uint64_t kIncrement = 0x9e3779b97f4a7c15ULL;

    explicit constexpr SplitMix64(std::uint64_t state) : state_(state) {}

    constexpr std::uint64_t next() {
        state_ += kIncrement;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // A number in [0, 1) from the top 53 bits of next().
    constexpr double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }

    constexpr std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

// The random stream of one frame: the same frame index always gives the same draws;
// negative indices behave as 0.
constexpr SplitMix64 frameRandom(long long frameIndex) {
    const std::uint64_t f = frameIndex > 0 ? static_cast<std::uint64_t>(frameIndex) : 0;
    return SplitMix64(f * 2654435761ULL + 99ULL);
}

namespace GrainTiles {

inline constexpr int kCount = 6;
inline constexpr int kSide = 192;

// Tile k (0...5): 192 x 192 8-bit grey noise, values 0...254 centred on mid-grey.
QImage makeTile(int k);

// The six tiles, made once on first use and shared by every render.
const std::array<QImage, kCount>& images();

} // namespace GrainTiles

// Three box passes per direction approximating a Gaussian blur with standard deviation
// `radius` pixels, on premultiplied ARGB32 pixels. Pixels outside the image count as
// transparent. The cost does not depend on the radius. Rows and columns are shared out
// among `threads` workers (0: one per core); the result is the same for any count.
// A radius that is not above 0 (NaN included) returns the image unchanged.
QImage blurred(const QImage& src, double radius, int threads = 0);

// The half-widths of the three box passes that approximate a Gaussian of this
// standard deviation (0 means the pass leaves its input unchanged).
std::array<int, 3> blurBoxRadii(double radius);

// The composition modes of the look's passes, computed here as QPainter's raster engine
// computes CompositionMode_SourceOver, _Plus, _Screen and _Overlay on premultiplied
// pixels at an opacity, without rounding between passes.
enum class Blend { over, plus, screen, overlay };

// Composites src into dst pixel for pixel from the top left (both premultiplied ARGB32;
// other formats are left alone) with `mode` at `opacity` (0...1).
void compositeImage(QImage& dst, const QImage& src, Blend mode, double opacity);

// What renderScreen does for one frame: which passes run, their blur radii (surface
// units), opacities and the grain placement. Pure: the same look, scale and frame index
// always give the same plan.
struct ScreenPlan {
    double flicker = 1; // F, the factor on the glow, main and core passes

    bool glow = false;
    double wideRadius = 0, wideOpacity = 0;   // wide glow: blur radius and opacity (F included)
    double tightRadius = 0, tightOpacity = 0; // tight glow
    double mainOpacity = 1;

    bool core = false;
    double coreOpacity = 0;

    bool scanlines = false;
    double scanStep = 0;    // rows of height 0.45 × step start at 0, step, 2·step, …
    double scanOpacity = 0;

    bool vignette = false;
    double vignetteOpacity = 0; // black at the rim

    bool grain = false;
    int grainTile = 0;          // index into GrainTiles::images()
    double grainTileSize = 0;   // T, the side of one tile
    double grainX = 0, grainY = 0; // offset of the first tile, each in (-T, 0]
    double grainOverlay = 0, grainScreen = 0; // opacities of the two grain passes

    friend bool operator==(const ScreenPlan&, const ScreenPlan&) = default;
};

// The plan of one frame; k is the surface units per art unit.
ScreenPlan planScreen(const ScreenLook& look, double k, long long frameIndex);

// Draws every layer of the frame into the painter it is given (already set up for the
// surface: surface units, antialiased); `core` asks for the thin white hot-core lines.
using DrawLines = std::function<void(QPainter&, bool core)>;

// Draws every layer's lines into the first painter and their hot cores into the second in
// one go (both set up alike); what DrawLines draws with core false and true.
using DrawLinesAndCores = std::function<void(QPainter& lines, QPainter& cores)>;

// Composites one frame's layers through the look into ctx, whose surface is `size`
// surface units; only map.k is used. The background must already be filled: it is not
// tinted, blurred or flickered. `blurThreads` as for blurred(); the pixels are the same
// for any count. Into a plain premultiplied image painted at full opacity, unclipped and
// only scaled, every pass after the line drawing is computed per pixel in one sweep, the
// lines and cores drawn by `drawBoth` when given; other painters get the passes as
// QPainter layers.
void renderScreen(QPainter& ctx, Size size, const ViewMap& map, const ScreenLook& look,
                  long long frameIndex, const DrawLines& drawLines, int blurThreads = 0,
                  const DrawLinesAndCores& drawBoth = {});

} // namespace orvane

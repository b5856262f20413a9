#pragma once
// The look's randomness: the SplitMix64 generator, the per-frame random stream, and the
// six fixed grain tiles.

#include <QImage>

#include <array>
#include <cstdint>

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

} // namespace orvane

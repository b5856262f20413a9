#include "Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace orvane {

ViewMap ViewMap::forSurface(double w, double h) {
    return ViewMap{std::min(w, h) / 1080, w / 2, h / 2};
}

LayerXf::LayerXf(const LayerState& s) {
    const auto valueOr = [&s](Param p, double fallback) {
        const double* v = s.v.find(p);
        return v ? *v : fallback;
    };
    sc = valueOr(Param::scale, 100) / 100;
    const double angle = valueOr(Param::rotation, 0) * std::numbers::pi / 180;
    co = std::cos(angle);
    si = std::sin(angle);
    px = valueOr(Param::posX, 0);
    py = valueOr(Param::posY, 0);
}

Point LayerXf::invert(double x, double y) const {
    const double s = std::abs(sc) < 1e-6 ? 1e-6 : sc;
    const double dx = (x - px) / s;
    const double dy = (y - py) / s;
    return {co * dx + si * dy, co * dy - si * dx};
}

std::vector<std::pair<int, int>> runs(int a, int b, int sub) {
    if (sub <= 0) return {{a, b}};
    std::vector<std::pair<int, int>> out;
    if (a >= b) return out;
    // 64-bit so the next boundary above a large index cannot overflow; every step moves
    // a forward (the truncated quotient never lies below a / sub), so this always ends.
    std::int64_t cur = a;
    for (;;) {
        const std::int64_t e = (cur / sub + 1) * static_cast<std::int64_t>(sub);
        const std::int64_t stop = std::min<std::int64_t>(e, b);
        out.emplace_back(static_cast<int>(cur), static_cast<int>(stop));
        cur = stop;
        if (e >= b) break;
    }
    return out;
}

} // namespace orvane

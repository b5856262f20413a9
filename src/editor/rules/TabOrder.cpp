#include "TabOrder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace orvane {

bool readsBefore(const QRectF& a, const QRectF& b) {
    const double rowGap = std::min(a.height(), b.height()) / 2;
    const double dy = b.center().y() - a.center().y();
    if (std::fabs(dy) >= rowGap && dy != 0) return dy > 0;
    return a.center().x() < b.center().x();
}

int tabStop(const std::vector<QRectF>& stops, const QRectF& from, bool next) {
    if (stops.empty()) return -1;
    std::vector<int> order(stops.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return readsBefore(stops[std::size_t(a)], stops[std::size_t(b)]); });
    const int n = int(order.size());
    for (int i = 0; i < n; ++i) {
        if (stops[std::size_t(order[std::size_t(i)])] != from) continue;
        return order[std::size_t(((next ? i + 1 : i - 1) + n) % n)];
    }
    // The focus is on something between the stops: the first stop after it, or the last
    // one before it.
    if (next) {
        for (int i = 0; i < n; ++i)
            if (readsBefore(from, stops[std::size_t(order[std::size_t(i)])])) return order[std::size_t(i)];
        return order.front();
    }
    for (int i = n - 1; i >= 0; --i)
        if (readsBefore(stops[std::size_t(order[std::size_t(i)])], from)) return order[std::size_t(i)];
    return order.back();
}

} // namespace orvane

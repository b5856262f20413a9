#include "TabOrder.h"

#include <algorithm>
#include <numeric>

namespace orvane {

std::vector<int> readingOrder(const std::vector<QRectF>& stops) {
    std::vector<int> order(stops.size());
    std::iota(order.begin(), order.end(), 0);
    const auto at = [&stops](int i) -> const QRectF& { return stops[std::size_t(i)]; };
    // Top to bottom by the centres: a strict weak order, so the sort is well defined.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return at(a).center().y() < at(b).center().y(); });
    // Rows, each begun by its first stop; then left to right within each row.
    std::size_t begin = 0;
    while (begin < order.size()) {
        const QRectF& first = at(order[begin]);
        std::size_t end = begin + 1;
        while (end < order.size()) {
            const QRectF& r = at(order[end]);
            const double gap = std::min(first.height(), r.height()) / 2;
            if (r.center().y() - first.center().y() >= gap && r.center().y() != first.center().y()) break;
            ++end;
        }
        std::stable_sort(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(end),
                         [&](int a, int b) { return at(a).center().x() < at(b).center().x(); });
        begin = end;
    }
    return order;
}

int stepInCycle(int count, int at, bool next) {
    if (count <= 0) return -1;
    return ((next ? at + 1 : at - 1) % count + count) % count;
}

} // namespace orvane

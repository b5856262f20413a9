#pragma once
// The standard ordered move of list rows: the rows at `sources` keep their relative order
// and are inserted before the element that was at `destination` (at the end when it is
// the count). Out-of-range offsets are ignored.

#include <algorithm>
#include <set>
#include <vector>

namespace orvane {

template <class T>
std::vector<T> orderedMove(const std::vector<T>& items, const std::set<int>& sources, int destination) {
    std::vector<T> moved, rest;
    const int n = static_cast<int>(items.size());
    destination = std::clamp(destination, 0, n);
    int insertAt = 0;
    for (int i = 0; i < n; ++i) {
        if (i == destination) insertAt = static_cast<int>(rest.size());
        if (sources.count(i)) moved.push_back(items[static_cast<std::size_t>(i)]);
        else rest.push_back(items[static_cast<std::size_t>(i)]);
    }
    if (destination == n) insertAt = static_cast<int>(rest.size());
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    return rest;
}

} // namespace orvane

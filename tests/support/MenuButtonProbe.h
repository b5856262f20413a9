#pragma once
// What a menu button shows, measured on its grabbed picture: its title whole and clear of
// the menu's arrow, which is the last mark at the button's trailing end.

#include "FieldProbe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>

#include <cstdlib>
#include <utility>
#include <vector>

namespace orvane::test {

// The runs of columns `from`…`to` - 1 of `image` (all by default) that hold marks:
// pixels whose grey differs from the ground (column `from`, in the same row) by more
// than `contrast`.
inline std::vector<std::pair<int, int>> inkRuns(const QImage& image, int contrast = 60, int from = 0, int to = -1) {
    std::vector<std::pair<int, int>> runs;
    if (to < 0) to = image.width();
    for (int x = from; x < to; ++x) {
        bool ink = false;
        for (int y = 3; y < image.height() - 3 && !ink; ++y)
            ink = std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(from, y))) > contrast;
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// The button as it is painted in its window: its title as wide as `title` drawn alone in
// the button's font, then an empty gap of at least four columns, then the arrow.
inline ::testing::AssertionResult showsTitleBeforeArrow(QToolButton* button, const QString& title) {
    QWidget* host = button->parentWidget() ? button->parentWidget() : button;
    const QImage image = host->grab(button->parentWidget() ? button->geometry() : button->rect())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // Inside the button's frame, which a raised button draws at its edges.
    const auto runs = inkRuns(image, 60, 3, image.width() - 3);
    if (runs.size() < 2) return ::testing::AssertionFailure() << "only " << runs.size() << " marks painted";
    const auto arrow = runs.back();
    const auto& lastOfTitle = runs[runs.size() - 2];
    const int titleInk = lastOfTitle.second - runs.front().first + 1;
    const int alone = inkWidthAlone(title, button->font());
    if (arrow.first - lastOfTitle.second - 1 < 4) {
        auto failure = ::testing::AssertionFailure();
        failure << "the title's ink ends at " << lastOfTitle.second << ", the arrow begins at " << arrow.first
                << "; marks:";
        for (const auto& [a, b] : runs) failure << " " << a << "…" << b;
        return failure;
    }
    if (arrow.second - arrow.first + 1 > 12)
        return ::testing::AssertionFailure() << "the last mark, columns " << arrow.first << "…" << arrow.second
                                             << ", is no arrow";
    if (std::abs(titleInk - alone) > 1)
        return ::testing::AssertionFailure() << "the title paints " << titleInk << " columns of its " << alone;
    return ::testing::AssertionSuccess();
}

} // namespace orvane::test

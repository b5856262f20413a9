#include "WindowPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

bool isGrey(QRgb p, int value) {
    return std::abs(qRed(p) - value) <= 1 && std::abs(qGreen(p) - value) <= 1 && std::abs(qBlue(p) - value) <= 1;
}

bool isBright(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) > 80; }

Layout measure(const QImage& img, int scale) {
    Layout l;
    if (img.width() < 8 || img.height() < 8 || scale < 1) return l;
    // Up the layers column from the bottom, through the bottom panel, to the line's top row.
    for (int y = img.height() - 1; y >= 0 && l.lineY < 0; --y)
        if (isGrey(img.pixel(3, y), kLineGrey)) l.lineY = y - (scale - 1);
    if (l.lineY < 4 * scale) return l;
    // Just above the line the canvas column shows only its inset background, in one run;
    // the side column begins after the splitter's 1 pt handle.
    const int row = l.lineY - 3 * scale;
    for (int c = 0; c < img.width() && l.canvasLeft < 0; ++c)
        if (isGrey(img.pixel(c, row), kCanvasGrey)) l.canvasLeft = c;
    if (l.canvasLeft < 0) return l;
    int x = l.canvasLeft;
    while (x + 1 < img.width() && isGrey(img.pixel(x + 1, row), kCanvasGrey)) ++x;
    l.canvasRight = x;
    l.sideLeft = x + 1 + scale;
    int y = l.lineY - 1;
    while (y >= 0 && isGrey(img.pixel(l.canvasLeft + 2, y), kCanvasGrey)) --y;
    l.splitTop = y + 1;
    // The canvas (the demo's is square) fitted into the column inset by 8 on every side.
    const int inset = 8 * scale;
    const int w = l.canvasRight - l.canvasLeft + 1 - 2 * inset;
    const int h = l.lineY - l.splitTop - 2 * inset;
    const int side = std::min(w, h);
    l.square = QRect(l.canvasLeft + inset + (w - side) / 2, l.splitTop + inset + (h - side) / 2, side, side);
    return l;
}

long litInSquare(const QImage& img, const Layout& l) {
    if (l.square.width() < 8) return 0;
    const QRect inner = l.square.adjusted(2, 2, -2, -2).intersected(img.rect());
    long lit = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) lit += isBright(img.pixel(x, y));
    return lit;
}

void expectCanvasInSquare(const QImage& img, const Layout& l, long minLit) {
    const QRect sq = l.square;
    ASSERT_GT(sq.width(), 100);
    // The square's edges, found across its middle row and column, are where the layout says.
    int left = l.canvasLeft;
    while (left < sq.center().x() && isGrey(img.pixel(left, sq.center().y()), kCanvasGrey)) ++left;
    int top = l.splitTop;
    while (top < sq.center().y() && isGrey(img.pixel(sq.center().x(), top), kCanvasGrey)) ++top;
    EXPECT_NEAR(left, sq.left(), 1);
    EXPECT_NEAR(top, sq.top(), 1);
    // Inside: the demo's black background at the corner, and lines around the middle.
    EXPECT_LT(qGray(img.pixel(sq.left() + 4, sq.top() + 4)), 12);
    long outside = 0;
    for (int y = l.splitTop; y < l.lineY; ++y)
        for (int x = l.canvasLeft; x <= l.canvasRight; ++x)
            if (isBright(img.pixel(x, y)) && !sq.adjusted(2, 2, -2, -2).contains(x, y)) ++outside;
    EXPECT_GT(litInSquare(img, l), minLit);
    EXPECT_EQ(outside, 0);
}

double meanGrey(const QImage& img, const QRect& r) {
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += qGray(img.pixel(x, y));
    return sum / (r.width() * r.height());
}

int ringPixels(const QImage& img, const QRect& r) {
    int n = 0;
    const QRect inside = r & img.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (x > r.left() + 1 && x < r.right() - 1 && y > r.top() + 1 && y < r.bottom() - 1) continue;
            const QRgb p = img.pixel(x, y);
            if (qBlue(p) - qGreen(p) > 25 && qBlue(p) > qRed(p)) ++n;
        }
    return n;
}

// Wires stroked straight into image pixels: coverage across the wire, flat ends, dashes,
// the clip, strokes laid in order, and the flattening the strokes follow.
#include "soundlinks/rules/WireRaster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

using namespace orvane;
using namespace orvane::nodes;

namespace {

QImage blank(int w = 100, int h = 40) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A straight wire along row centre y = 20.5 from x = 10 to x = 90.
Polyline straight() { return flatten(wireCurve({10, 20.5}, {90, 20.5})); }

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

} // namespace

TEST(WireRaster, CoverageFollowsTheDistanceFromTheWire) {
    QImage image = blank();
    RasterScratch scratch;
    strokeWire(image, image.rect(), straight(), {wireStroke(1, 1, 1, 1, 6)}, scratch);
    struct Case {
        int x, y, alpha;
    };
    const Case cases[] = {
        {50, 20, 255}, {50, 18, 255}, {50, 22, 255}, // within 2 of the middle: full
        {50, 23, 128}, {50, 17, 128},                // 3 from the middle: the edge, half
        {50, 24, 0},   {50, 16, 0},                  // beyond the edge
        {10, 20, 255}, {9, 20, 0},                   // flat start: nothing before it
        {89, 20, 255}, {90, 20, 0},                  // flat end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(alphaAt(image, c.x, c.y), c.alpha, 1);
    }
}

TEST(WireRaster, DashesAlternateAlongTheArc) {
    QImage image = blank();
    RasterScratch scratch;
    strokeWire(image, image.rect(), straight(), {wireStroke(1, 1, 1, 1, 2, 4, 4)}, scratch);
    for (int x = 10; x < 90; ++x) {
        const bool on = (x - 10) % 8 < 4;
        SCOPED_TRACE(x);
        EXPECT_EQ(alphaAt(image, x, 20), on ? 255 : 0);
    }
}

TEST(WireRaster, TouchesOnlyTheClipAndLaysStrokesInOrder) {
    QImage image = blank();
    image.fill(qRgba(0, 0, 40, 255));
    RasterScratch scratch;
    // A half-transparent red glow 10 wide under an opaque white core 2 wide.
    strokeWire(image, QRect(0, 0, 50, 40), straight(),
               {wireStroke(1, 0, 0, 0.5, 10), wireStroke(1, 1, 1, 1, 2)}, scratch);
    EXPECT_EQ(image.pixel(50, 20), qRgba(0, 0, 40, 255)); // outside the clip
    EXPECT_EQ(image.pixel(49, 20), qRgba(255, 255, 255, 255));
    const QRgb glow = image.pixel(40, 17);
    EXPECT_NEAR(qRed(glow), 128, 1);
    EXPECT_NEAR(qBlue(glow), 20, 1);
    EXPECT_EQ(qAlpha(glow), 255);

    // Images of another format and wires of no length are left alone.
    QImage rgb(20, 20, QImage::Format_RGB32);
    rgb.fill(Qt::black);
    strokeWire(rgb, rgb.rect(), straight(), {wireStroke(1, 1, 1, 1, 6)}, scratch);
    EXPECT_EQ(rgb.pixel(15, 20 - 10), qRgb(0, 0, 0));
    QImage empty = blank();
    const Polyline dot{{{30, 20}, {30, 20}}, {0, 0}, {30, 20, 0, 0}};
    strokeWire(empty, empty.rect(), dot, {wireStroke(1, 1, 1, 1, 6)}, scratch);
    EXPECT_EQ(empty, blank());
}

TEST(WireRaster, FlatteningKeepsToTheCurve) {
    const Cubic cases[] = {
        wireCurve({498, 29}, {536, 400}),    // a band to a row far below
        wireCurve({498, 900}, {536, 35}),    // to a row far above
        wireCurve({226, 29}, {262, 29}),     // level: a straight feed wire
        wireCurve({700, 100}, {300, 120}),   // backwards, looping out and in
        wireCurve({0, 0}, {90000, 100000}),  // a card stored very far away
    };
    for (const Cubic& c : cases) {
        const Polyline line = flatten(c);
        ASSERT_GE(line.points.size(), 2u);
        EXPECT_EQ(line.points.front(), c.p0);
        EXPECT_EQ(line.points.back(), c.p1);
        EXPECT_LE(line.points.size(), 4097u);
        // Every point of the curve lies within a tenth of a point of some piece.
        double length = 0;
        for (int i = 0; i <= 400; ++i) {
            const Point q = c.at(i / 400.0);
            if (i > 0) {
                const Point prev = c.at((i - 1) / 400.0);
                length += std::hypot(q.x - prev.x, q.y - prev.y);
            }
            double best = 1e300;
            for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
                const Point a = line.points[k], b = line.points[k + 1];
                const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
                const double t = l2 > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
                best = std::min(best, std::hypot(q.x - a.x - dx * t, q.y - a.y - dy * t));
            }
            EXPECT_LT(best, 0.1);
        }
        EXPECT_NEAR(line.arc.back(), length, length * 1e-3 + 0.1);
        EXPECT_LE(line.bounds.x, std::min(c.p0.x, c.p1.x));
        EXPECT_GE(line.bounds.x + line.bounds.width, std::max(c.p0.x, c.p1.x));
    }
}

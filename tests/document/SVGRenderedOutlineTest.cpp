// The guide of a small icon follows the outline Qt's own SVG renderer draws for it: its
// box within 1 % of the rendered silhouette's box and every point on the silhouette's
// edge. The icons are built the way symbolic icons are: a heart of two arcs and two
// lines, a ring of two arcs, a rectangle rounded by ry alone, a heart drawn through a
// use, and a hidden square over a heart.
#include "SVGTestFiles.h"

#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::SVGLoader;
using orvane::testing::boxOf;
using orvane::testing::Box;

namespace {

constexpr int kPixels = 512;
constexpr double kUnits = 16; // the icons' view box side
constexpr double kScale = kPixels / kUnits;

QByteArray icon(const std::string& body) {
    return QByteArray::fromStdString("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                     "width='16' height='16' viewBox='0 0 16 16'>" +
                                     body + "</svg>");
}

// The lobes are half circles on the upper sides of a square standing on its corner; the
// radii are written rounded down, so they grow to reach, as icon files often have them.
const std::string kHeart = "M8 14 L3 9 A3.5 3.5 0 0 1 8 4 a3.5 3.5 0 0 1 5 5 Z";

struct Silhouette {
    QImage image;
    bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) >= 128;
    }
    Box box() const { // in document units
        int left = kPixels, top = kPixels, right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (inside(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return {left / kScale, top / kScale, (right + 1) / kScale, (bottom + 1) / kScale};
    }
    // Pixels both inside and outside within `reach` pixels of p (document units).
    bool onEdge(PointF p, int reach = 2) const {
        const int cx = static_cast<int>(std::floor(p.x * kScale));
        const int cy = static_cast<int>(std::floor(p.y * kScale));
        bool in = false, out = false;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) (inside(cx + dx, cy + dy) ? in : out) = true;
        return in && out;
    }
};

Silhouette render(const QByteArray& doc) {
    QSvgRenderer renderer(doc);
    EXPECT_TRUE(renderer.isValid());
    QImage image(kPixels, kPixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, kPixels, kPixels));
    painter.end();
    return {image};
}

// The longest outline of `doc` and the guide made of it against the silhouette Qt draws.
void expectTheGuideFollowsTheSilhouette(const QByteArray& doc) {
    const Silhouette shown = render(doc);
    const Box want = shown.box();
    ASSERT_GT(want.width(), 4.0);

    const auto lines = readShapes(doc);
    ASSERT_TRUE(lines.has_value()) << lines.reason.toStdString();
    const Polyline* outline = longestPolyline(*lines);
    ASSERT_NE(outline, nullptr);
    const Box got = boxOf(*outline);
    const double tol = 0.01 * std::max(want.width(), want.height());
    EXPECT_NEAR(got.left, want.left, tol);
    EXPECT_NEAR(got.top, want.top, tol);
    EXPECT_NEAR(got.right, want.right, tol);
    EXPECT_NEAR(got.bottom, want.bottom, tol);
    int offEdge = 0;
    for (const PointF& p : *outline) offEdge += shown.onEdge(p) ? 0 : 1;
    EXPECT_EQ(offEdge, 0);

    // The guide itself: that outline, its proportions kept.
    const auto guide = loadGuideData(doc);
    ASSERT_TRUE(guide.has_value());
    EXPECT_TRUE(guide->closed);
    EXPECT_EQ(guide->points.size(), outline->size() - 1);
    Polyline unit;
    for (const Point& p : guide->points) unit.push_back({p.x, p.y});
    const Box g = boxOf(unit);
    EXPECT_NEAR(g.width() / g.height(), want.width() / want.height(), 0.01 * want.width() / want.height());
}

} // namespace

TEST(SVGRenderedOutline, GuidesFollowTheRenderedSilhouette) {
    struct Case {
        const char* what;
        QByteArray doc;
    };
    const Case cases[] = {
        {"heart", icon("<path d='" + kHeart + "'/>")},
        {"ring of two arcs", icon("<path d='M8 2a6 6 0 1 1 0 12a6 6 0 1 1 0-12z'/>")},
        {"rectangle rounded by ry", icon("<rect x='2' y='4' width='12' height='8' ry='3'/>")},
        {"heart through a use", icon("<defs><path id='h' d='" + kHeart + "'/></defs><use xlink:href='#h'/>")},
        {"hidden square over a heart", icon("<rect display='none' width='16' height='16'/><path d='" + kHeart + "'/>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectTheGuideFollowsTheSilhouette(c.doc);
    }
}

// A heart as a desktop's icon theme draws it: one path of arcs in their compact form
// ("a3.763 3.763 0 00-3.77-3.757"), radii that must grow to reach, and straight lines.
TEST(SVGRenderedOutline, TheIconThemesHeartGivesItsOwnOutline) {
    QFile file(QStringLiteral("/usr/share/icons/Adwaita/scalable/emotes/emote-love-symbolic.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "adwaita-icon-theme (scripts/install-deps.sh installs it)";
    expectTheGuideFollowsTheSilhouette(file.readAll());
}

// The layer step of the SVG guide import: thinning to about 1200 points and the order
// of the writes to the layer.
#include "document/GuideImport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QFile>

using namespace orvane;

namespace {
// Each x is the point's own index, so after thinning a surviving point tells which input position
// it came from.
std::vector<Point> numbered(std::size_t n) {
    std::vector<Point> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back({static_cast<double>(i), 0});
    return v;
}
} // namespace

TEST(GuideImport, ThinsToEveryKthPointAbove1200) {
    struct Case {
        std::size_t in, out, step;
    };
    // Up to 1200 points the step is 1; above that the rows fit n / 1200 + 1 in whole division.
    // 2400 therefore gives 3, not 2, and keeps indices 0, 3, ... 2397, which is 800 points; 20000
    // gives 16 + 1 = 17 and keeps 1177.
    const Case cases[] = {{2, 2, 1}, {1200, 1200, 1}, {1201, 601, 2}, {2400, 800, 3}, {3000, 1000, 3}, {20000, 1177, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const auto out = thinImportedGuide(numbered(c.in));
        ASSERT_EQ(out.size(), c.out);
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].x, static_cast<double>(i * c.step));
    }
}

TEST(GuideImport, WritesPointsClosedSmoothAndGuideTypeInOrder) {
    LayerModel layer;
    // Set to true beforehand so that the import's write of false is a real change and shows up in
    // the spy.
    layer.setPathSmooth(true);
    QSignalSpy spy(&layer, &LayerModel::changed);
    applyImportedGuide(layer, ImportedGuide{numbered(3000), true});
    EXPECT_EQ(layer.pathPoints()->size(), 1000u);
    EXPECT_TRUE(layer.pathClosed());
    EXPECT_FALSE(layer.pathSmooth());
    EXPECT_EQ(layer.guideType(), GuideType::path);
    std::vector<LayerModel::Field> fields;
    for (const auto& args : spy) fields.push_back(args.at(0).value<LayerModel::Field>());
    EXPECT_EQ(fields, (std::vector<LayerModel::Field>{LayerModel::Field::pathPoints, LayerModel::Field::pathSmooth,
                                                      LayerModel::Field::guideType}))
        << "pathClosed was already true";
}

TEST(GuideImport, FromAFileOrNothing) {
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("rect.svg"));
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="20" height="10"/></svg>)");
    f.close();
    LayerModel layer;
    ASSERT_TRUE(importGuide(layer, svg));
    // Four corners, not five: the edge back to the start is carried by the closed flag instead of
    // a repeated first point.
    EXPECT_EQ(layer.pathPoints()->size(), 4u);
    EXPECT_TRUE(layer.pathClosed());
    EXPECT_EQ(layer.guideType(), GuideType::path);

    // A fresh layer, because the first one already holds a path. An import that fails must leave
    // the defaults, a circle guide with no points, so a write made before the failure would show.
    LayerModel untouched;
    const QString text = dir.filePath(QStringLiteral("text.svg"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(R"(<svg xmlns="http://www.w3.org/2000/svg"><text>hi</text></svg>)");
    t.close();
    EXPECT_FALSE(importGuide(untouched, text));
    EXPECT_FALSE(importGuide(untouched, dir.filePath(QStringLiteral("missing.svg"))));
    EXPECT_EQ(untouched.guideType(), GuideType::circle);
    EXPECT_TRUE(untouched.pathPoints()->empty());
}

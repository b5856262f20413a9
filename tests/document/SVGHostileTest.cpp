// SVG files as they come from outside: numbers far too long, arc flags written the way
// icon sets write them, shapes whose arithmetic overflows (they refuse the file), and the
// reason a load gives nothing.
#include "document/FileIO.h"
#include "document/GuideImport.h"
#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>

using namespace orvane;
using namespace orvane::SVGLoader;

namespace {

QByteArray svg(const std::string& body) {
    return QByteArray::fromStdString("<svg xmlns=\"http://www.w3.org/2000/svg\">" + body + "</svg>");
}

void expectPoint(PointF p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-4);
    EXPECT_NEAR(p.y, y, 1e-4);
}

bool finite(PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

TEST(SVGLongNumbers, AnUnreadableNumberIsSkippedOnceAsAWhole) {
    // Each of these took time growing with the square of the digit count: the scan
    // restarted one character later after every failed number.
    const std::string huge = "1" + std::string(200'000, '0');        // too large for a double
    const std::string tiny = "0." + std::string(200'000, '0') + "1"; // reads as 0
    const std::string dotted = std::string(100'000, '.');            // no number at all
    const std::string signs = std::string(100'000, '-') + "3";       // no number either
    struct Case {
        std::string d;
        std::vector<std::size_t> sizes;
        PointF last;
    };
    const Case cases[] = {
        {"M0 0 L" + huge + " L8 0", {9}, {8, 0}},
        {"M0 0 L" + huge + huge + "e" + huge + " L8 0", {9}, {8, 0}},
        {"M0 0 L" + tiny + " 5", {9}, {0, 5}},
        {"M0 0 L" + dotted + "L8 0", {9}, {8, 0}},
        {"M0 0 L" + signs + " L8 0", {9}, {8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.substr(0, 20));
        const auto lines = parsePathData(QString::fromStdString(c.d));
        ASSERT_EQ(lines.size(), c.sizes.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.sizes[i]);
            for (std::size_t k = 1; k < lines[i].size(); ++k)
                EXPECT_FALSE(lines[i][k].x == lines[i][k - 1].x && lines[i][k].y == lines[i][k - 1].y) << "point " << k;
        }
        if (!lines.empty()) expectPoint(lines.back().back(), c.last.x, c.last.y);
    }
    // Beyond what a double holds: tiny reads as zero, huge as an infinity, read once as
    // a whole too.
    EXPECT_EQ(readNumber(QString::fromStdString(tiny)), 0.0);
    EXPECT_EQ(readNumber(u"-1e-400"), -0.0);
    EXPECT_EQ(readNumber(u"1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(QString::fromStdString("-" + huge)), -std::numeric_limits<double>::infinity());
    const auto far = parsePathData(QString::fromStdString("M0 0 L" + huge + "-" + huge + "-" + huge + " L8 0"));
    ASSERT_EQ(far.size(), 1u);
    EXPECT_FALSE(finite(far[0][1]));
    // A whole file of one long number in a path and in a polygon: it cannot be used, and
    // the file says so rather than giving the rest as the guide.
    for (const std::string& body : {"<path d='M0 0 L" + huge + " 0 L10 0'/>", "<polygon points='" + huge + " 0 " + huge + "'/>"}) {
        const auto g = loadGuideData(svg(body + "<path d='M0 0 L10 0'/>"));
        ASSERT_FALSE(g.has_value()) << g->points.size() << " points";
        EXPECT_EQ(g.reason, QString::fromUtf8(kTooLargeToUse));
    }
}

TEST(SVGArcFlags, FlagsAreSingleCharacters) {
    struct Case {
        const char16_t* d;
        std::vector<std::size_t> sizes;
        PointF last;
    };
    const Case cases[] = {
        // Half turns: 32 steps each.
        {u"M0 0 a5 5 0 0010 0", {33}, {10, 0}},
        {u"M0 0 A5 5 0 1110 0", {33}, {10, 0}},
        {u"M0 0 a5 5 0 1 0 10 0", {33}, {10, 0}},
        {u"M0 0 a5,5,0,1,0,10,0", {33}, {10, 0}},
        {u"M0 0 a5 5 0 01-10-5", {33}, {-10, -5}},
        // Two arcs in implicit repetition, as icon sets write a circle, already back at
        // the start: the closing adds no line of no length (no points at one place).
        {u"M12 2a10 10 0 100 20 10 10 0 100-20z", {65}, {12, 2}},
        {u"M12 2a10 10 0 1 0 0 20a10 10 0 1 0 0-20z", {65}, {12, 2}},
        // Not back at the start: the closing line gives its 8 points.
        {u"M12 2a10 10 0 100 20z", {41}, {12, 2}},
        // A flag that is neither 0 nor 1 fails the arc.
        {u"M0 0 a5 5 0 2 0 10 0", {}, {}},
        {u"M0 0 a5 5 0 .5 0 10 0", {}, {}},
    };
    for (const Case& c : cases) {
        const std::string d = QString::fromUtf16(c.d).toStdString();
        SCOPED_TRACE(d);
        const auto lines = parsePathData(QStringView(c.d));
        ASSERT_EQ(lines.size(), c.sizes.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), c.sizes[i]);
            for (std::size_t k = 1; k < lines[i].size(); ++k)
                EXPECT_FALSE(lines[i][k].x == lines[i][k - 1].x && lines[i][k].y == lines[i][k - 1].y) << "point " << k;
        }
        if (!lines.empty()) expectPoint(lines.back().back(), c.last.x, c.last.y);
    }
    // The same file with and without separators gives the same guide.
    const auto packed = loadGuideData(svg("<path d='M0 0h20v10a5 5 0 01-5 5H5a5 5 0 01-5-5z'/>"));
    const auto spaced = loadGuideData(svg("<path d='M0 0 h20 v10 a5 5 0 0 1 -5 5 H5 a5 5 0 0 1 -5 -5 z'/>"));
    ASSERT_TRUE(packed.has_value());
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ(*packed, *spaced);
}

// A shape whose numbers overflow as it is sampled or transformed cannot be used: the file
// is refused for it, whether or not other shapes could be, rather than giving another
// outline than the file draws.
TEST(SVGOverflow, AShapeThatOverflowsRefusesTheFile) {
    const std::string rect = "<rect width='4' height='2'/>";
    const std::string bad[] = {
        "<path d='M0 0 L1e308 0 l1e308 0'/>",                               // the current point overflows
        "<line x1='0' y1='0' x2='1e308' y2='0' transform='scale(10)'/>",    // the transform overflows
        "<circle r='1e308' transform='scale(3)'/>",
        "<polyline points='0,0 1e308,0' transform='translate(1e308)'/>",
        "<path d='M0 0 C0 0 -1e308 0 1e308 0 S0 0 0 0'/>",                  // the reflected control overflows
        "<path d='M-1.5e308 -1.5e308 A1 1 0 0 1 1.5e308 1.5e308'/>",        // the arc's radius overflows
        "<path d='M1.5e308 0 A1e308 1e308 0 0 0 1.5e308 1e308'/>",          // the arc's centre overflows
        "<rect width='1e308' height='1e308' x='1e308'/>",
        "<use href='#r' x='1e308'/><rect id='r' x='1e308' width='4' height='2'/>",
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        for (const std::string& body : {b, b + rect, rect + b}) {
            const auto g = loadGuideData(svg(body));
            ASSERT_FALSE(g.has_value()) << g->points.size() << " points";
            EXPECT_EQ(g.reason, QString::fromUtf8(kTooLargeToUse));
        }
    }
    // A shape that is not drawn refuses nothing, whatever its numbers.
    const auto undrawn = loadGuideData(svg("<defs><path d='M0 0 L1e308 0 l1e308 0'/></defs>" + rect));
    ASSERT_TRUE(undrawn.has_value()) << undrawn.reason.toStdString();
    EXPECT_EQ(undrawn->points.size(), 4u);
    // Finite points so far apart that their span overflows a double still scale.
    const auto wide = loadData(svg("<polyline points='-1.5e308,0 1.5e308,0 1.5e308,1.5e308'/>"));
    ASSERT_TRUE(wide.has_value());
    expectPoint((*wide)[0][0], -0.95, 0.475);
    expectPoint((*wide)[0][2], 0.95, -0.475);
}

TEST(SVGReasons, AFailedLoadSaysWhy) {
    struct Case {
        QByteArray doc;
        const char* reason;
    };
    const Case cases[] = {
        {svg("<text>hi</text>"), "no outline in the file"},
        {"", "not an SVG file: the XML is broken at line 1"},
        {"<svg><path d='M1 1'/><rect width='<'/>", "not an SVG file: the XML is broken at line 1"},
        {svg("<line x1='0' x2='1e308' transform='scale(10)'/>"), kTooLargeToUse},
        {QByteArray::fromStdString("<svg>" + [] {
             std::string s;
             for (std::size_t i = 0; i <= kMaxElements; ++i) s += "<g/>";
             return s;
         }() + "</svg>"),
         "it holds more than 1000000 elements"},
        {svg("<polyline points='" + [] {
             std::string s;
             for (std::size_t i = 0; i <= kMaxPoints; ++i) s += "1 2 ";
             return s;
         }() + "'/>"),
         "its shapes hold more than 4000000 points or 2000000 path commands"},
    };
    for (const Case& c : cases) {
        const auto g = loadGuideData(c.doc);
        ASSERT_FALSE(g.has_value());
        EXPECT_TRUE(g.reason.startsWith(QString::fromUtf8(c.reason))) << g.reason.toStdString();
    }

    QTemporaryDir dir;
    const QString big = dir.filePath("big.svg");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxFileBytes) + 1));
    f.close();
    const struct FileCase {
        QString path;
        const char* reason;
    } files[] = {
        {dir.filePath("missing.svg"), "the file does not exist"},
        {dir.path(), "not a regular file"},
        {big, "the file is too large"},
    };
    for (const FileCase& c : files) {
        const auto g = loadGuide(c.path);
        ASSERT_FALSE(g.has_value());
        EXPECT_TRUE(g.reason.startsWith(QString::fromUtf8(c.reason))) << g.reason.toStdString();
        // The layer step passes the reason on and leaves the layer alone.
        LayerModel layer;
        QString reason;
        EXPECT_FALSE(importGuide(layer, c.path, &reason));
        EXPECT_EQ(reason, g.reason);
        EXPECT_EQ(layer.guideType(), GuideType::circle);
    }
}

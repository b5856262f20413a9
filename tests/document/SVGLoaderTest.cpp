#include "document/FileIO.h"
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

void expectPoint(PointF p, double x, double y, double tol = 1e-4) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

double radius(const Point& p) { return std::hypot(p.x, p.y); }

std::string repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace

// --- Numbers ----------------------------------------------------------------------

// Every number is read as a double; one beyond a double's range reads as it rounds: an
// infinity (a coordinate too large to use) or a zero. Text that is no decimal number is
// none, "inf" and "nan" included.
TEST(SVGNumbers, WholeTextIsReadAsADouble) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char16_t* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {u"10", 10.0},     {u"-2.5", -2.5},    {u"+5", 5.0},       {u".5", 0.5},       {u"1e3", 1000.0},
        {u"1E-2", 0.01},   {u"1e-50", 1e-50},  {u"1e-300", 1e-300}, {u"1e-400", 0.0},  {u"10px", {}},
        {u" 10", {}},      {u"10 ", {}},       {u"", {}},          {u"-", {}},         {u"1e", {}},
        {u"inf", {}},      {u"-infinity", {}}, {u"nan", {}},       {u"1e39", 1e39},    {u"-1e39", -1e39},
        {u"39e99", 39e99}, {u"1e308", 1e308},  {u"1e309", inf},    {u"-1e400", -inf},  {u"1\u0663", {}},
        {u"++1", {}},      {u"+-3", {}},       {u"-+3", {}},       {u"1e+-3", {}},     {u"0x10", {}},
    };
    for (const Case& c : cases) {
        const auto v = readNumber(QStringView(c.text));
        EXPECT_EQ(v, c.value) << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_TRUE(std::signbit(*readNumber(u"-1e-400")));
}

// --- Path data ---------------------------------------------------------------------

TEST(SVGPathData, LinesAndClosing) {
    auto lines = parsePathData(u"M0 0 L10 0");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 9u);
    for (int k = 0; k <= 8; ++k) expectPoint(lines[0][k], 10.0 * k / 8, 0);

    lines = parsePathData(u"M0 0 L10 0 Z");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 17u);
    expectPoint(lines[0].back(), 0, 0);
    expectPoint(lines[0][12], 5, 0);
}

TEST(SVGPathData, CommandsTable) {
    struct Case {
        const char16_t* d;
        std::vector<std::size_t> sizes; // points of each polyline
        PointF last;                     // last point of the last polyline
    };
    const Case cases[] = {
        // relative move and line, implicit lines after a move
        {u"m1 1 l2 0", {9}, {3, 1}},
        {u"M0 0 10 0 10 10", {17}, {10, 10}},
        {u"m1 1 2 0 0 2", {17}, {3, 3}},
        // implicit repetition of an explicit command, numbers run together
        {u"M0,0L1-2-3-4", {17}, {-3, -4}},
        {u"M0 0L0.5.5", {9}, {0.5f, 0.5f}},
        {u"M0 0L1e1-1e1", {9}, {10, -10}},
        // horizontal and vertical, absolute and relative
        {u"M1 2 H5 V7 h-1 v-2", {33}, {4, 5}},
        // curves: 16 samples per cubic, 12 per quadratic, end exactly at their end point
        {u"M0 0 C0 10 10 10 10 0", {17}, {10, 0}},
        {u"M0 0 c0 10 10 10 10 0 s10 -10 10 0", {33}, {20, 0}},
        {u"M0 0 Q5 10 10 0", {13}, {10, 0}},
        {u"M0 0 Q5 10 10 0 T20 0", {25}, {20, 0}},
        // an arc is sampled as one, 16 points per quarter turn: these are half turns
        // (the second one's radii are too small and grow until they reach)
        {u"M0 0 A5 5 0 0 1 10 0", {33}, {10, 0}},
        {u"M0 0 a5 5 0 1 0 10 10", {33}, {10, 10}},
        // a second move starts a new polyline; a lone move makes none
        {u"M0 0 L1 0 M5 5 L6 5", {9, 9}, {6, 5}},
        {u"M0 0 M5 5 L6 5", {9}, {6, 5}},
        {u"M3 3", {}, {}},
        // after Z drawing goes on from the subpath start, in a new polyline
        {u"M0 0 L4 0 Z L0 4", {17, 9}, {0, 4}},
        // no move: lines start at the origin
        {u"L8 0", {9}, {8, 0}},
        // garbage before the first command and unknown letters are skipped
        {u"#!?M0 0 L8 0", {9}, {8, 0}},
        {u"M0 0 X L8 0", {9}, {8, 0}},
        // a command short of numbers draws nothing
        {u"M0 0 L8", {}, {}},
        {u"M0 0 L8 0 C1 2 3", {9}, {8, 0}},
        // numbers beyond a float are numbers all the same
        {u"M0 0 L1e39 0", {9}, {1e39, 0}},
        // two signs make no number: "+-3" is not -3 (the command fails on it)
        {u"M0 0 L+-3 5", {}, {}},
        {u"M0 0 L-+3 5", {}, {}},
        {u"M0 0 L-3 5", {9}, {-3, 5}},
        {u"", {}, {}},
        {u"   ,,  ", {}, {}},
    };
    for (const Case& c : cases) {
        const std::string d = QString::fromUtf16(c.d).toStdString();
        const auto lines = parsePathData(QStringView(c.d));
        ASSERT_EQ(lines.size(), c.sizes.size()) << d;
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), c.sizes[i]) << d;
        if (!lines.empty()) {
            SCOPED_TRACE(d);
            expectPoint(lines.back().back(), c.last.x, c.last.y);
        }
    }
}

TEST(SVGPathData, CurveShapesAndReflections) {
    // Cubic midpoint: B(0.5) = (0 + 3·0 + 3·10 + 10) / 8, (0 + 3·10 + 3·10 + 0) / 8.
    auto c = parsePathData(u"M0 0 C0 10 10 10 10 0");
    ASSERT_EQ(c.size(), 1u);
    expectPoint(c[0][8], 5, 7.5f);

    // S reflects the previous second control point; after an L it starts at the current point.
    const auto s = parsePathData(u"M0 0 C0 10 10 10 10 0 S20 -10 20 0");
    const auto explicitC = parsePathData(u"M0 0 C0 10 10 10 10 0 C10 -10 20 -10 20 0");
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(explicitC.size(), 1u);
    EXPECT_EQ(s[0], explicitC[0]);
    const auto sAfterLine = parsePathData(u"M0 0 C0 10 10 10 10 0 L10 0 S20 -10 20 0");
    const auto cFromCur = parsePathData(u"M0 0 C0 10 10 10 10 0 L10 0 C10 0 20 -10 20 0");
    EXPECT_EQ(sAfterLine, cFromCur);

    // T reflects the previous quadratic control; T after T keeps reflecting.
    const auto t = parsePathData(u"M0 0 Q5 10 10 0 T20 0 T30 0");
    const auto explicitQ = parsePathData(u"M0 0 Q5 10 10 0 Q15 -10 20 0 Q25 10 30 0");
    EXPECT_EQ(t, explicitQ);
    // Quadratic midpoint: 0.25·0 + 0.5·10 + 0.25·0 = 5 at t = 6/12.
    expectPoint(t[0][6], 5, 5);

    // A failed command still clears the memories: the S then starts from the current point.
    const auto failed = parsePathData(u"M0 0 C0 10 10 10 10 0 X S20 -10 20 0");
    EXPECT_EQ(failed, parsePathData(u"M0 0 C0 10 10 10 10 0 C10 0 20 -10 20 0"));

    // Z keeps the memories.
    const auto afterZ = parsePathData(u"M0 0 C0 10 10 10 10 0 Z S5 5 10 0");
    ASSERT_EQ(afterZ.size(), 2u);
    EXPECT_EQ(afterZ, parsePathData(u"M0 0 C0 10 10 10 10 0 Z C-10 -10 5 5 10 0"));
}

TEST(SVGPathData, HugeInputsGiveNothingInsteadOfGrowingWithoutBound) {
    // 600 000 relative lines would be 4.8 million points.
    const std::string text = "M0 0" + repeat(" 0 0", 600'000);
    const QString d = QString::fromStdString(text);
    EXPECT_TRUE(parsePathData(d).empty());
    // Below the bound the same pattern is read.
    const QString small = QString::fromStdString("M0 0" + repeat(" 1 0", 1000));
    const auto lines = parsePathData(small);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 8001u);
    // Commands that draw nothing still count.
    EXPECT_TRUE(parsePathData(QString::fromStdString(repeat("M0 0", kMaxPathCommands + 1))).empty());
}

// --- Transforms ---------------------------------------------------------------------

TEST(SVGTransforms, FunctionsAndComposition) {
    struct Case {
        const char16_t* text;
        PointF in;
        PointF out;
    };
    const Case cases[] = {
        {u"translate(10)", {1, 2}, {11, 2}},
        {u"translate(10, -3)", {1, 2}, {11, -1}},
        {u"translate()", {1, 2}, {1, 2}},
        {u"scale(2)", {1, 2}, {2, 4}},
        {u"scale(2 3)", {1, 2}, {2, 6}},
        {u"rotate(90)", {1, 0}, {0, 1}},
        {u"rotate(90 5)", {1, 0}, {0, 1}},          // two numbers: about the origin
        {u"rotate(90 10 0)", {11, 0}, {10, 1}},     // about (10, 0)
        {u"rotate()", {1, 2}, {1, 2}},
        {u"matrix(1 2 3 4 5 6)", {1, 1}, {9, 12}},
        {u"matrix(1 2 3 4 5)", {1, 1}, {1, 1}},
        {u"skewX(30)", {1, 2}, {1, 2}},
        {u"Translate(5)", {1, 2}, {1, 2}},          // names are case-sensitive
        // rotation acts first, then the translation
        {u"translate(10) rotate(90)", {1, 0}, {10, 1}},
        {u"rotate(90) translate(10)", {1, 0}, {0, 11}},
        {u"translate (1,2)\nscale(2)", {1, 1}, {3, 4}},
        {u"translate(1px, 2)", {1, 1}, {3, 1}},    // the unreadable piece is dropped
        {u"translate(1\r,2)", {0, 0}, {2, 0}},      // no cut at a carriage return
        {u"translate(5", {1, 2}, {1, 2}},           // unclosed
        {u"foo bar(1) scale(2)", {1, 1}, {2, 2}},
        {u"", {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const Xform m = parseTransform(QStringView(c.text));
        expectPoint(m.apply(c.in), c.out.x, c.out.y, 1e-5f);
    }
}

TEST(SVGTransforms, ProductAppliesTheRightFactorFirst) {
    const Xform m{2, 0, 0, 3, 1, 1};
    const Xform l{0, 1, -1, 0, 5, 0};
    for (const PointF p : {PointF{0, 0}, PointF{1, 2}, PointF{-3, 7}}) {
        const PointF a = (m * l).apply(p);
        const PointF b = m.apply(l.apply(p));
        expectPoint(a, b.x, b.y, 1e-5f);
    }
    EXPECT_EQ(Xform{} * m, m);
}

TEST(SVGTransforms, ScanIsLinearOnHostileText) {
    // Long words without a call, and calls that never close: no quadratic backtracking.
    const QString words = QString(2'000'000, u'a');
    EXPECT_EQ(parseTransform(words), Xform{});
    const QString open = QString::fromStdString(repeat("a(", 500'000));
    EXPECT_EQ(parseTransform(open), Xform{});
    const QString many = QString::fromStdString(repeat("translate(1) ", 100'000));
    EXPECT_NEAR(parseTransform(many).tx, 100'000.0, 1.0);
}

// --- Shapes and the XML walk --------------------------------------------------------

TEST(SVGShapes, EachKindBecomesAPolyline) {
    struct Case {
        const char* body;
        std::size_t points; // of the longest polyline, after normalising
        bool closed;
        std::size_t guidePoints;
    };
    const Case cases[] = {
        {"<rect x='10' y='20' width='30' height='30'/>", 5, true, 4},
        {"<circle cx='100' cy='100' r='50'/>", 65, true, 64},
        {"<ellipse cx='0' cy='0' rx='50' ry='20'/>", 65, true, 64},
        {"<line x1='0' y1='5' x2='10' y2='5'/>", 2, false, 2},
        {"<polygon points='0,0 10,0 10,10'/>", 4, true, 3},
        {"<polyline points='0,0 10,0 10,10 0,10'/>", 4, false, 4},
        {"<polyline points='0,0 10,0 0,0'/>", 3, false, 3}, // ends meet, but only 3 points
        {"<polygon points='0 0,10 0\n10\t10\r5'/>", 4, true, 3}, // odd last number ignored
        {"<path d='M0 0 L10 0 L10 10'/>", 17, false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto lines = loadData(svg(c.body));
        ASSERT_TRUE(lines.has_value());
        ASSERT_EQ(lines->size(), 1u);
        EXPECT_EQ((*lines)[0].size(), c.points);
        const auto guide = loadGuideData(svg(c.body));
        ASSERT_TRUE(guide.has_value());
        EXPECT_EQ(guide->closed, c.closed);
        EXPECT_EQ(guide->points.size(), c.guidePoints);
    }
}

TEST(SVGShapes, CircleGuideIsTheUnitCircle) {
    const auto guide = loadGuideData(svg("<circle cx='100' cy='100' r='50'/>"));
    ASSERT_TRUE(guide.has_value());
    EXPECT_TRUE(guide->closed);
    ASSERT_EQ(guide->points.size(), 64u);
    for (const Point& p : guide->points) EXPECT_NEAR(radius(p), 1.0, 1e-5);
    // Starts at angle 0, turning towards +y (down, as in the file).
    EXPECT_NEAR(guide->points[0].x, 1.0, 1e-6);
    EXPECT_NEAR(guide->points[0].y, 0.0, 1e-6);
    EXPECT_GT(guide->points[16].y, 0.99);
}

TEST(SVGShapes, RectangleAndLineGuides) {
    const auto rect = loadGuideData(svg("<rect x='0' y='0' width='200' height='100'/>"));
    ASSERT_TRUE(rect.has_value());
    EXPECT_TRUE(rect->closed);
    ASSERT_EQ(rect->points.size(), 4u);
    for (const Point& p : rect->points) EXPECT_NEAR(radius(p), 1.0, 1e-9);
    // First corner (0, 0) is top left: y stays pointing down.
    EXPECT_LT(rect->points[0].x, 0);
    EXPECT_LT(rect->points[0].y, 0);

    const auto line = loadGuideData(svg("<line x1='3' y1='7' x2='13' y2='7'/>"));
    ASSERT_TRUE(line.has_value());
    EXPECT_FALSE(line->closed);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_NEAR(line->points[0].x, -1, 1e-9);
    EXPECT_NEAR(line->points[0].y, 0, 1e-9);
    EXPECT_NEAR(line->points[1].x, 1, 1e-9);
    EXPECT_NEAR(line->points[1].y, 0, 1e-9);
}

TEST(SVGShapes, SelfTestDocumentGivesAClosedRectangle) {
    const QByteArray doc = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0 L200 0 L200 100 L0 100 Z\"/>"
                           "<path d=\"M0 0 L5 5\"/></svg>";
    const auto guide = loadGuideData(doc);
    ASSERT_TRUE(guide.has_value());
    EXPECT_TRUE(guide->closed);
    EXPECT_EQ(guide->points.size(), 32u);
    double farthest = 0;
    for (const Point& p : guide->points) farthest = std::max(farthest, radius(p));
    EXPECT_NEAR(farthest, 1.0, 1e-6);
}

TEST(SVGShapes, LoadNormalisesAllShapesTogetherYUp) {
    const auto lines = loadData(svg("<line x1='0' y1='0' x2='10' y2='0'/><line x1='0' y1='10' x2='0' y2='20'/>"));
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2u);
    // Bounds 0…10 × 0…20: span 20, centre (5, 10), scale 1.9 / 20.
    expectPoint((*lines)[0][0], -5 * 0.095f, 10 * 0.095f);
    expectPoint((*lines)[1][1], -5 * 0.095f, -10 * 0.095f);

    // A single point-like shape: span 0 uses the fixed scale 19000.
    const auto dot = loadData(svg("<line x1='1' y1='1' x2='1' y2='1.00001'/>"));
    ASSERT_TRUE(dot.has_value());
    expectPoint((*dot)[0][1], 0, -0.000005f * 19000, 2e-3f);
}

TEST(SVGShapes, TransformsNestAndApplyToChildren) {
    // translate(10) rotate(90): (1, 0) rotates to (0, 1), then moves to (10, 1).
    const auto a = loadData(svg("<g transform='translate(100 0)'><g transform='scale(2)'>"
                                "<line x1='0' y1='0' x2='1' y2='0' transform='translate(10) rotate(90)'/>"
                                "</g></g><line x1='0' y1='0' x2='0' y2='0'/>"));
    const auto b = loadData(svg("<line x1='120' y1='0' x2='120' y2='2'/><line x1='0' y1='0' x2='0' y2='0'/>"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 2; ++k) expectPoint((*a)[i][k], (*b)[i][k].x, (*b)[i][k].y, 1e-5f);

    // A sibling after a closed group no longer sees the group's transform; unknown
    // elements pass their transform on.
    const auto c = loadData(svg("<g transform='scale(10)'><line x1='0' y1='0' x2='1' y2='0'/></g>"
                                "<foo transform='translate(5 0)'><line x1='0' y1='0' x2='1' y2='0'/></foo>"
                                "<line x1='0' y1='0' x2='1' y2='0'/>"));
    const auto d = loadData(svg("<line x1='0' y1='0' x2='10' y2='0'/><line x1='5' y1='0' x2='6' y2='0'/>"
                                "<line x1='0' y1='0' x2='1' y2='0'/>"));
    ASSERT_TRUE(c && d);
    EXPECT_EQ(*c, *d);
}

TEST(SVGShapes, AttributesReadStrictly) {
    // A unit that needs a font or a viewport makes the attribute 0: a rectangle without
    // width draws nothing.
    const auto lines = loadData(svg("<rect x='0' y='0' width='10em' height='20'/><line x1='0' y1='0' x2='1' y2='0'/>"));
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0].size(), 2u);
    // Prefixed names are other elements: svg:rect draws nothing.
    EXPECT_FALSE(loadData(svg("<svg:rect xmlns:svg='http://www.w3.org/2000/svg' width='5' height='5'/>")));
    // A non-finite radius counts as 0: the circle draws nothing.
    const auto inf = loadData(svg("<circle cx='0' cy='0' r='inf'/><line x1='0' y1='0' x2='1' y2='0'/>"));
    ASSERT_TRUE(inf.has_value());
    ASSERT_EQ(inf->size(), 1u);
    EXPECT_EQ((*inf)[0].size(), 2u);
    // Empty and one-point polylines are collected but never chosen.
    EXPECT_FALSE(loadData(svg("<polyline points=''/><polygon points='1'/>x")).has_value());
}

TEST(SVGGuide, LongestOutlineWinsFirstAmongEquals) {
    // The 10-long line beats the 8-long one, whatever the order.
    for (const char* body : {"<line x1='0' y1='0' x2='0' y2='8'/><line x1='0' y1='0' x2='10' y2='0'/>",
                             "<line x1='0' y1='0' x2='10' y2='0'/><line x1='0' y1='0' x2='0' y2='8'/>"}) {
        const auto g = loadGuideData(svg(body));
        ASSERT_TRUE(g.has_value());
        EXPECT_NEAR(g->points[1].x, 1, 1e-9) << body;
    }
    // Equal lengths: the first in the file.
    const auto tie = loadGuideData(svg("<line x1='0' y1='0' x2='0' y2='10'/><line x1='0' y1='0' x2='10' y2='0'/>"));
    ASSERT_TRUE(tie.has_value());
    EXPECT_NEAR(tie->points[1].y, 1, 1e-9);
    EXPECT_NEAR(tie->points[1].x, 0, 1e-9);
}

TEST(SVGGuide, ThinsLargeFiles) {
    const auto polyline = [](int n, int y) {
        std::string pts;
        for (int i = 0; i < n; ++i) pts += std::to_string(i) + "," + std::to_string(y) + " ";
        return "<polyline points='" + pts + "'/>";
    };
    struct Case {
        int perLine;
        int lines;
        std::size_t kept; // per polyline
    };
    const Case cases[] = {
        {3000, 2, 3000},  // 6000 in all is not thinned
        {3001, 2, 1501},  // every second point, the last (index 3000) already among them
        {3000, 3, 1501},  // 9000: every second point, plus the last (index 2999)
        {10000, 2, 3334}, // 20000: every third point; index 9999 is a multiple of 3
        {10001, 2, 3335}, // 20002: every third point plus the last
        {20000, 1, 6668}, // every third point plus the last
    };
    for (const Case& c : cases) {
        std::string body;
        for (int l = 0; l < c.lines; ++l) body += polyline(c.perLine, l);
        const auto lines = loadData(svg(body));
        ASSERT_TRUE(lines.has_value());
        for (const Polyline& line : *lines) EXPECT_EQ(line.size(), c.kept) << c.perLine << " x " << c.lines;
    }
}

TEST(SVGGuide, NormalizeGuideRules) {
    EXPECT_FALSE(normalizeGuide(std::vector<Point>{{1, 1}}).has_value());
    EXPECT_FALSE(normalizeGuide(std::vector<Point>{{0, 0}, {NAN, 1}}).has_value());
    EXPECT_FALSE(normalizeGuide(std::vector<Point>{{0, 0}, {INFINITY, 1}}).has_value());

    // Four points whose ends are within 1 % of the box: closed, the last dropped, but the
    // centre still from all four.
    const auto g = normalizeGuide(std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {0.5, 0}});
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->closed);
    ASSERT_EQ(g->points.size(), 3u);
    EXPECT_NEAR(g->points[0].x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(g->points[2].y, std::sqrt(0.5), 1e-12);
    // 1 % or more apart stays open.
    EXPECT_FALSE(normalizeGuide(std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {1, 0}})->closed);
    // All points in one place: closed below 1e-11, every point at the centre.
    const auto dot = normalizeGuide(std::vector<Point>{{2, 2}, {2, 2}, {2, 2}, {2, 2}});
    ASSERT_TRUE(dot.has_value());
    EXPECT_TRUE(dot->closed);
    EXPECT_EQ(dot->points, (std::vector<Point>{{0, 0}, {0, 0}, {0, 0}}));
}

// --- Untrusted input ---------------------------------------------------------------------

TEST(SVGHostile, NothingUsableGivesNoGuide) {
    const QByteArray docs[] = {
        "",
        "not xml at all \x01\x02\xff",
        "<svg><text>hello</text></svg>",
        "<svg><path/><path d=''/><path d='M1 1'/></svg>",
        "<svg><rect x='0' y='0' width='10' height='10'",  // truncated inside the only shape
        "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
        "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>"
        "<svg><path d='&f;'/></svg>",
        QByteArray(4096, '\0'),
    };
    for (const QByteArray& doc : docs) EXPECT_FALSE(loadGuideData(doc).has_value()) << doc.left(60).toStdString();
}

TEST(SVGHostile, AfterAnXmlErrorEarlierShapesAreUsed) {
    const auto g = loadGuideData("<svg><line x1='0' y1='0' x2='10' y2='0'/><g><rect x='0' width='<'/></svg>");
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->points.size(), 2u);
    const auto truncated = loadGuideData("<svg><circle r='5'/><circle r='");
    ASSERT_TRUE(truncated.has_value());
    EXPECT_EQ(truncated->points.size(), 64u);
}

TEST(SVGHostile, BoundsOnElementsPointsAndNesting) {
    // More elements than allowed: refused as a whole.
    const std::string many = "<svg><line x1='0' y1='0' x2='1' y2='0'/>" + repeat("<g/>", kMaxElements) + "</svg>";
    EXPECT_FALSE(loadData(QByteArray::fromStdString(many)).has_value());
    // Deep nesting within the bound still reads, and the transforms compose.
    const int depth = 20'000;
    const std::string deep = "<svg>" + repeat("<g transform='translate(1)'>", depth) +
                             "<line x1='0' y1='0' x2='1' y2='0'/><line x1='0' y1='0' x2='0' y2='0'/>" +
                             repeat("</g>", depth) + "</svg>";
    const auto nested = loadData(QByteArray::fromStdString(deep));
    ASSERT_TRUE(nested.has_value());
    // More points than allowed (circles are 65 points each): refused as a whole.
    const std::string circles = "<svg>" + repeat("<circle r='1'/>", kMaxPoints / 65 + 1) + "</svg>";
    EXPECT_FALSE(loadData(QByteArray::fromStdString(circles)).has_value());
    const std::string polyline = "<svg><polyline points='" + repeat("1 2 ", kMaxPoints + 1) + "'/></svg>";
    EXPECT_FALSE(loadData(QByteArray::fromStdString(polyline)).has_value());
    // Too large before parsing.
    EXPECT_FALSE(loadData(QByteArray(static_cast<qsizetype>(kMaxFileBytes) + 1, ' ')).has_value());
}

TEST(SVGHostile, OverflowingArithmeticGivesNoGuideRatherThanBadPoints) {
    const auto g = loadGuideData(svg("<line x1='-1e308' y1='0' x2='1e308' y2='0' transform='scale(10)'/>"));
    if (g) {
        for (const Point& p : g->points) {
            EXPECT_TRUE(std::isfinite(p.x));
            EXPECT_TRUE(std::isfinite(p.y));
        }
    }
    const auto h = loadGuideData(svg("<polyline points='-1.5e308,0 1.5e308,0 1.5e308,1.5e308'/>"));
    if (h) {
        for (const Point& p : h->points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(SVGFiles, LoadGuideFromFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath("guide.svg");
    ASSERT_EQ(writeFileAtomically(good, svg("<rect width='4' height='2'/>"), nullptr), WriteOutcome::done);
    const auto g = loadGuide(good);
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->closed);
    EXPECT_EQ(g->points.size(), 4u);

    EXPECT_FALSE(loadGuide(dir.filePath("missing.svg")).has_value());
    EXPECT_FALSE(loadGuide(dir.path()).has_value());
    const QString big = dir.filePath("big.svg");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(svg("<rect width='4' height='2'/>"));
    ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxFileBytes) + 1)); // sparse tail of zeros
    f.close();
    EXPECT_FALSE(loadGuide(big).has_value());
}

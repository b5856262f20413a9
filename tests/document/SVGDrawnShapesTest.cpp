// What an SVG file draws is what becomes its guide: arcs sampled as arcs, lengths with
// units, rounded corners, shapes that are never drawn where they stand (defs, clip
// paths, masks, symbols, markers, patterns) or hidden, shapes drawn again through `use`,
// and gzipped files.
#include "SVGTestFiles.h"

#include "document/SVGArc.h"
#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

using namespace orvane;
using namespace orvane::SVGLoader;
using orvane::testing::boxOf;
using orvane::testing::Box;
using orvane::testing::gzipped;
using orvane::testing::svgDocument;

namespace {

QByteArray svg(const std::string& body) { return svgDocument(body); }

const std::string kTriangle = "<polygon points='0,0 30,0 15,20'/>";

// The outline that becomes the guide, in document coordinates.
std::optional<Polyline> chosenOutline(const QByteArray& doc) {
    const auto lines = readShapes(doc);
    if (!lines) return std::nullopt;
    const Polyline* best = longestPolyline(*lines);
    if (!best) return std::nullopt;
    return *best;
}

Box guideBox(const ImportedGuide& g) {
    Polyline line;
    for (const Point& p : g.points) line.push_back({p.x, p.y});
    return boxOf(line);
}

} // namespace

TEST(SVGDrawnShapes, TheGuideIsWhatTheFileDraws) {
    struct Case {
        const char* what;
        QByteArray doc;
        Box box; // of the chosen outline, in document coordinates
        std::size_t guidePoints;
        bool closed;
    };
    const Case cases[] = {
        // Arcs: three quarters of the circle about (8, 8) through its right and bottom...
        {"large arc, sweep", svg("<path d='M8 2 A6 6 0 1 1 2 8'/>"), {2, 2, 14, 14}, 49, false},
        {"the same, relative", svg("<path d='m8 2 a6 6 0 1 1 -6 6'/>"), {2, 2, 14, 14}, 49, false},
        // ...the quarter between the same ends, turning the other way...
        {"small arc, no sweep", svg("<path d='M8 2 A6 6 0 0 0 2 8'/>"), {2, 2, 8, 8}, 17, false},
        // ...and three quarters of the other circle through them, about (2, 2).
        {"large arc, no sweep", svg("<path d='M8 2 A6 6 0 1 0 2 8'/>"), {-4, -4, 8, 8}, 49, false},
        {"radii too small grow", svg("<path d='M8 2 A1 1 0 0 1 8 14'/>"), {8, 2, 14, 14}, 33, false},
        {"turned ellipse", svg("<path d='M0 0 A20 10 90 0 1 0 40'/>"), {0, 0, 10, 40}, 33, false},
        {"circle of two arcs", svg("<path d='M8 2a6 6 0 1 1 0 12a6 6 0 1 1 0-12'/>"), {2, 2, 14, 14}, 64, true},
        // What is not drawn is no outline, however long.
        {"clip path in defs",
         svg("<defs><clipPath id='c'><rect width='100' height='100'/></clipPath></defs>"
             "<path d='M50 10 L90 50 L50 90 L10 50 Z' clip-path='url(#c)'/>"),
         {10, 10, 90, 90}, 32, true},
        {"mask, marker, pattern, symbol",
         svg("<mask id='m'><rect width='100' height='100'/></mask><marker><circle r='90'/></marker>"
             "<pattern><line x2='500'/></pattern><symbol><rect width='300' height='9'/></symbol>" + kTriangle),
         {0, 0, 30, 20}, 3, true},
        {"display none", svg("<rect display='none' width='100' height='100'/>" + kTriangle), {0, 0, 30, 20}, 3, true},
        {"display none in a group's style",
         svg("<g style='fill:red; display : none'><rect width='100' height='100'/></g>" + kTriangle), {0, 0, 30, 20}, 3,
         true},
        {"visibility hidden in style",
         svg("<g style='visibility:hidden'><rect width='100' height='100'/></g>" + kTriangle), {0, 0, 30, 20}, 3, true},
        {"a visible child of a hidden group",
         svg("<g visibility='hidden'><circle r='500'/><rect x='5' width='100' height='100' style='visibility: "
             "visible'/></g>" + kTriangle),
         {5, 0, 105, 100}, 4, true},
        // Corner radii: a missing one takes the other's value, each at most half its side.
        {"rect with ry only", svg("<rect width='20' height='10' ry='2'/>"), {0, 0, 20, 10}, 68, true},
        {"rect with a large rx only", svg("<rect width='20' height='10' rx='8'/>"), {0, 0, 20, 10}, 66, true},
        // Lengths with units.
        {"24px", svg("<circle cx='24px' cy='24px' r='24px'/>"), {0, 0, 48, 48}, 64, true},
        {"mm and pt", svg("<rect width='25.4mm' height='72pt'/>"), {0, 0, 96, 96}, 4, true},
        {"in, cm and pc", svg("<line x1='1in' x2='2.54cm' y2='6pc'/>"), {96, 0, 96, 96}, 2, false},
        // A use draws what it names, even from defs or a symbol, moved by its x and y.
        {"use of a shape in defs", svg("<defs><rect id='r' width='40' height='10'/></defs><use href='#r' x='5' y='7'/>"),
         {5, 7, 45, 17}, 4, true},
        {"use of a later symbol",
         svg("<use xlink:href='#s' transform='translate(100 0)'/><symbol id='s'>" + kTriangle + "</symbol>"),
         {100, 0, 130, 20}, 3, true},
        // Gzipped, as an .svgz file.
        {"svgz", gzipped(svg(kTriangle)), {0, 0, 30, 20}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outline = chosenOutline(c.doc);
        ASSERT_TRUE(outline.has_value()) << readShapes(c.doc).reason.toStdString();
        const Box b = boxOf(*outline);
        const double tol = 1e-3 * std::max({1.0, c.box.width(), c.box.height()});
        EXPECT_NEAR(b.left, c.box.left, tol);
        EXPECT_NEAR(b.top, c.box.top, tol);
        EXPECT_NEAR(b.right, c.box.right, tol);
        EXPECT_NEAR(b.bottom, c.box.bottom, tol);

        const auto guide = loadGuideData(c.doc);
        ASSERT_TRUE(guide.has_value()) << guide.reason.toStdString();
        EXPECT_EQ(guide->points.size(), c.guidePoints);
        EXPECT_EQ(guide->closed, c.closed);
        // The guide keeps the outline's proportions.
        const Box g = guideBox(*guide);
        EXPECT_NEAR(g.width() * c.box.height(), g.height() * c.box.width(),
                    1e-3 * (g.width() * c.box.height() + g.height() * c.box.width()));
    }
}

TEST(SVGDrawnShapes, ArcPointsLieOnTheirEllipse) {
    struct Case {
        const char16_t* d;
        PointF centre;
        double rx, ry; // unturned
    };
    const Case cases[] = {
        {u"M8 2 A6 6 0 1 1 2 8", {8, 8}, 6, 6},
        {u"M8 2 A6 6 0 1 0 2 8", {2, 2}, 6, 6},
        {u"M8 2 A1 1 0 0 1 8 14", {8, 8}, 6, 6},
        {u"M0 10 A20 10 0 0 0 40 10", {20, 10}, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.d).toStdString());
        const auto lines = parsePathData(QStringView(c.d));
        ASSERT_EQ(lines.size(), 1u);
        for (const PointF& p : lines[0]) {
            const double u = (p.x - c.centre.x) / c.rx;
            const double v = (p.y - c.centre.y) / c.ry;
            EXPECT_NEAR(u * u + v * v, 1.0, 1e-5);
        }
    }
    // No curve: a zero radius draws a straight line; ends that coincide draw nothing.
    const auto flat = parsePathData(u"M0 0 A0 5 0 0 1 10 0");
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0], parsePathData(u"M0 0 L10 0")[0]);
    const auto none = parsePathData(u"M0 0 A5 5 0 0 1 0 0 L8 0");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].size(), 9u);
}

TEST(SVGDrawnShapes, ArcStepsStayWithinTheirRange) {
    constexpr double pi = std::numbers::pi;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double sweep;
        int steps;
    } cases[] = {
        {0, 8},         {pi / 8, 8},   {pi / 2, 16},     {-pi, 32},
        {pi * 1.5, 48}, {2 * pi, 64},  {40 * pi, 64},    {1e300, 64},
        {inf, 64},      {-inf, 64},    {std::nan(""), 8},
    };
    for (const auto& c : cases) EXPECT_EQ(arcSteps(c.sweep), c.steps) << c.sweep;
    // An arc whose numbers are not finite is no curve, whichever of them it is.
    EXPECT_FALSE(arcBetween({1.7e308, 0}, {inf, 0}, 10, 10, 0, false, true).has_value());
    EXPECT_FALSE(arcBetween({0, -inf}, {1, 0}, 10, 10, 0, true, true).has_value());
    EXPECT_FALSE(arcBetween({0, 0}, {1, 0}, inf, 10, 0, false, false).has_value());
    // Ends and radii near the largest double are worked out without overflowing: a half
    // turn between ends 3e308 apart lies on its circle.
    const auto far = arcBetween({-1.5e308, 0}, {1.5e308, 0}, 1, 1, 0, false, true);
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->steps, 32);
    EXPECT_NEAR(far->rx / 1.5e308, 1.0, 1e-12);
    for (int k = 0; k <= far->steps; ++k) {
        const PointF p = far->at(k);
        EXPECT_NEAR(std::hypot(p.x / 1.5e308, p.y / 1.5e308), 1.0, 1e-12) << k;
    }
    // A radius so large against the chord that its square overflows is a straight line.
    EXPECT_FALSE(arcBetween({0, 0}, {1e-300, 0}, 1e300, 1e300, 0, false, true).has_value());
    // A centre beyond a double is kept so: the arc's points are not finite.
    const auto beyond = arcBetween({1.5e308, 0}, {1.5e308, 1e308}, 1e308, 1e308, 0, false, false);
    const auto within = arcBetween({1.5e308, 0}, {1.5e308, 1e308}, 1e308, 1e308, 0, false, true);
    ASSERT_TRUE(beyond.has_value());
    ASSERT_TRUE(within.has_value());
    EXPECT_FALSE(std::isfinite(beyond->at(1).x) && std::isfinite(within->at(1).x));
    EXPECT_TRUE(std::isfinite(beyond->at(1).x) || std::isfinite(within->at(1).x));
}

TEST(SVGDrawnShapes, LengthsReadInUserUnits) {
    struct Case {
        const char16_t* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {u"24", 24.0},          {u"24px", 24.0},     {u"24PX", 24.0},   {u"-1.5e1px", -15.0},  {u"1in", 96.0},
        {u"2.54cm", 96.0},      {u"25.4mm", 96.0},   {u"72pt", 96.0},   {u"6pc", 96.0},        {u"10em", {}},
        {u"50%", {}},           {u"px", {}},         {u"1 px", {}},     {u"1e38in", 96e38},    {u"infpx", {}},
        {u" 3px", {}},          {u"1e308in", std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        const auto v = readLength(QStringView(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << QString::fromUtf16(c.text).toStdString();
        if (v) {
            if (std::isinf(*c.value)) EXPECT_EQ(*v, *c.value) << QString::fromUtf16(c.text).toStdString();
            else EXPECT_NEAR(*v, *c.value, 1e-4 * std::max(1.0, std::fabs(*c.value))) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST(SVGDrawnShapes, UsesDrawWhatTheyNameAndNothingHidden) {
    struct Case {
        const char* what;
        std::string body;
        std::size_t shapes; // drawn polylines
    };
    const Case cases[] = {
        {"a use draws its target once more", "<rect id='r' width='4' height='2'/><use href='#r' x='9'/>", 2},
        {"through a group and a nested use",
         "<defs><g id='g' transform='scale(2)'><rect width='4' height='2'/><line x2='3'/></g>"
         "<g id='h'><use href='#g'/></g></defs><use href='#h'/>",
         2},
        {"the first of two equal ids", "<defs><line id='a' x2='1'/><g id='a'><line x2='1'/><line x2='2'/></g></defs>"
                                       "<use href='#a'/>",
         1},
        {"href wins over xlink:href", "<defs><line id='a' x2='1'/><g id='b'/></defs><use href='#b' xlink:href='#a'/>", 0},
        {"a hidden target", "<defs><rect id='r' display='none' width='4' height='2'/></defs><use href='#r'/>", 0},
        {"a hidden use", "<defs><rect id='r' width='4' height='2'/></defs><use href='#r' style='display:none'/>", 0},
        {"visibility passes into the target",
         "<defs><g id='g'><rect width='4' height='2'/><line x2='3' visibility='visible'/></g></defs>"
         "<use href='#g' visibility='hidden'/>",
         1},
        {"a clip path is not drawn through a use",
         "<defs><clipPath id='c'><rect width='4' height='2'/></clipPath></defs><use href='#c'/>", 0},
        {"defs inside a target stay undrawn",
         "<defs><g id='g'><defs><rect width='4' height='2'/></defs><line x2='3'/></g></defs><use href='#g'/>", 1},
        {"names outside the file", "<defs><rect id='r' width='4' height='2'/></defs><use href='other.svg#r'/>", 0},
        {"no name", "<defs><rect id='r' width='4' height='2'/></defs><use/><use href='#'/><use href='#nothing'/>", 0},
        {"a use inside its own target", "<g id='a'><line x2='3'/><use href='#a' x='10'/></g>", 1},
        {"uses naming each other",
         "<g id='a'><use href='#b'/></g><g id='b'><line x2='3'/><use href='#a'/></g>", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = readShapes(svg(c.body));
        if (c.shapes == 0) {
            ASSERT_FALSE(lines.has_value());
            EXPECT_EQ(lines.reason, QString::fromUtf8(kNoOutline));
            continue;
        }
        ASSERT_TRUE(lines.has_value()) << lines.reason.toStdString();
        EXPECT_EQ(lines->size(), c.shapes);
    }
    // The use's transform, then its x and y, then the target's own transform.
    const auto moved = readShapes(svg("<defs><line id='l' x2='1' transform='scale(3)'/></defs>"
                                      "<use href='#l' x='1' transform='rotate(90)'/>"));
    ASSERT_TRUE(moved.has_value());
    ASSERT_EQ(moved->size(), 1u);
    EXPECT_NEAR((*moved)[0][0].x, 0, 1e-5);
    EXPECT_NEAR((*moved)[0][0].y, 1, 1e-5);
    EXPECT_NEAR((*moved)[0][1].x, 0, 1e-5);
    EXPECT_NEAR((*moved)[0][1].y, 4, 1e-5);
}

TEST(SVGDrawnShapes, UsesThatMultiplyAreBounded) {
    // Ten levels of ten uses each would visit ten billion elements.
    const auto levels = [](const std::string& leaf) {
        std::string body = "<defs><g id='l0'>" + leaf + "</g>";
        for (int level = 1; level < 10; ++level) {
            body += "<g id='l" + std::to_string(level) + "'>";
            for (int k = 0; k < 10; ++k) body += "<use href='#l" + std::to_string(level - 1) + "'/>";
            body += "</g>";
        }
        return body + "</defs><use href='#l9'/>";
    };
    const auto empty = readShapes(svg(levels("")));
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.reason, QStringLiteral("its use elements draw more than 4000000 elements"));
    const auto lines = readShapes(svg(levels("<circle r='1'/>")));
    ASSERT_FALSE(lines.has_value());
    EXPECT_TRUE(lines.reason.startsWith(QStringLiteral("its shapes hold more than 4000000 points"))) << lines.reason.toStdString();
}

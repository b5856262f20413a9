// The SVG writer: its number, colour and id rules, the point reduction, and whole
// documents compared byte for byte with texts assembled here from the writer's rules.

#include "model/Presets.h"
#include "model/ProjectModel.h"
#include "model/ScreenLook.h"
#include "render/Frame.h"
#include "render/Placement.h"
#include "render/SVGExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kComment = "<!-- Made with Orvane 1.0.0. One group per layer; lines only, no screen effects. -->\n";

// The view box repeats the pixel size, so one user unit in the file is one canvas pixel.
std::string svgTag(int w, int h) {
    const std::string W = std::to_string(w), H = std::to_string(h);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + W + "\" height=\"" + H + "\" viewBox=\"0 0 " + W + " " + H +
           "\">\n";
}

// The width comes as finished text because the writer scales it with the canvas: callers pass the
// expected result, not the layer's own value.
std::string attrs(const std::string& lw) {
    return "fill=\"none\" stroke-width=\"" + lw + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
}

// Well-formedness as an XML reader sees it; the reader's message otherwise.
std::string xmlError(const QString& text) {
    // The reader also counts as being at its end after an error, so this loop stops on malformed
    // text and the error is still there to ask for.
    QXmlStreamReader xml(text.toUtf8());
    while (!xml.atEnd()) xml.readNext();
    return xml.hasError() ? xml.errorString().toStdString() : std::string();
}

// A project of one layer placed exactly on the canvas centre at scale 1 (canvas 1080 on
// the short side, so a curve point (x, y) lands on (cx + x, cy + y)).
class SVGDocument : public ::testing::Test {
protected:
    void SetUp() override {
        p.setCanvas(1080, 1080);
        // Without tracks, the base values set below hold at every time the tests ask for.
        for (Param q : {Param::posX, Param::posY, Param::scale, Param::rotation, Param::opacity, Param::strokeWidth})
            layer().removeTrack(q);
        layer().setBaseValue(Param::posX, 0);
        layer().setBaseValue(Param::posY, 0);
        layer().setBaseValue(Param::scale, 100);
        layer().setBaseValue(Param::rotation, 0);
        // Full opacity also means that the group carries no opacity attribute, which the expected
        // texts rely on.
        layer().setBaseValue(Param::opacity, 100);
        layer().setStrokeWidth(2.5);
        layer().setColorMode(ColorMode::solid);
        layer().removeTrack(Param::colorA);
        // In the file this is #ff8000: 0.5 * 255 = 127.5 rounds up to 128, which is hex 80.
        layer().setColorA(RGBA{1, 0.5, 0, 1});
        // With a clip of 0 to 4 s, a time of 2 s shows a line half drawn, and 9 s lies well past
        // the end.
        layer().setClipStart(0);
        layer().setClipEnd(4);
        // A tinted look on the project: the file must not show it.
        ScreenLook look = ScreenLook::presets()[2].look;
        look.tint = PhosphorTint::green;
        look.tintAmount = 1;
        p.setLook(look);
    }

    LayerModel& layer() { return *p.layers()[0]; }

    // The layer's curve in canvas pixels, points a...b-1.
    std::vector<Point> canvasPoints(double time, int a, int b) {
        // The frame is built anew on each call, so changes made to the layer in between are picked
        // up. The 540 is half the fixture's canvas: the result is right only at 1080 by 1080 with
        // the placement from SetUp.
        const FrameData f = FrameData::build(p, time, false);
        const auto& pts = *f.layers.at(0).pts;
        std::vector<Point> out;
        for (int i = a; i < b; ++i) out.push_back({540 + pts[static_cast<std::size_t>(i)].x, 540 + pts[static_cast<std::size_t>(i)].y});
        return out;
    }

    ProjectModel p;
};

} // namespace

TEST(SVGRules, Numbers) {
    // Two decimals at most, without trailing zeros or an exponent. -0.004 rounds to zero and must
    // lose its minus sign too, the exact tie 0.125 goes up to 0.13, and values that are not finite
    // become 0.
    const std::pair<double, const char*> cases[] = {
        {-0.004, "0"}, {3.999, "4"}, {0.5, "0.5"}, {12.3456, "12.35"}, {1.05, "1.05"}, {4, "4"}, {-12, "-12"}, {-0.0, "0"},
        {0.125, "0.13"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1e20, "100000000000000000000"}, {kNaN, "0"}, {kInf, "0"}, {-kInf, "0"}};
    for (const auto& [x, text] : cases) EXPECT_EQ(SVGExport::num(x), text) << x;
}

TEST(SVGRules, Colours) {
    // Channels are clamped to 0...1 before rounding, so 1.2 gives ff and -0.1 gives 00. Alpha has
    // no part in the text.
    EXPECT_EQ(SVGExport::hex(RGBA{1.2, 0.5, -0.1, 1}), "#ff8000");
    EXPECT_EQ(SVGExport::hex(RGBA{0.2, 0.4, 0.6, 0}), "#336699");
    // NaN counts as 0, while infinity clamps to the full channel.
    EXPECT_EQ(SVGExport::hex(RGBA{kNaN, kInf, 0, 1}), "#00ff00");
    EXPECT_EQ(SVGExport::hex(RGBA{0, 0, 0, 1}), "#000000");
}

TEST(SVGRules, GroupIds) {
    // The number is the index plus one. Letters, accented ones too, are lowered, and each run of
    // other characters becomes a single hyphen with none left at the end, so "--" leaves only the
    // number. The literal with \x01 is split in two because the b after it would otherwise be read
    // as part of the hex escape.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"Pattern 1", 0, "layer1-pattern-1"},
        {"--", 4, "layer5"},
        {"Fun & Games!", 2, "layer3-fun-games"},
        {"", 0, "layer1"},
        {"Caf\u00E9 \u00C9T\u00C9", 1, "layer2-caf\u00E9-\u00E9t\u00E9"},
        {"\u65E5\u672C \u00B7 \u8A9E", 0, "layer1-\u65E5\u672C-\u8A9E"},
        {"a\x01" "b\tc", 9, "layer10-a-b-c"},
    };
    for (const auto& [name, index, id] : cases) EXPECT_EQ(SVGExport::ident(QString::fromUtf8(name), index).toStdString(), id) << name;
}

// In the last case the chord runs from (0, 0) to (5, 0) and (3, 3) is farthest from it. On the
// left, (1, 1) and (2, 2) lie on the new chord and go; on the right, (4, 0) is about 0.83 away
// from the chord and stays.
TEST(SVGRules, Simplify) {
    std::vector<Point> line;
    for (int i = 0; i <= 100; ++i) line.push_back({double(i), 2.0 * i});
    EXPECT_EQ(SVGExport::simplify(line, 0.1), (std::vector<Point>{{0, 0}, {100, 200}}));
    const std::vector<Point> two{{0, 0}, {1, 1}};
    EXPECT_EQ(SVGExport::simplify(two, 0.1), two);
    EXPECT_TRUE(SVGExport::simplify(std::vector<Point>{}, 0.1).empty());
    // Exactly the tolerance away is dropped; farther stays.
    EXPECT_EQ(SVGExport::simplify(std::vector<Point>{{0, 0}, {5, 0.1}, {10, 0}}, 0.1), (std::vector<Point>{{0, 0}, {10, 0}}));
    EXPECT_EQ(SVGExport::simplify(std::vector<Point>{{0, 0}, {5, 0.11}, {10, 0}}, 0.1),
              (std::vector<Point>{{0, 0}, {5, 0.11}, {10, 0}}));
    // Coinciding ends measure plain distance.
    EXPECT_EQ(SVGExport::simplify(std::vector<Point>{{0, 0}, {3, 4}, {0, 0}}, 0.1), (std::vector<Point>{{0, 0}, {3, 4}, {0, 0}}));
    // The farthest point splits; both halves are reduced again.
    EXPECT_EQ(SVGExport::simplify(std::vector<Point>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}}, 0.1),
              (std::vector<Point>{{0, 0}, {3, 3}, {4, 0}, {5, 0}}));
}

TEST(SVGRules, PathData) {
    EXPECT_EQ(SVGExport::pathData(std::vector<Point>{{10, 20}, {30.5, 40}}, false), "M10 20L30.5 40");
    EXPECT_EQ(SVGExport::pathData(std::vector<Point>{{10, 20}, {30.5, 40}, {0, 40}}, true), "M10 20L30.5 40L0 40Z");
    // The points are reduced on the way to text: (1, 0) lies on the line between its neighbours
    // and is dropped.
    EXPECT_EQ(SVGExport::pathData(std::vector<Point>{{0, 0}, {1, 0}, {2, 0}}, false), "M0 0L2 0");
    // An empty list gives no text even when closed, so a lone Z is never written.
    EXPECT_EQ(SVGExport::pathData(std::vector<Point>{}, true), "");
}

TEST_F(SVGDocument, NothingVisibleGivesTheFrameOnly) {
    p.setCanvas(320, 180);
    p.setBackground(RGBA{0.2, 0.4, 0.6, 1});
    const std::string frame = kHead + svgTag(320, 180) + kComment;
    const std::string background = "<g id=\"Background\"><rect width=\"320\" height=\"180\" fill=\"#336699\"/></g>\n";
    layer().setVisible(false);
    // The first option asks for the whole line instead of the part drawn by that time, the second
    // for the background. Even the whole line does not bring back a hidden layer.
    EXPECT_EQ(SVGExport::make(p, 2, {true, true}).toStdString(), frame + background + "</svg>\n");
    layer().setVisible(true);
    layer().setBaseValue(Param::opacity, 0);
    EXPECT_EQ(SVGExport::make(p, 2, {true, false}).toStdString(), frame + "</svg>\n");
}

TEST_F(SVGDocument, OneLayerByteForByte) {
    // The two control characters at the end are not allowed in XML 1.0, so they vanish from
    // data-name, while the markup characters are escaped there. In the id all of them act as
    // separators.
    layer().setName(QString::fromUtf8("Fun & <Games> \"1\"\x01\x1f"));
    layer().setBaseValue(Param::opacity, 50);
    const FrameData f = FrameData::build(p, 2, false);
    const int n = static_cast<int>(f.layers.at(0).pts->size());
    ASSERT_GT(n, 10);
    // A sub of 0 means a pen line, which is why one open path can stand for the whole layer below.
    ASSERT_EQ(f.layers[0].sub, 0);
    const std::string group = "<g id=\"layer1-fun-games-1\" data-name=\"Fun &amp; &lt;Games&gt; &quot;1&quot;\" opacity=\"0.5\">\n";
    const auto path = [&](int a, int b) {
        return "<path d=\"" + SVGExport::pathData(canvasPoints(2, a, b), false) + "\" stroke=\"#ff8000\" " + attrs("2.5") + "/>\n";
    };
    const std::string frame = kHead + svgTag(1080, 1080) + kComment;

    EXPECT_EQ(SVGExport::make(p, 2, {true, false}).toStdString(), frame + group + path(0, n) + "</g>\n</svg>\n");
    // Only what is drawn at 2 s of a 0...4 s clip: the first half.
    const int end = f.layers[0].end;
    // These bounds keep the next comparison meaningful: with end at 0 there would be no path, and
    // with end at n it would equal the whole line already checked.
    ASSERT_GT(end, 2);
    ASSERT_LT(end, n);
    EXPECT_EQ(SVGExport::make(p, 2, {false, false}).toStdString(), frame + group + path(0, end) + "</g>\n</svg>\n");
    // Not drawn yet: no group without the whole line, the whole line with it.
    EXPECT_EQ(SVGExport::make(p, 0, {false, false}).toStdString(), frame + "</svg>\n");
    EXPECT_NE(SVGExport::make(p, 0, {true, false}).toStdString().find("<g id=\"layer1"), std::string::npos);
}

TEST_F(SVGDocument, PlacementAndWidthFollowTheCanvas) {
    // Canvas 540 high: k = 0.5; a layer moved by (100, -40), scaled 2x and turned 90 degrees.
    p.setCanvas(960, 540);
    layer().setBaseValue(Param::posX, 100);
    layer().setBaseValue(Param::posY, -40);
    layer().setBaseValue(Param::scale, 200);
    layer().setBaseValue(Param::rotation, 90);
    layer().setStrokeWidth(3);
    const FrameData f = FrameData::build(p, 9, false);
    const auto& pts = *f.layers.at(0).pts;
    // Mapping the points through LayerXf ties the file to the transform used for frames. The view
    // step follows by hand: art point (100, -40) lands on (480 + 50, 270 - 20) = (530, 250).
    const LayerXf xf(f.layers[0].state);
    std::vector<Point> mapped;
    for (const Point& q : pts) {
        const Point art = xf.apply(q);
        mapped.push_back({480 + 0.5 * art.x, 270 + 0.5 * art.y});
    }
    const std::string text = SVGExport::make(p, 9, {true, false}).toStdString();
    // The stroke width follows the canvas but not the layer's scale: 3 * 0.5 = 1.5, although the
    // layer is drawn at twice its size.
    EXPECT_NE(text.find("<path d=\"" + SVGExport::pathData(mapped, false) + "\" stroke=\"#ff8000\" " + attrs("1.5") + "/>"),
              std::string::npos);
    // Rotated by a quarter turn, the first point (x, y) of the curve goes to (-2y, 2x) in art space.
    EXPECT_NEAR(xf.apply(pts[0]).x, -2 * pts[0].y + 100, 1e-9);
}

TEST_F(SVGDocument, StampOutlinesCloseOnlyWhenWhole) {
    layer().setMode(LayerMode::stamp);
    layer().setStampCount(6);
    // A time at which the drawing has stopped inside an outline.
    double t = 0.1;
    FrameData f = FrameData::build(p, t, false);
    // The search wants at least one whole outline followed by a cut one of two or more points,
    // since a single point draws nothing. Both the closed and the open case then occur in one
    // path.
    while (t < 4 && !(f.layers.at(0).sub > 2 && f.layers[0].end > f.layers[0].sub && f.layers[0].end % f.layers[0].sub > 1)) {
        t += 0.05;
        f = FrameData::build(p, t, false);
    }
    const LayerFrame& lf = f.layers.at(0);
    // The loop also ends when t reaches 4 without a match, so the condition has to be checked
    // again here.
    ASSERT_GT(lf.end % lf.sub, 1) << "no time ends the drawing inside an outline";
    std::string d;
    int closed = 0;
    // With sub 24 and end 60, say, the runs are 0-24, 24-48 and 48-60: the first two are closed
    // and the last stays open. All of them go into one path element, parted by spaces.
    for (const auto& [a, b] : runs(0, lf.end, lf.sub)) {
        if (b - a <= 1) continue;
        if (!d.empty()) d += ' ';
        const bool whole = b - a == lf.sub;
        closed += whole;
        d += SVGExport::pathData(canvasPoints(t, a, b), whole);
    }
    // Guards the expected text itself: every complete outline before the end must have been
    // counted as whole.
    EXPECT_EQ(closed, lf.end / lf.sub);
    const std::string text = SVGExport::make(p, t, {false, false}).toStdString();
    EXPECT_NE(text.find("<path d=\"" + d + "\" stroke=\"#ff8000\""), std::string::npos);
    EXPECT_EQ(d.back() == 'Z', false); // the cut outline at the end stays open
}

TEST_F(SVGDocument, GradientsAreDefinedOverTheWholeCurve) {
    layer().setColorB(RGBA{0, 0, 1, 1});
    layer().removeTrack(Param::colorB);
    const FrameData f = FrameData::build(p, 2, false);
    const auto& pts = *f.layers.at(0).pts;
    // The box covers all points, although the path below stops at the end drawn by 2 s. The
    // colours therefore stay in place while the line grows.
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const Point& q : pts) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    using SVGExport::num;
    const std::string frame = kHead + svgTag(1080, 1080) + kComment;
    const std::string group = "<g id=\"layer1-pattern-1\" data-name=\"Pattern 1\">\n";
    const std::string path = "<path d=\"" + SVGExport::pathData(canvasPoints(2, 0, f.layers[0].end), false) +
                             "\" stroke=\"url(#layer1-pattern-1-ink)\" " + attrs("2.5") + "/>\n";
    // The text starts by closing the last attribute of the gradient tag, so it fits after y2 as
    // well as after r.
    const std::string stops = "\"><stop offset=\"0\" stop-color=\"#ff8000\"/><stop offset=\"1\" stop-color=\"#0000ff\"/>";

    // The gradient runs from the corner with the smallest x and y to the opposite one, moved by
    // 540 into canvas pixels like the points.
    layer().setColorMode(ColorMode::linear);
    const std::string linear = "<linearGradient id=\"layer1-pattern-1-ink\" gradientUnits=\"userSpaceOnUse\" x1=\"" + num(540 + x0) +
                               "\" y1=\"" + num(540 + y0) + "\" x2=\"" + num(540 + x1) + "\" y2=\"" + num(540 + y1) + stops +
                               "</linearGradient>";
    EXPECT_EQ(SVGExport::make(p, 2, {false, false}).toStdString(),
              frame + "<defs>\n" + linear + "\n</defs>\n" + group + path + "</g>\n</svg>\n");

    // The radius is 0.6 of the longer side of the box: 400 by 300 would give 240.
    layer().setColorMode(ColorMode::radial);
    const std::string radial = "<radialGradient id=\"layer1-pattern-1-ink\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
                               num(540 + (x0 + (x1 - x0) / 2)) + "\" cy=\"" + num(540 + (y0 + (y1 - y0) / 2)) + "\" r=\"" +
                               num(0.6 * std::max(x1 - x0, y1 - y0)) + stops + "</radialGradient>";
    EXPECT_EQ(SVGExport::make(p, 2, {false, false}).toStdString(),
              frame + "<defs>\n" + radial + "\n</defs>\n" + group + path + "</g>\n</svg>\n");
}

TEST_F(SVGDocument, RainbowPiecesShareTheirEnds) {
    layer().setColorMode(ColorMode::rainbow);
    const FrameData f = FrameData::build(p, 9, false);
    const int n = static_cast<int>(f.layers.at(0).pts->size());
    // For 1000 points the step is 7, which makes 143 pieces. The lower bound of 1 matters below
    // 140 points, where a step of 0 would never end the loop.
    const int c = std::max(1, n / 140);
    std::string expected;
    int pieces = 0;
    for (int s = 0; s < n - 1; s += c) {
        // The range passed on ends at e + 1 and so includes point e, where the next piece starts;
        // without it there would be gaps between the colours.
        const int e = std::min(s + c, n - 1);
        expected += "<path d=\"" + SVGExport::pathData(canvasPoints(9, s, e + 1), false) + "\" stroke=\"" +
                    SVGExport::hex(hsbColor(double(s) / n, 0.85, 0.95)) + "\" " + attrs("2.5") + "/>\n";
        ++pieces;
    }
    EXPECT_GE(pieces, 140);
    const std::string text = SVGExport::make(p, 9, {true, false}).toStdString();
    // The text is anchored at the opening tag of the group and at the end of the file, so an
    // additional path before or after the pieces would fail too.
    EXPECT_NE(text.find(">\n" + expected + "</g>\n</svg>\n"), std::string::npos);
    // Worked out: 0.95 * 255 rounds to 242, hex f2, and 0.95 * (1 - 0.85) * 255 rounds to 36, hex
    // 24.
    EXPECT_NE(text.find("stroke=\"#f22424\""), std::string::npos); // hue 0 at 0.85 and 0.95
    EXPECT_EQ(text.find("<defs>"), std::string::npos);
}

TEST(SVGDemo, WellFormedWithAGroupPerLayer) {
    auto p = ProjectModel::demo();
    p->setCanvas(1920, 1080);
    p->layers()[1]->setColorMode(ColorMode::linear);
    const QString text = SVGExport::make(*p, 9, {true, true});
    EXPECT_EQ(xmlError(text), "");
    EXPECT_TRUE(text.contains(QStringLiteral("viewBox=\"0 0 1920 1080\"")));
    // Splitting yields one part more than there are matches, so 4 parts mean three layer groups.
    EXPECT_EQ(text.split(QStringLiteral("<g id=\"layer")).size(), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("linearGradient")));
    // Two layers named alike still get their own ids.
    p->layers()[0]->setName(QStringLiteral("Twin \u00B7 Moir\u00E9"));
    p->layers()[2]->setName(QStringLiteral("Twin \u00B7 Moir\u00E9"));
    const QString twice = SVGExport::make(*p, 9, {true, false});
    EXPECT_TRUE(twice.contains(QStringLiteral("<g id=\"layer1-twin-moir\u00E9\"")));
    EXPECT_TRUE(twice.contains(QStringLiteral("<g id=\"layer3-twin-moir\u00E9\"")));
}

TEST(SVGDemo, NonFiniteValuesNeverReachTheFile) {
    auto p = ProjectModel::demo();
    LayerModel& first = *p->layers()[0];
    // A remaining scale track could hide the infinite base value set below.
    first.removeTrack(Param::scale);
    first.removeTrack(Param::rotation);
    first.setBaseValue(Param::posX, kNaN);
    first.setBaseValue(Param::scale, kInf);
    // The NUL is appended as a QChar because a C string would end at it.
    first.setName(QString::fromUtf8("bell\x07 and NUL") + QChar(0) + QStringLiteral("<end>"));
    p->layers()[1]->setStrokeWidth(kNaN);
    const QString text = SVGExport::make(*p, 9, {true, true});
    EXPECT_EQ(xmlError(text), "");
    // The search covers the whole text, names included, so no layer name here may contain these
    // letters.
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QStringLiteral("data-name=\"bell and NUL&lt;end&gt;\"")));
}

TEST(SVGSave, WritesAtomicallyAndReportsFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto p = ProjectModel::demo();
    // Saving takes no time argument; it uses the project's current time, hence the 5 in the
    // comparison below.
    p->setTime(5);
    const SVGExport::Options options{false, true};
    const QString path = dir.filePath(QStringLiteral("lines.svg"));
    ASSERT_TRUE(SVGExport::save(*p, path, options));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), SVGExport::make(*p, 5, options).toUtf8());
    // Closed here because the same object is opened again after the failed save.
    f.close();
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lines.svg")});
    EXPECT_FALSE(p->exportError().has_value());

    // A regular file where the folder should be: nothing can be written there.
    const QString bad = path + QStringLiteral("/inside.svg");
    EXPECT_FALSE(SVGExport::save(*p, bad, options));
    ASSERT_TRUE(p->exportError().has_value());
    // Only the prefix is compared, which leaves the wording of the cause open.
    EXPECT_TRUE(p->exportError()->startsWith(QStringLiteral("Could not save the SVG: "))) << p->exportError()->toStdString();
    // The failed save must leave the earlier file as it was.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), SVGExport::make(*p, 5, options).toUtf8());
}

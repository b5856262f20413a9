// Gzipped SVG files (.svgz), and the reason a file that gives no guide states: no
// outline in it (shapes without size draw none), an outline that is one place, numbers
// too large to use, or not an SVG file at all. Numbers beyond single precision are read
// whole.
#include "SVGTestFiles.h"

#include "document/FileIO.h"
#include "document/GuideImport.h"
#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::SVGLoader;
using orvane::testing::gzipped;
using orvane::testing::svgDocument;

TEST(SVGCompressed, SvgzFilesGiveTheSameGuide) {
    const QByteArray plain = svgDocument("<path d='M8 14 L3 9 A3.5 3.5 0 0 1 8 4 a3.5 3.5 0 0 1 5 5 Z'/>");
    const auto expected = loadGuideData(plain);
    ASSERT_TRUE(expected.has_value());

    QTemporaryDir dir;
    const QString path = dir.filePath("heart.svgz");
    ASSERT_EQ(writeFileAtomically(path, gzipped(plain), nullptr), WriteOutcome::done);
    const auto fromFile = loadGuide(path);
    ASSERT_TRUE(fromFile.has_value()) << fromFile.reason.toStdString();
    EXPECT_EQ(*fromFile, *expected);
    LayerModel layer;
    ASSERT_TRUE(importGuide(layer, path));
    EXPECT_EQ(layer.guideType(), GuideType::path);

    // Members one after another read as their data joined.
    const qsizetype cut = plain.indexOf("<path");
    const auto joined = loadGuideData(gzipped(plain.left(cut)) + gzipped(plain.mid(cut)));
    ASSERT_TRUE(joined.has_value()) << joined.reason.toStdString();
    EXPECT_EQ(*joined, *expected);
}

TEST(SVGCompressed, UnpackingStopsAtTheSizeBound) {
    const QByteArray head = svgDocument("<rect width='4' height='2'/>");
    // Exactly at the bound still reads; one byte more is refused (a few hundred
    // kilobytes packed).
    QByteArray atBound = head;
    atBound.append(QByteArray(static_cast<qsizetype>(kMaxFileBytes) - head.size(), ' '));
    const auto fits = loadGuideData(gzipped(atBound));
    ASSERT_TRUE(fits.has_value()) << fits.reason.toStdString();
    EXPECT_EQ(fits->points.size(), 4u);
    atBound.append(' ');
    const QByteArray bomb = gzipped(atBound);
    EXPECT_LT(bomb.size(), 1 << 20);
    const auto refused = loadGuideData(bomb);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.reason, QStringLiteral("the file is too large unpacked (the limit is 64 MB)"));
}

TEST(SVGReasons, AFileWithoutAGuideSaysWhy) {
    const QByteArray doc = svgDocument("<rect width='4' height='2'/>");
    QByteArray badCheck = gzipped(doc);
    badCheck[badCheck.size() - 6] = static_cast<char>(badCheck[badCheck.size() - 6] ^ 0x55); // in the CRC
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"font glyphs only",
         svgDocument("<defs><font horiz-adv-x='500'><font-face font-family='x'/><glyph unicode='a' "
                     "d='M0 0 L400 0 L400 700 Z'/><missing-glyph d='M0 0 L10 10'/></font></defs>"),
         "no outline in the file"},
        {"only hidden shapes", svgDocument("<rect width='4' height='2' visibility='hidden'/>"), "no outline in the file"},
        {"gzipped text", gzipped(svgDocument("<text>hi</text>")), "no outline in the file"},
        {"a web page", "<html><body><p>hello</p></body></html>",
         "not an SVG file: its outermost element is \u201Chtml\u201D, not \u201Csvg\u201D"},
        {"a project file", "{\"layers\": []}", "not an SVG file: the XML is broken at line 1: "},
        {"a sound file", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), "not an SVG file: the XML is broken at line 1: "},
        {"a truncated svgz", gzipped(doc).chopped(12),
         "not an SVG file: its compressed data is damaged (the compressed data ends early)"},
        {"a damaged svgz", badCheck, "not an SVG file: its compressed data is damaged (incorrect data check)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto g = loadGuideData(c.bytes);
        ASSERT_FALSE(g.has_value());
        EXPECT_TRUE(g.reason.startsWith(QString::fromUtf8(c.reason))) << g.reason.toStdString();
    }
    // A prefixed root is an SVG document all the same.
    const auto prefixed = loadGuideData("<s:svg xmlns:s='http://www.w3.org/2000/svg'><s:rect/></s:svg>");
    ASSERT_FALSE(prefixed.has_value());
    EXPECT_EQ(prefixed.reason, QString::fromUtf8(kNoOutline));
}

TEST(SVGReasons, ShapesWithoutSizeOrWithNumbersOutOfRangeSayWhy) {
    const QString noOutline = QString::fromUtf8(kNoOutline);
    const QString onePlace = QStringLiteral("its longest shape has no size: all its points lie at one place");
    const QString tooLarge = QString::fromUtf8(kTooLargeToUse);
    const std::string huge = "1" + std::string(99'999, '0');       // 100,000 digits: no double holds it
    const std::string tiny = "0." + std::string(99'997, '0') + "1"; // 100,000 characters: reads as 0
    struct Case {
        std::string body;
        QString reason;
    };
    const Case cases[] = {
        // Numbers that overflow a double as they are worked out.
        {"<path d='M 1.7e308 0 a 10 10 0 0 1 1.7e308 0'/>", tooLarge},
        {"<path d='M 1.7e308 0 A 10 10 0 0 1 -1.7e308 0 a 1 1 0 0 0 -1.7e308 0'/>", tooLarge},
        {"<path d='M 1e308 0 l 1e308 0'/>", tooLarge},
        {"<rect width='1e308' height='1e308' x='1e308'/>", tooLarge},
        {"<circle r='1e308' cx='1e308'/>", tooLarge},
        {"<path d='M 1e308 0 L -1e308 1e308 Z'/>", tooLarge},
        {"<path d='M " + huge + " 0 L -" + huge + " " + huge + " Z'/>", tooLarge},
        // A zero or negative size draws nothing, however large the rest.
        {"<rect width='0' height='100'/>", noOutline},
        {"<rect x='5' width='100' height='0'/>", noOutline},
        {"<rect width='-5' height='100' rx='2'/>", noOutline},
        {"<rect width='100' height='-1e30'/>", noOutline},
        {"<rect width='100'/>", noOutline},
        {"<rect width='10em' height='100'/>", noOutline}, // a unit it cannot read is no size
        {"<circle cx='50' cy='50' r='0'/>", noOutline},
        {"<circle r='-3'/>", noOutline},
        {"<circle cx='50'/>", noOutline},
        {"<ellipse rx='0' ry='40'/>", noOutline},
        {"<ellipse rx='40' ry='-1'/>", noOutline},
        {"<ellipse rx='-40'/>", noOutline},
        {"<ellipse cx='5' cy='5'/>", noOutline},
        // Outlines that are one place, however many points they hold.
        {"<path d='M 0 0 L 1e-330 1e-330 L 2e-330 0 Z'/>", onePlace},
        {"<path d='M 0 0 L " + tiny + " " + tiny + " Z'/>", onePlace},
        {"<line x1='7' y1='7' x2='7' y2='7'/><line x1='9' y1='9' x2='9' y2='9'/>", onePlace},
        {"<polygon points='3,3 3,3 3,3 3,3'/>", onePlace},
        {"<rect width='10' height='10' transform='scale(0)'/>", onePlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        const auto g = loadGuideData(svgDocument(c.body));
        ASSERT_FALSE(g.has_value()) << g->points.size() << " points";
        EXPECT_EQ(g.reason, c.reason);
    }
}

// Every number is read as a double: a shape with a corner beyond single precision keeps
// that corner, and one whose number is beyond a double refuses the file with the reason,
// even beside shapes that could be used. No shape loses a point, and no other shape
// stands in for it, without a word.
TEST(SVGReasons, NumbersBeyondAFloatAreReadWholeOrRefuseTheFile) {
    const std::string digits = "1" + std::string(99'999, '0'); // 100,000 digits
    const std::string circle = "<circle cx='5' cy='5' r='1'/>";
    struct Case {
        std::string body;
        std::size_t points; // of the guide (a path's line is 8 points); 0 when the file is refused
        bool closed;
    };
    const Case cases[] = {
        {"<polygon points='0,0 1e39,0 10,10 0,10'/>", 4, true},                          // a square's corner far out
        {"<polygon points='0,-10 2,-3 9,-3 3,1 39e99,9 0,4 -5,9 -3,1 -9,-3 -2,-3'/>", 10, true}, // a star's vertex
        {"<path d='M 0 0 L 1e39 0 L 0 1e39 Z'/>" + circle, 24, true},                    // beside a small circle
        {"<path d='M 0 0 L 1e308 0 L 0 10 Z'/>", 24, true},
        {"<path d='M 0 0 L 1e309 0 L 0 10 Z'/>", 0, false},
        {"<path d='M 0 0 L 1e309 0 L 0 1e309 Z'/>" + circle, 0, false},
        {circle + "<polygon points='0,0 1e400,0 0,10'/>", 0, false},
        {"<path d='M 0 0 L " + digits + " 0 L 0 10 Z'/>", 0, false},
        {"<rect width='10' height='10' rx='1e400'/>", 0, false},                       // a radius that reaches no point
        {"<path d='M 0 0 L 10 0 L 0 10 Z M 1e400 0'/>", 0, false},                     // a last move that draws nothing
        {"<path d='M 0 0 A 1e400 5 0 0 1 10 0 L 0 10 Z'/>", 0, false},                 // an arc's radius
        {"<g transform='translate(1e400)'>" + circle + "</g>", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 100));
        const auto g = loadGuideData(svgDocument(c.body));
        if (c.points == 0) {
            ASSERT_FALSE(g.has_value()) << g->points.size() << " points";
            EXPECT_EQ(g.reason, QString::fromUtf8(kTooLargeToUse));
            continue;
        }
        ASSERT_TRUE(g.has_value()) << g.reason.toStdString();
        EXPECT_EQ(g->points.size(), c.points);
        EXPECT_EQ(g->closed, c.closed);
    }
    // An outline at 1e-300 is the outline at 1e-30, scaled.
    const auto small = loadGuideData(svgDocument("<path d='M 0 0 L 1e-30 0 L 0 1e-30 Z'/>"));
    const auto smaller = loadGuideData(svgDocument("<path d='M 0 0 L 1e-300 0 L 0 1e-300 Z'/>"));
    ASSERT_TRUE(small.has_value()) << small.reason.toStdString();
    ASSERT_TRUE(smaller.has_value()) << smaller.reason.toStdString();
    ASSERT_EQ(smaller->points.size(), small->points.size());
    EXPECT_EQ(smaller->closed, small->closed);
    for (std::size_t i = 0; i < small->points.size(); ++i) {
        EXPECT_NEAR(smaller->points[i].x, small->points[i].x, 1e-12) << i;
        EXPECT_NEAR(smaller->points[i].y, small->points[i].y, 1e-12) << i;
    }
}

TEST(SVGReasons, AShapeWithoutSizeLeavesTheOthers) {
    // The longest outline was the rectangle of no width, 200 long; now it is the line.
    for (const char* sizeless : {"<rect width='0' height='100'/>", "<circle r='-80'/>", "<ellipse rx='90' ry='0'/>"}) {
        SCOPED_TRACE(sizeless);
        const auto g = loadGuideData(svgDocument(std::string(sizeless) + "<line x1='0' y1='0' x2='10' y2='0'/>"));
        ASSERT_TRUE(g.has_value()) << g.reason.toStdString();
        EXPECT_FALSE(g->closed);
        EXPECT_EQ(g->points, (std::vector<Point>{{-1, 0}, {1, 0}}));
    }
    // A small outline is fitted like any other: every guide reaches the unit circle, none
    // comes out as a dot.
    for (const char* small : {"<path d='M 0 0 L 1e-30 0 L 0 1e-30 Z'/>", "<path d='M 0 0 L 1e-40 0 L 0 1e-40 Z'/>",
                              "<path d='M 0 0 L 1e-300 0 L 0 1e-300 Z'/>", "<path d='M 0 0 L 1e-320 1e-320 L 2e-320 0 Z'/>",
                              "<line x1='1' y1='1' x2='1' y2='1.00001'/>",
                              "<rect width='1e-6' height='1e-6' transform='scale(1e-6)'/>"}) {
        SCOPED_TRACE(small);
        const auto g = loadGuideData(svgDocument(small));
        ASSERT_TRUE(g.has_value()) << g.reason.toStdString();
        double reach = 0;
        for (const Point& p : g->points) reach = std::max(reach, std::hypot(p.x, p.y));
        EXPECT_NEAR(reach, 1.0, 1e-9);
    }
}

TEST(SVGReasons, TheMessageNamesTheFileAndTheReason) {
    EXPECT_EQ(guideNotImportedText(QStringLiteral("/a/b/Heart.svg"), QString::fromUtf8(kNoOutline)),
              QStringLiteral("Could not import a guide from Heart.svg: no outline in the file"));
    const QString long_ = guideNotImportedText(QString(5000, u'x'), QString(5000, u'y'));
    EXPECT_LT(long_.size(), 800);
}

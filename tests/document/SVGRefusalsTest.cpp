// Gzipped SVG files (.svgz), and the reason a file that gives no guide states: no
// outline in it, or not an SVG file at all.
#include "SVGTestFiles.h"

#include "document/FileIO.h"
#include "document/GuideImport.h"
#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

TEST(SVGReasons, TheMessageNamesTheFileAndTheReason) {
    EXPECT_EQ(guideNotImportedText(QStringLiteral("/a/b/Heart.svg"), QString::fromUtf8(kNoOutline)),
              QStringLiteral("Could not import a guide from Heart.svg: no outline in the file"));
    const QString long_ = guideNotImportedText(QString(5000, u'x'), QString(5000, u'y'));
    EXPECT_LT(long_.size(), 800);
}

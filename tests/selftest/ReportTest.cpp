// The report line, the verdict, the number forms and the picture measures.
#include "selftest/SelfTest.h"

#include "model/ProjectModel.h"
#include "render/Png.h"

#include <gtest/gtest.h>

#include <QImage>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::SelfTest;

// Pins the exact text and values that the self-test helpers give back, without running the self
// test as a program. A Report passes each line to the callback it was built with, so those tests
// collect the lines in a vector, and finish() adds the verdict as the last one. The picture tests
// build small images in memory, encode them as PNG and compare luma and diff with results worked
// out by hand.
TEST(SelfTestReport, LineIsVerdictNameAndDetailSeparatedByTwoSpaces) {
    struct Case {
        bool passed;
        const char* name;
        const char* detail;
        const char* line;
    };
    const Case cases[] = {
        {true, "hold", "", "PASS  hold  "},
        {false, "keyframe linear", "130.0", "FAIL  keyframe linear  130.0"},
        {true, "png at the canvas size", "320x180", "PASS  png at the canvas size  320x180"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportLine(c.passed, c.name, c.detail).toStdString(), c.line) << c.name;
}

TEST(SelfTestReport, OneFailureMakesTheVerdictFailAndLaterChecksStillPrint) {
    std::vector<std::string> lines;
    Report report([&](const std::string& l) { lines.push_back(l); });
    report.check("first", true, "1.0");
    report.check("second", false, "why");
    report.check("third", true);
    EXPECT_FALSE(report.allPassed());
    EXPECT_FALSE(report.finish());
    // The failure sticks: the third check passes, yet the verdict still reads SOME FAILED. Leaving
    // out the detail gives the same trailing two spaces as an empty one.
    EXPECT_EQ(lines, (std::vector<std::string>{"PASS  first  1.0", "FAIL  second  why", "PASS  third  ",
                                               "SOME FAILED"}));
}

TEST(SelfTestReport, AllPassingChecksGiveAllPass) {
    std::vector<std::string> lines;
    Report report([&](const std::string& l) { lines.push_back(l); });
    report.check("a", true);
    report.check("b", true, "x");
    EXPECT_TRUE(report.finish());
    EXPECT_EQ(lines.back(), "ALL PASS");
}

TEST(SelfTestNumbers, ShortestRoundTripWithAFractionalPart) {
    struct Case {
        double x;
        const char* text;
    };
    // Whole values gain ".0", but exponent forms and infinity do not. 0.1 + 0.2 needs all 17
    // digits, because the shorter 0.3 would read back as a different double.
    const Case cases[] = {
        {2.0, "2.0"},
        {1.0 / 12.0, "0.08333333333333333"},
        {130, "130.0"},
        {0, "0.0"},
        {-0.5, "-0.5"},
        {-9.9, "-9.9"},
        {100000, "100000.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.6001846722068329, "0.6001846722068329"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number(c.x).toStdString(), c.text);
        // Reads back as the same double.
        if (std::isfinite(c.x)) {
            EXPECT_EQ(std::stod(number(c.x).toStdString()), c.x);
        }
    }
    EXPECT_EQ(number(8.0f).toStdString(), "8.0");
    // Widened to a double, 7.96f is about 7.96000004, so this text comes out only if the digits
    // are chosen for a float.
    EXPECT_EQ(number(7.96f).toStdString(), "7.96");
    EXPECT_EQ(numberList({}).toStdString(), "[]");
    EXPECT_EQ(numberList({0, 2, 6}).toStdString(), "[0.0, 2.0, 6.0]");
}

TEST(SelfTestNumbers, PrintfFormatsUseAPoint) {
    EXPECT_EQ(format("on %.2f off %.2f", 1.0, 0.156).toStdString(), "on 1.00 off 0.16");
    EXPECT_EQ(format("%.0f -> %.0f", 537.6, 1208.4).toStdString(), "538 -> 1208");
    EXPECT_EQ(format("%d..<%d", 180, 361).toStdString(), "180..<361");
}

namespace {

// A PNG whose pixel (x, y) has red x·16 + y, green 100 + x, blue 200 − y, opaque.
std::optional<QByteArray> gradientPNG(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    // Red stays within a byte and differs for every pixel while x and y are below 16; the largest
    // image here is 6 by 4, where red peaks at 83.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 16 + y, 100 + x, 200 - y));
    return encodePNG(img);
}

std::optional<QByteArray> filledPNG(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    return encodePNG(img);
}

// The y terms cancel, leaving (300 + 17x) / 255: about 1.18 for x = 0 and 1.38 for x = 3.
double channelSum(int x, int y) { return ((x * 16 + y) + (100 + x) + (200 - y)) / 255.0; }

} // namespace

TEST(SelfTestPictures, LumaAddsEveryThirdPixelOfEveryThirdRow) {
    // A sum of channels cannot be negative, so -1 marks a missing or unreadable picture without
    // being mistaken for a black one.
    EXPECT_EQ(luma(std::nullopt), -1);
    EXPECT_EQ(luma(QByteArray("not a picture")), -1);
    // In a 4 by 4 picture the steps land on 0 and 3 both ways, so four pixels add up to 1302 /
    // 255, about 5.11.
    EXPECT_NEAR(luma(gradientPNG(4, 4)), channelSum(0, 0) + channelSum(3, 0) + channelSum(0, 3) + channelSum(3, 3),
                1e-12);
    EXPECT_NEAR(luma(gradientPNG(2, 2)), channelSum(0, 0), 1e-12);
}

TEST(SelfTestPictures, DiffIsTheMeanRedGreenDifference) {
    const auto a = gradientPNG(6, 4);
    EXPECT_EQ(diff(a, a), 0);
    // Pictures of different sizes, or one that is missing or unreadable, count as wholly
    // different: 1 is also what full red and green against black gives.
    EXPECT_EQ(diff(a, gradientPNG(5, 4)), 1);
    EXPECT_EQ(diff(a, std::nullopt), 1);
    EXPECT_EQ(diff(QByteArray("x"), a), 1);
    EXPECT_EQ(diff(filledPNG(4, 4, qRgb(255, 255, 0)), filledPNG(4, 4, qRgb(0, 0, 0))), 1);
    // Blue is not compared.
    EXPECT_EQ(diff(filledPNG(4, 4, qRgb(10, 20, 0)), filledPNG(4, 4, qRgb(10, 20, 255))), 0);
    // Full red on every pixel, green equal: half of the compared values differ fully.
    EXPECT_NEAR(diff(filledPNG(4, 4, qRgb(0, 0, 0)), filledPNG(4, 4, qRgb(255, 0, 0))), 0.5, 1e-12);
}

TEST(SelfTestProjects, OneLayerProjectHoldsOnlyThatLayer) {
    auto layer = std::make_shared<LayerModel>(QUuid::createUuid());
    auto p = oneLayerProject(layer);
    ASSERT_EQ(p->layers().size(), 1u);
    // This compares pointers, so the project must hold the very layer it was given and not a copy.
    EXPECT_EQ(p->layers().front(), layer);
    EXPECT_EQ(p->fps(), 30);
    EXPECT_EQ(p->canvasW(), 1080);
}

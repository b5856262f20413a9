// The headless window snapshot of the real executable: the printed line, the PNG's size,
// and the window's layout found in the picture by measure (the columns' greys, the
// divider line above the bottom panel, the canvas picture inside its fitted square).
#include "ChildHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kCanvasGrey = 22; // sRGB 0.085, behind the canvas
constexpr int kSideGrey = 28;   // sRGB 0.11, the side column
constexpr int kLineGrey = 77;   // sRGB 0.3, the line above the bottom panel

bool isGrey(QRgb p, int value) {
    return std::abs(qRed(p) - value) <= 1 && std::abs(qGreen(p) - value) <= 1 && std::abs(qBlue(p) - value) <= 1;
}

bool isBright(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) > 80; }

struct Shot {
    int status = -1;
    QString out;
    QByteArray err;
    QImage image;
};

// Where the window's parts lie in a snapshot, found by scanning.
struct Layout {
    int lineY = -1;       // the 1 px line above the bottom panel
    int sideLeft = -1;    // first column of the side column
    int canvasLeft = -1;  // first and last column of the canvas column
    int canvasRight = -1;
    int splitTop = -1;    // first row of the columns, under the toolbar
    QRect square;         // where the canvas view should be: fitted, inset 8
};

Layout measure(const QImage& img) {
    Layout l;
    // Up the layers column from the bottom, through the bottom panel, to the line.
    for (int y = img.height() - 1; y >= 0 && l.lineY < 0; --y)
        if (isGrey(img.pixel(3, y), kLineGrey)) l.lineY = y;
    if (l.lineY < 4) return l;
    // Just above the line the canvas column shows only its inset background.
    const int row = l.lineY - 3;
    int x = img.width() - 1;
    while (x >= 0 && isGrey(img.pixel(x, row), kSideGrey)) --x;
    l.sideLeft = x + 1;
    for (int c = 0; c < l.sideLeft && l.canvasLeft < 0; ++c)
        if (isGrey(img.pixel(c, row), kCanvasGrey)) l.canvasLeft = c;
    for (int c = l.sideLeft - 1; c > l.canvasLeft && l.canvasRight < 0; --c)
        if (isGrey(img.pixel(c, row), kCanvasGrey)) l.canvasRight = c;
    if (l.canvasLeft < 0 || l.canvasRight < 0) return l;
    int y = l.lineY - 1;
    while (y >= 0 && isGrey(img.pixel(l.canvasLeft + 2, y), kCanvasGrey)) --y;
    l.splitTop = y + 1;
    // The canvas (the demo's is square) fitted into the column inset by 8 on every side.
    const int w = l.canvasRight - l.canvasLeft + 1 - 16;
    const int h = l.lineY - l.splitTop - 16;
    const int side = std::min(w, h);
    l.square = QRect(l.canvasLeft + 8 + (w - side) / 2, l.splitTop + 8 + (h - side) / 2, side, side);
    return l;
}

Shot snapshot(const QStringList& extra, const QTemporaryDir& dir, const ChildHome& home) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(home.environment());
    p.start(QStringLiteral(ORVANE_EXE), QStringList{"--snapshot", "shot.png"} + extra);
    p.waitForFinished(60000);
    Shot r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), p.readAllStandardError(), {}};
    r.image = QImage(dir.filePath("shot.png")).convertToFormat(QImage::Format_RGB32);
    QFile::remove(dir.filePath("shot.png"));
    return r;
}

// The canvas picture lies inside its square, framed by its hairline, and nothing bright
// lies in the rest of the canvas column.
void expectCanvasInSquare(const QImage& img, const Layout& l) {
    const QRect sq = l.square;
    ASSERT_GT(sq.width(), 100);
    // The square's edges, found across its middle row and column, are where the layout says.
    int left = l.canvasLeft;
    while (left < sq.center().x() && isGrey(img.pixel(left, sq.center().y()), kCanvasGrey)) ++left;
    int top = l.splitTop;
    while (top < sq.center().y() && isGrey(img.pixel(sq.center().x(), top), kCanvasGrey)) ++top;
    EXPECT_NEAR(left, sq.left(), 1);
    EXPECT_NEAR(top, sq.top(), 1);
    // Inside: the demo's black background at the corner, and lines around the middle.
    EXPECT_LT(qGray(img.pixel(sq.left() + 4, sq.top() + 4)), 12);
    long inside = 0, outside = 0;
    for (int y = l.splitTop; y < l.lineY; ++y)
        for (int x = l.canvasLeft; x <= l.canvasRight; ++x) {
            if (!isBright(img.pixel(x, y))) continue;
            if (sq.adjusted(2, 2, -2, -2).contains(x, y)) ++inside;
            else ++outside;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
}

// The mean brightness of a rectangle.
double meanGrey(const QImage& img, const QRect& r) {
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) sum += qGray(img.pixel(x, y));
    return sum / (r.width() * r.height());
}

class Snapshot : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ChildHome home{dir.filePath("child")};
};

TEST_F(Snapshot, WritesTheWindowAndFindsItsColumns) {
    const Shot r = snapshot({}, dir, home);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "wrote shot.png (1360x900)\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    ASSERT_EQ(r.image.size(), QSize(1360, 900));

    const Layout l = measure(r.image);
    // The bottom panel keeps its default height of 250 under the 1 px line.
    EXPECT_EQ(r.image.height() - 1 - l.lineY, 250);
    // Side column 350 wide at the right, on its grey all the way down to the line.
    EXPECT_NEAR(r.image.width() - l.sideLeft, 350, 1);
    EXPECT_TRUE(isGrey(r.image.pixel(l.sideLeft + 175, l.lineY - 100), kSideGrey));
    // The layers column 190 wide, then the splitter's 1 px handle, then the canvas column.
    EXPECT_NEAR(l.canvasLeft, 191, 1);
    EXPECT_NEAR(l.canvasRight, l.sideLeft - 2, 1);
    // The toolbar sits above the columns.
    EXPECT_GT(l.splitTop, 20);
    EXPECT_LT(l.splitTop, 80);
    expectCanvasInSquare(r.image, l);

    // A headless run keeps its preferences in memory and never writes a session.
    EXPECT_FALSE(QFile::exists(home.prefsFile()));
    EXPECT_FALSE(QFile::exists(home.sessionFile()));
    EXPECT_FALSE(QDir(home.config + "/Orvane").exists());
    EXPECT_FALSE(QDir(home.data + "/Orvane").exists());
}

TEST_F(Snapshot, PanelHeightFlagMovesTheLineAndShrinksTheCanvas) {
    const Shot tall = snapshot({"--panel-height", "400"}, dir, home);
    ASSERT_EQ(tall.status, 0) << tall.out.toStdString();
    EXPECT_EQ(tall.out, "wrote shot.png (1360x900)\n");
    ASSERT_EQ(tall.image.size(), QSize(1360, 900));
    const Layout l = measure(tall.image);
    EXPECT_EQ(tall.image.height() - 1 - l.lineY, 400);
    EXPECT_NEAR(tall.image.width() - l.sideLeft, 350, 1);
    expectCanvasInSquare(tall.image, l);
    // The canvas column is now shorter than it is wide: the height sets the square.
    EXPECT_EQ(l.square.height(), l.lineY - l.splitTop - 16);

    // Nothing of the flag stays behind for a later run.
    EXPECT_FALSE(QFile::exists(home.prefsFile()));
    const Shot plain = snapshot({}, dir, home);
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.image.height() - 1 - measure(plain.image).lineY, 250);
}

TEST_F(Snapshot, SideFlagPicksTheCanvasSegment) {
    const Shot layer = snapshot({}, dir, home);
    const Shot canvas = snapshot({"--side", "canvas"}, dir, home);
    ASSERT_EQ(layer.status, 0);
    ASSERT_EQ(canvas.status, 0);
    EXPECT_EQ(canvas.out, "wrote shot.png (1360x900)\n");
    ASSERT_EQ(canvas.image.size(), QSize(1360, 900));
    const Layout l = measure(layer.image);
    const Layout c = measure(canvas.image);
    EXPECT_EQ(c.sideLeft, l.sideLeft);
    EXPECT_EQ(c.lineY, l.lineY);

    // The two segments sit in the strip above the side column's divider; the chosen one
    // is drawn differently from the other, so the difference between them flips sign.
    // The probes are narrow strips near each segment's left end, clear of the labels.
    const int half = (layer.image.width() - l.sideLeft) / 2;
    const QRect left(l.sideLeft + 12, l.splitTop + 8, 8, 16);
    const QRect right(l.sideLeft + half + 12, l.splitTop + 8, 8, 16);
    const double before = meanGrey(layer.image, left) - meanGrey(layer.image, right);
    const double after = meanGrey(canvas.image, left) - meanGrey(canvas.image, right);
    EXPECT_GT(std::abs(before), 2.0);
    EXPECT_GT(std::abs(after), 2.0);
    EXPECT_LT(before * after, 0.0) << before << " " << after;

    // The rest of the window is the same picture.
    const QRect columns(0, l.splitTop, l.sideLeft, l.lineY - l.splitTop);
    EXPECT_EQ(layer.image.copy(columns), canvas.image.copy(columns));
}

TEST_F(Snapshot, UnwritableFolderFailsCleanly) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(home.environment());
    p.start(QStringLiteral(ORVANE_EXE), {"--snapshot", "missing/folder/x.png"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(out.startsWith("error: ")) << out.toStdString();
    EXPECT_EQ(out.count('\n'), 1);
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/x.png")));
}

} // namespace

// The headless window snapshot of the real executable: the printed line, the PNG's size,
// and the window's layout found in the picture by measure (the columns' greys, the
// divider line above the bottom panel, the canvas picture inside its fitted square).
#include "ChildHome.h"
#include "WindowPicture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

namespace {

struct Shot {
    int status = -1;
    QString out;
    QByteArray err;
    QImage image;
};

// `settings`: variables set in the program's environment besides its home's.
Shot snapshot(const QStringList& extra, const QTemporaryDir& dir, const ChildHome& home,
              const QProcessEnvironment& settings = {}) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = home.environment();
    for (const QString& name : settings.keys()) env.insert(name, settings.value(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANE_EXE), QStringList{"--snapshot", "shot.png"} + extra);
    p.waitForFinished(60000);
    Shot r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), p.readAllStandardError(), {}};
    r.image = QImage(dir.filePath("shot.png")).convertToFormat(QImage::Format_RGB32);
    QFile::remove(dir.filePath("shot.png"));
    return r;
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
    // Side column 350 wide at the right, on its grey (seen in the padding above its tabs).
    EXPECT_NEAR(r.image.width() - l.sideLeft, 350, 1);
    EXPECT_TRUE(isGrey(r.image.pixel(l.sideLeft + 175, l.splitTop + 2), kSideGrey));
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

// The desktop's "monospace" is whatever its font setup makes of it (Noto Sans Mono where
// a package brought that in, with taller lines than DejaVu Sans Mono): the window lays out
// and draws its number fields alike whatever it is, here a font setup that makes it DejaVu
// Serif, so the same project shows the same window on every machine.
TEST_F(Snapshot, TheWindowIsTheSameWhateverTheFontSetupCallsMonospace) {
    QFile conf(dir.filePath("fonts.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <test name="family"><string>monospace</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>DejaVu Serif</string></edit>
  </match>
</fontconfig>
)");
    conf.close();
    QProcessEnvironment serif;
    serif.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    const Shot usual = snapshot({}, dir, home);
    const Shot other = snapshot({}, dir, home, serif);
    ASSERT_EQ(usual.status, 0) << usual.out.toStdString();
    ASSERT_EQ(other.status, 0) << other.out.toStdString();
    ASSERT_EQ(usual.image.size(), other.image.size());
    long differ = 0;
    for (int y = 0; y < usual.image.height(); ++y)
        for (int x = 0; x < usual.image.width(); ++x) differ += usual.image.pixel(x, y) != other.image.pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels apart where monospace is DejaVu Serif";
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

// Whole frames: the background and layers, the look, export frames at their size and on
// narrow vector paths, and PNG encoding.
#include "DrawKit.h"

#include "render/ExportFrame.h"
#include "render/FrameRender.h"
#include "render/Parallel.h"
#include "render/Png.h"

#include "model/ProjectModel.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <cstdint>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::drawkit;

namespace {

TEST(RenderFrame, FillsTheBackgroundAndDrawsTheLayersOnTop) {
    FrameData f = sampleFrame();
    f.look = ScreenLook::clean;
    const QImage img = renderToImage(f);
    const Px corner = px(img, 0, 0);
    EXPECT_EQ(corner.a, 255);
    EXPECT_EQ(corner.r, 13);
    EXPECT_EQ(corner.b, 26);
    f.layers.clear();
    const QImage empty = renderToImage(f);
    EXPECT_NE(img, empty);
    EXPECT_EQ(px(empty, 180, 180).r, 13);
}

TEST(RenderFrame, ActiveLookGoesThroughTheScreen) {
    FrameData f;
    f.background = {1, 1, 1, 1};
    f.look = ScreenLook::clean;
    f.look.scanlines = 1; // active; at 720 pixels k = 2/3 and rows start every 2 pixels
    const QImage with = renderToImage(f, 720, 720);
    EXPECT_LT(px(with, 100, 0).r, 200) << "scanline rows are darkened";
    EXPECT_EQ(px(with, 100, 1).r, 255) << "the rows between stay";
    f.look.on = false; // the same values, inactive
    const QImage off = renderToImage(f, 720, 720);
    EXPECT_EQ(px(off, 100, 0).r, 255);
    EXPECT_EQ(px(off, 100, 1).r, 255);
}

TEST(RenderFrame, IdenticalInputGivesIdenticalPixels) {
    FrameData f = sampleFrame();
    f.look = preset("Phosphor");
    f.look.afterglow = 1;
    f.look.curve = 0.3;
    f.frameIndex = 17;
    const QImage a = renderToImage(f), b = renderToImage(f);
    ASSERT_EQ(a.sizeInBytes(), b.sizeInBytes());
    EXPECT_EQ(0, std::memcmp(a.constBits(), b.constBits(), a.sizeInBytes()));
    f.look = ScreenLook::clean;
    EXPECT_EQ(renderToImage(f), renderToImage(f));
}

TEST(ExportFrame, RendersTheProjectAtTheExportSize) {
    auto project = ProjectModel::demo();
    const PixelSize size = project->exportSize();
    const QImage a = renderExportFrame(*project, project->time());
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.width(), size.w);
    EXPECT_EQ(a.height(), size.h);
    EXPECT_EQ(a.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(a, renderExportFrame(*project, project->time()));
    const RGBA bg = project->background();
    EXPECT_NEAR(px(a, 0, size.h / 2).a, bg.a * 255, 1);
    // The PNG snapshot is that frame.
    const auto png = snapshotPNG(*project);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(*png, encodePNG(a));
}

// A picture reused for the next frame may come back with the device pixel ratio of the
// screen it was shown on: the next frame is still drawn pixel for pixel into it, the
// same picture as one drawn into a fresh image, whatever the screen's ratio.
TEST(ExportFrame, AReusedPictureIsDrawnPixelForPixelWhateverItsRatio) {
    auto project = ProjectModel::demo();
    project->setTime(3.0);
    const FrameData frame = FrameData::build(*project, project->time(), true);
    QImage fresh;
    ASSERT_TRUE(renderExportFrame(frame, 240, 160, fresh));
    for (const double ratio : {1.25, 1.5, 2.0}) {
        QImage reused;
        ASSERT_TRUE(renderExportFrame(frame, 240, 160, reused));
        for (int shown = 0; shown < 3; ++shown) {
            reused.setDevicePixelRatio(ratio); // as the live canvas shows it
            ASSERT_TRUE(renderExportFrame(frame, 240, 160, reused));
        }
        EXPECT_EQ(reused.devicePixelRatio(), 1.0) << ratio;
        EXPECT_EQ(reused, fresh) << ratio;
    }
}

// The paths for the wider vector units must give the pixels of the narrower ones, which
// machines without those units take: the demo through every look, drawn both ways.
TEST(ExportFrame, NarrowVectorPathsGiveTheSamePixels) {
    struct Restore {
        ~Restore() { allowWideVectors(true); }
    } restore;
    auto project = ProjectModel::demo();
    project->setCanvas(331, 217);
    project->setTime(4.4);
    for (const auto& preset : ScreenLook::presets()) {
        SCOPED_TRACE(std::string(preset.name));
        project->setLook(preset.look);
        allowWideVectors(true);
        const QImage wide = renderExportFrame(*project, project->time()).copy();
        allowWideVectors(false);
        const QImage narrow = renderExportFrame(*project, project->time()).copy();
        ASSERT_FALSE(wide.isNull());
        EXPECT_GT(alphaSum(wide), 0);
        EXPECT_EQ(wide, narrow);
        // Over a translucent background the look works out the alpha channel too.
        FrameData frame = FrameData::build(*project, project->time(), true);
        frame.background = {0.1, 0.05, 0.2, 0.5};
        const auto overTranslucent = [&](bool wideVectors) {
            allowWideVectors(wideVectors);
            QImage img(331, 217, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            renderFrame(p, Size{331, 217}, frame);
            return img;
        };
        const QImage translucent = overTranslucent(true);
        EXPECT_LT(qAlpha(translucent.pixel(0, 0)), 255);
        EXPECT_EQ(translucent, overTranslucent(false));
    }
    for (ColorMode mode : {ColorMode::solid, ColorMode::linear, ColorMode::radial, ColorMode::rainbow}) {
        const LayerFrame lf = tangleLayer(mode);
        const auto render = [&](bool wideVectors) {
            allowWideVectors(wideVectors);
            Surface s(480, 480);
            QPainter p(&s.img);
            drawLayer(p, s.map, lf, ScreenLook::clean, Size{1080, 1080}, false);
            p.end();
            return s.img;
        };
        EXPECT_EQ(render(true), render(false)) << int(mode);
    }
}

// --- PNG ---------------------------------------------------------------------------

// The chunk types of a PNG file in order.
std::vector<std::string> chunks(const QByteArray& png) {
    std::vector<std::string> out;
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 len = qFromBigEndian<quint32>(png.constData() + at);
        std::string type(png.constData() + at + 4, 4);
        if (out.empty() || out.back() != type) out.push_back(type); // runs of IDAT count once
        at += 12 + qsizetype(len);
    }
    return out;
}

TEST(Png, EqualImagesGiveEqualBytesThatDecode) {
    FrameData f = sampleFrame();
    f.look = preset("Phosphor");
    const QImage a = renderToImage(f);
    QImage b = renderToImage(f);
    b.setText("Comment", "made elsewhere");
    b.setDotsPerMeterX(5000);
    b.setColorSpace(QColorSpace(QColorSpace::SRgb));
    const QByteArray pa = encodePNG(a), pb = encodePNG(b);
    ASSERT_FALSE(pa.isEmpty());
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(chunks(pa), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    const QImage back = QImage::fromData(pa, "PNG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), a.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), a.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(encodePNG(QImage()).isEmpty());
}

TEST(Png, WritesAtomicallyAndReportsFailures) {
    const QString dir = QDir::tempPath() + "/png-test";
    ASSERT_TRUE(QDir().mkpath(dir));
    QImage img(8, 4, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(10, 20, 30, 255));
    const QString path = dir + "/frame.png";
    EXPECT_EQ(writePNG(path, img).outcome, WriteOutcome::done);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), encodePNG(img));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files) == QStringList{"frame.png"}) << "no temporary file left";

    const QString bad = dir + "/missing/frame.png";
    const FileWrite failed = writePNG(bad, img);
    EXPECT_EQ(failed.outcome, WriteOutcome::notReplaced);
    EXPECT_EQ(failed.message, QStringLiteral("frame.png: the folder ") + dir + QStringLiteral("/missing does not exist"));
    EXPECT_FALSE(QFile::exists(bad));
    EXPECT_EQ(writePNG(path, QImage()).outcome, WriteOutcome::notReplaced);
}

} // namespace

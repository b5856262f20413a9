// The movie export renders and converts frames on several threads at once while an
// encoder thread encodes them in order: its movie must be byte for byte the movie of
// rendering and encoding every frame in turn on one thread. ProRes shows it: its encoder
// gives the same bytes for the same frames every time, while libx264's frame threads do
// not repeat their bytes even for one input.

#include "model/ProjectModel.h"
#include "model/ScreenLook.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "render/ExportFrame.h"
#include "sound/Audio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

using namespace orvane;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportPipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const auto missing = missingEncoder(VideoCodec::prores);
        ASSERT_FALSE(missing.has_value()) << missing->toStdString();
        p_ = ProjectModel::demo();
        // Odd sizes and a look with grain and glow, so that every frame differs.
        p_->setCanvas(150, 97);
        p_->setDuration(1.2);
        p_->setFPS(10);
        p_->setLook(ScreenLook::presets()[1].look);
        p_->setExportCodec(VideoCodec::prores);
    }

    // Every frame rendered at i / fps and encoded in turn on this thread.
    QByteArray serialMovie(const QString& name) {
        const QString out = dir_.filePath(name);
        const PixelSize size = p_->exportSize();
        MovieFrameWriter writer;
        QString e = writer.open(out, VideoCodec::prores, size.w, size.h, p_->fps());
        for (int i = 0; i < 12 && e.isEmpty(); ++i) e = writer.add(renderExportFrame(*p_, i / 10.0), i);
        if (e.isEmpty()) e = writer.finish();
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
        return readAll(out);
    }

    QTemporaryDir dir_;
    std::unique_ptr<ProjectModel> p_;
};

} // namespace

TEST_F(ExportPipeline, ExportedMovieIsTheSerialMovie) {
    const QByteArray serial = serialMovie(QStringLiteral("serial.mov"));
    ASSERT_FALSE(serial.isEmpty());
    const QString out = dir_.filePath(QStringLiteral("export.mov"));
    Exporter::shared().exportVideoAndWait(*p_, out);
    ASSERT_FALSE(p_->exportError().has_value()) << p_->exportError()->toStdString();
    EXPECT_EQ(p_->exportProgress(), 1.0);
    const QByteArray exported = readAll(out);
    EXPECT_EQ(exported.size(), serial.size());
    EXPECT_TRUE(exported == serial);
    const MovieInfo m = probeMovie(out);
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    ASSERT_NE(m.first(TrackKind::video), nullptr);
    EXPECT_EQ(m.first(TrackKind::video)->frameCount, 12);
}

// A write that fails on the encoder thread ends the export with the writer's own text,
// and the export still ends on the main thread with nothing left running.
TEST_F(ExportPipeline, EncoderFailureEndsTheExport) {
    p_->setCanvas(320, 240);
    p_->setDuration(5);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 48 * 1024; // the header fits, the frames do not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString out = dir_.filePath(QStringLiteral("big.mov"));
    Exporter::shared().exportVideoAndWait(*p_, out);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(p_->isExporting());
    ASSERT_TRUE(p_->exportError().has_value());
    EXPECT_TRUE(p_->exportError()->startsWith(QStringLiteral("Export failed: Cannot write the movie \u201Cbig.mov\u201D: ")))
        << p_->exportError()->toStdString();
    EXPECT_LT(p_->exportProgress(), 1.0); // stopped at the failure, not after every frame
}

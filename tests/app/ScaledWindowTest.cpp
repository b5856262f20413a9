// The windowed program at display scale 2 (QT_SCALE_FACTOR=2) on a private X server of
// 1600 x 1000 pixels, as on a laptop at 200 %: the window opens within the screen and can
// be made as small as the screen, and after the playhead has stepped a few times the
// canvas shows the whole picture, as the program shows it at scale 1.
#include "ScreenScale.h"
#include "WindowedChild.h"
#include "WindowPicture.h"
#include "XServer.h"

#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

constexpr std::uint32_t kLeft = 0xff51; // XK_Left
constexpr int kSteps = 4;               // Shift+Left steps: ten frames back each

class ScaledWindow : public WindowedTest {
protected:
    // The canvas picture the program at `scale` shows once the playhead has stepped back
    // from the end kSteps times, brought to 256 x 256 pixels; `window` is its window.
    QImage canvasAfterSteps(int scale, std::uint32_t& window, std::unique_ptr<WindowedChild>& program) {
        settings.insert("QT_SCALE_FACTOR", QString::number(scale));
        program = start({"Demo.orvane"});
        window = windowOf(*program);
        if (window == 0 || !QTest::qWaitFor([&] { return x->title(window) == shownTitle("Demo"); }, kWindowWaitMs)) return {};
        x->focus(window);
        QImage shown;
        Layout l;
        for (int i = 0; i < kSteps; ++i) {
            // Each step is drawn before the next.
            const QImage before = x->grab(window);
            x->key(kLeft, true);
            static_cast<void>(QTest::qWaitFor([&] { return x->grab(window) != before; }, 3000));
        }
        // Drawn and settled: lines in the square, and the same picture twice in a row.
        static_cast<void>(QTest::qWaitFor([&] {
            const QImage now = x->grab(window);
            l = measure(now, scale);
            const bool settled = !now.isNull() && now == shown && litInSquare(now, l) > 500;
            shown = now;
            return settled;
        }, kWindowWaitMs));
        if (l.square.width() < 64) return {};
        return shown.copy(l.square).scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
};

} // namespace

TEST_F(ScaledWindow, AtScaleTwoTheWindowFitsTheScreenAndTheCanvasShowsTheWholePicture) {
    auto demo = ProjectModel::demo();
    QString error;
    ASSERT_TRUE(writeProject(*demo, dir.filePath("Demo.orvane"), &error)) << error.toStdString();

    std::uint32_t window = 0;
    std::unique_ptr<WindowedChild> program;
    const QImage atOne = canvasAfterSteps(1, window, program);
    ASSERT_FALSE(atOne.isNull()) << "no canvas at scale 1: " << program->errors().toStdString();
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();

    const QImage atTwo = canvasAfterSteps(2, window, program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    // Within the screen as it opens, and its least size too.
    const QSize screen = x->screenSize();
    ASSERT_EQ(screen, QSize(1600, 1000));
    const QSize size = x->size(window), least = x->leastSize(window);
    EXPECT_TRUE(size.width() <= screen.width() && size.height() <= screen.height())
        << "the window opens at " << size.width() << " x " << size.height();
    EXPECT_TRUE(least.width() <= screen.width() && least.height() <= screen.height())
        << "the window cannot be smaller than " << least.width() << " x " << least.height();
    ASSERT_FALSE(atTwo.isNull()) << "no canvas at scale 2";
    const auto d = orvane::test::distanceFromScaleOne(atOne, atTwo);
    EXPECT_TRUE(orvane::test::samePictureAtScale(d)) << "mean " << d.mean << ", worst block " << d.worst;

    // Made as small as the screen, it takes that size.
    x->resize(window, screen);
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->size(window) == screen; }, kWindowWaitMs));
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}

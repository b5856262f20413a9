// The windowed program on small screens with a window manager that puts a frame with a
// title bar around it (openbox on a private X server): at 1280 x 720, 1366 x 768,
// 1024 x 600 and 1920 x 1080, at display scales 1, 1.5 and 2, the whole frame, decorations
// included, lies in the screen's work area (at 1.5 too, where every size the window system
// hands over was rounded), and the window still takes the room it is given.
#include "WindowedChild.h"
#include "XServer.h"

#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

std::string text(QRect r) {
    return std::to_string(r.width()) + " x " + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
           std::to_string(r.y());
}

} // namespace

TEST(FramedWindow, TheWholeFrameFitsASmallScreen) {
    if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    if (!WindowManager::installed()) GTEST_SKIP() << "openbox is not installed (scripts/install-deps.sh installs it)";
    const QSize screens[] = {{1280, 720}, {1366, 768}, {1024, 600}, {1920, 1080}};
    for (const QSize screen : screens) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()) + " at scale " +
                         std::to_string(scale));
            QTemporaryDir dir;
            ChildHome home(dir.filePath("child"));
            auto demo = ProjectModel::demo();
            QString error;
            ASSERT_TRUE(writeProject(*demo, dir.filePath("Demo.orvane"), &error)) << error.toStdString();

            Xvfb xvfb;
            ASSERT_TRUE(xvfb.start(&error, screen)) << error.toStdString();
            WindowManager wm;
            ASSERT_TRUE(wm.start(xvfb.display(), dir.filePath("wm"), &error)) << error.toStdString();
            XClient x(xvfb.display());
            ASSERT_TRUE(x.connected());
            const QRect area = x.workArea();
            ASSERT_TRUE(area.isValid());

            QProcessEnvironment settings;
            settings.insert("QT_SCALE_FACTOR", QString::number(scale));
            WindowedChild program(home, xvfb.display(), dir.path(), {"Demo.orvane"}, {}, {},
                                  QStringLiteral(ORVANE_EXE), settings);
            std::uint32_t window = 0;
            ASSERT_TRUE(QTest::qWaitFor([&] { return program.running() && (window = x.viewableWindowOf(program.pid())); }, kWindowWaitMs))
                << "no window: " << program.errors().toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.title(window) == shownTitle("Demo"); }, kWindowWaitMs));
            ASSERT_TRUE(QTest::qWaitFor([&] { return x.framed(window); }, kWindowWaitMs)) << "the window manager framed nothing";
            // The frame holds decorations: it is larger than the window.
            QRect frame;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                frame = x.frameRect(window);
                return frame.height() > x.size(window).height();
            }, kWindowWaitMs)) << "no title bar around the window";

            // Once the program has seen its frame, the whole of it lies in the work area.
            const bool fits = QTest::qWaitFor([&] {
                frame = x.frameRect(window);
                return area.contains(frame);
            }, kWindowWaitMs);
            EXPECT_TRUE(fits) << "the frame is " << text(frame) << ", the work area " << text(area);
            // And the window takes the room: not left far smaller than the work area, or
            // than the 900 points it opens at where the screen has more.
            const QSize inside = x.size(window);
            EXPECT_GE(frame.height(), std::min(area.height() * 9 / 10, static_cast<int>(900 * scale)))
                << "the frame is " << text(frame);
            EXPECT_GT(inside.width(), 0);
            x.requestClose(window);
            EXPECT_TRUE(program.exitedCleanly()) << program.errors().toStdString();
        }
    }
}

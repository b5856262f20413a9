// The main window's rules: the panel drag and the height shown, the window on its screen,
// the canvas fit, the title, the progress text and the Export menu's contents.
#include "editor/rules/MainWindowRules.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

// Within 110…520 and within the room above the columns' least height (300 and the 1 pt
// line): a 640-pt view shows at most 339.
TEST(PanelHeight, DragClampsTo110ThroughTheRoomShown) {
    const double nan = std::nan("");
    const struct {
        double start, dy, view, expected;
    } cases[] = {
        {250, 0, 900, 250},   {250, -50, 900, 300},  {250, 160, 900, 110}, {250, -350, 900, 520},
        {110, 20, 900, 110},  {250, nan, 900, 110},  {60, -10, 900, 110},  {250, -350, 640, 339},
        {339, -171, 640, 339}, {339, 100, 640, 239}, {250, -50, 640, 300}, {250, -300, 662, 361},
        {250, -50, 300, 110}, {250, -50, nan, 300},  {250, -400, nan, 520},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draggedPanelHeight(c.start, c.dy, c.view), c.expected) << c.start << " " << c.dy << " " << c.view;
}

// An editor that needs more than 110 raises the least height of a drag and of what is
// shown; never past 520 nor past the room above the columns.
TEST(PanelHeight, TheEditorsNeedRaisesTheLeastHeight) {
    const double nan = std::nan("");
    const struct {
        double start, dy, view, least, dragged;
    } drags[] = {
        {250, 200, 900, 180, 180}, {250, 50, 900, 180, 200}, {250, 200, 900, 60, 110},
        {250, 200, 900, 900, 520}, {250, 200, 900, nan, 110}, {339, 100, 640, 200, 239},
    };
    for (const auto& c : drags)
        EXPECT_EQ(draggedPanelHeight(c.start, c.dy, c.view, c.least), c.dragged) << c.start << " " << c.dy << " " << c.least;
    const struct {
        double wanted, view, least, shown;
    } shown[] = {
        {110, 900, 180, 180}, {250, 900, 180, 250}, {600, 640, 180, 339}, {110, 400, 180, 99},
        {110, 900, 0, 110},   {nan, 900, 180, 0},   {110, 900, nan, 110},
    };
    for (const auto& c : shown)
        EXPECT_EQ(shownPanelHeight(c.wanted, c.view, c.least), c.shown) << c.wanted << " " << c.view << " " << c.least;
}

// The window on screens of every size: 1600 x 1000 at scale 1 holds the window as
// designed; the same screen at scale 2 (800 x 500) or a smaller one makes the window as
// large as the screen, and the content's least size yields to the room the toolbar
// leaves it, down to its panels' own least sizes (beyond which it scrolls).
TEST(WindowFit, TheWindowAndItsLeastSizeYieldToTheScreen) {
    const QSize chrome(0, 40), panels(872, 411);
    const struct {
        QSize room, size, contentLeast, contentRoom;
    } cases[] = {
        {{1600, 1000}, {1320, 900}, {1040, 640}, {1600, 960}}, // room to spare
        {{1320, 900}, {1320, 900}, {1040, 640}, {1320, 860}},
        {{1040, 680}, {1040, 680}, {1040, 640}, {1040, 640}},  // exactly the least window
        {{1200, 600}, {1200, 600}, {1040, 560}, {1200, 560}},  // short: the least height yields
        {{800, 500}, {800, 500}, {872, 460}, {800, 460}},      // 1600 x 1000 at scale 2
        {{640, 400}, {640, 400}, {872, 411}, {640, 360}},      // smaller than the panels
        {{100, 30}, {100, 30}, {872, 411}, {100, 0}},          // less than the chrome
    };
    for (const auto& c : cases) {
        const WindowFit fit = fitWindow({1320, 900}, chrome, c.room, panels);
        const std::string at = std::to_string(c.room.width()) + " x " + std::to_string(c.room.height());
        EXPECT_EQ(fit.size, c.size) << at;
        EXPECT_EQ(fit.contentLeast, c.contentLeast) << at;
        EXPECT_EQ(fit.contentRoom, c.contentRoom) << at;
    }
    // On no screen (a window drawn but never shown), as designed and as wanted.
    const WindowFit unshown = fitWindow({1360, 900}, chrome, {}, panels);
    EXPECT_EQ(unshown.size, QSize(1360, 900));
    EXPECT_EQ(unshown.contentLeast, QSize(1040, 640));
    EXPECT_GE(unshown.contentRoom.width(), 1040);
    EXPECT_GE(unshown.contentRoom.height(), 640);
    // Panels that need more than the designed least raise it, on any screen.
    EXPECT_EQ(fitWindow({1320, 900}, chrome, {1600, 1000}, {1100, 700}).contentLeast, QSize(1100, 700));
    EXPECT_EQ(fitWindow({1320, 900}, chrome, {}, {1100, 700}).contentLeast, QSize(1100, 700));
}

// The window's room on a screen, as the window system hands the numbers over: the screen's
// area and the frame's margins in device pixels, each rounded to the program's pixels;
// the window's size in the program's pixels, rounded to device pixels again. Whatever the
// rounding, the window with its frame fits the screen's device pixels, and at scale 1 the
// room is exactly the area less the frame.
TEST(WindowFit, TheRoomWithItsFrameFitsTheScreensDevicePixelsAtEveryScale) {
    const auto rounded = [](double v) { return static_cast<int>(std::floor(v + 0.5)); }; // as qRound
    const QSize screens[] = {{1920, 1080}, {1366, 768}, {1280, 720}, {1024, 600}, {1367, 769}};
    for (const QSize screen : screens)
        for (const double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
            for (int top = 0; top <= 40; ++top)
                for (int bottom = 0; bottom <= 6; ++bottom) {
                    const int side = bottom; // left and right as thick as the bottom
                    const QSize available(rounded(screen.width() / scale), rounded(screen.height() / scale));
                    const QMargins frame(rounded(side / scale), rounded(top / scale), rounded(side / scale),
                                         rounded(bottom / scale));
                    const QSize room = windowRoom(available, frame, scale);
                    const int deviceWidth = rounded(room.width() * scale) + 2 * side;
                    const int deviceHeight = rounded(room.height() * scale) + top + bottom;
                    const std::string at = std::to_string(screen.width()) + " x " + std::to_string(screen.height()) +
                                           " at " + std::to_string(scale) + ", frame " + std::to_string(top) + "/" +
                                           std::to_string(bottom);
                    ASSERT_LE(deviceWidth, screen.width()) << at;
                    ASSERT_LE(deviceHeight, screen.height()) << at;
                    // Not a pixel lost to the rounding where there is none; at most a few
                    // device pixels where there is.
                    if (scale == 1.0) {
                        ASSERT_EQ(room, available.shrunkBy(frame)) << at;
                    } else {
                        ASSERT_GE(deviceWidth, screen.width() - 3 * scale) << at;
                        ASSERT_GE(deviceHeight, screen.height() - 3 * scale) << at;
                    }
                }
    // The screens where the frame came out a pixel taller than the screen at 1.5: openbox's
    // frame of 1, 20, 1 and 5 device pixels reads 1, 13, 1 and 3, which stand for 24 device
    // pixels of height, not 25. (Less the frame alone, the rooms were 1278 x 704 and
    // 909 x 496, 1081 and 769 device pixels with the frame.)
    EXPECT_EQ(windowRoom({1280, 720}, {1, 13, 1, 3}, 1.5), QSize(1277, 703));
    EXPECT_EQ(windowRoom({911, 512}, {1, 13, 1, 3}, 1.5), QSize(908, 495));
    // No scale to speak of counts as 1.
    EXPECT_EQ(windowRoom({1280, 720}, {1, 20, 1, 1}, std::numeric_limits<double>::quiet_NaN()), QSize(1278, 699));
}

// An alert is as wide as its title with a title bar's buttons and icon beside it.
TEST(AlertWidth, TheTitleAndTheTitleBarsControls) {
    const struct {
        double title;
        int least;
    } rows[] = {{124, 284}, {124.2, 285}, {0, kTitleBarControls}, {-5, kTitleBarControls},
                {std::numeric_limits<double>::quiet_NaN(), kTitleBarControls}};
    for (const auto& r : rows) EXPECT_EQ(alertLeastWidth(r.title), r.least) << r.title;
}

TEST(CanvasFit, KeepsTheAspectInsideAnEightPointInset) {
    const struct {
        int w, h;
        QRectF column, expected;
    } cases[] = {
        {1920, 1080, {0, 0, 816, 616}, {8, 308 - 225, 800, 450}},
        {1080, 1080, {0, 0, 816, 616}, {408 - 300, 8, 600, 600}},
        {0, 0, {0, 0, 116, 216}, {8, 108 - 50, 100, 100}},  // a zero side counts as 1
        {0, 500, {0, 0, 516, 516}, {258 - 0.5, 8, 1, 500}},
    };
    for (const auto& c : cases) {
        const QRectF r = fitCanvas(c.column, c.w, c.h);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
    EXPECT_TRUE(fitCanvas({0, 0, 10, 10}, 1080, 1080).isEmpty());
}

TEST(WindowTitle, EditedSuffixWhileDirty) {
    EXPECT_EQ(windowTitle("Spiral", true), "Spiral (edited)");
    EXPECT_EQ(windowTitle("Spiral", false), "Spiral");
}

TEST(SessionNotice, FolderAndReasonOrAReasonOfItsOwn) {
    EXPECT_EQ(sessionNoticeText("Read-only file system", "/home/ann/.local/share/Orvane"),
              QStringLiteral("Your work is not being kept for the next start: the session cannot be written in "
                             "\u201C/home/ann/.local/share/Orvane\u201D (Read-only file system). Orvane keeps trying."));
    const QString sentence = "This window does not write the session file, because another window holds its lock.";
    EXPECT_EQ(sessionNoticeText(sentence, {}), sentence);
    // Text from outside is cut: a folder name of a million letters does not make the notice.
    const QString notice = sessionNoticeText("No space left on device", QString(1000000, 'a'));
    EXPECT_LT(notice.size(), 1000);
    EXPECT_TRUE(notice.endsWith("(No space left on device). Orvane keeps trying.")) << notice.size();
}

TEST(ProgressText, TruncatesToWholePercent) {
    EXPECT_EQ(progressText(0.999), QStringLiteral("Rendering\u2026 99%"));
    EXPECT_EQ(progressText(1.0), QStringLiteral("Rendering\u2026 100%"));
    EXPECT_EQ(progressText(0), QStringLiteral("Rendering\u2026 0%"));
    EXPECT_EQ(progressText(std::nan("")), QStringLiteral("Rendering\u2026 0%"));
}

TEST(ProgressText, TheCardSaysWhatTheExportDoes) {
    EXPECT_EQ(exportCardText(ExportStage::rendering, 0.5), QStringLiteral("Rendering\u2026 50%"));
    // However far the frames are: the export waits for its sound.
    EXPECT_EQ(exportCardText(ExportStage::readingSound, 1.0), QStringLiteral("Reading the sound\u2026"));
    EXPECT_EQ(exportCardText(ExportStage::readingSound, 0), QStringLiteral("Reading the sound\u2026"));
}

TEST(ExportMenu, ItemsInOrderWithTheChosenScaleAndCodecMarked) {
    ProjectModel project;
    project.setCanvas(1920, 1080);
    project.setExportCodec(VideoCodec::prores);
    project.setFPS(24);
    int saved = 0, rendered = 0, exported = 0;
    const ExportMenuCommands commands{[&] { ++saved; }, [&] { ++rendered; }, [&] { ++exported; }};
    const auto items = exportMenuItems(project, commands);
    const auto texts = [](const MenuItems& list) {
        QStringList out;
        for (const auto& i : list) out << (i.kind == MenuItem::Kind::separator ? QStringLiteral("-") : i.text);
        return out;
    };
    EXPECT_EQ(texts(items), (QStringList{QStringLiteral("Size: 1920 \u00D7 1080 (canvas size in Canvas & Look)"), "Scale",
                                         "Movie format", "Frame rate: 24 fps (set in the timeline bar)", "-",
                                         QStringLiteral("Save This Frame (PNG)\u2026"), QStringLiteral("Render Movie\u2026"),
                                         "-", QStringLiteral("Export Lines as SVG\u2026")}));
    EXPECT_EQ(texts(items[1].children), (QStringList{"Half size (quick draft)", "Canvas size", "Double size"}));
    EXPECT_EQ(texts(items[2].children), (QStringList{"H.264 (plays everywhere)", "HEVC / H.265 (smaller, up to 8K)",
                                                     "ProRes 422 HQ (for editing)"}));
    EXPECT_TRUE(items[1].children[1].checked);
    EXPECT_FALSE(items[1].children[0].checked || items[1].children[2].checked);
    EXPECT_TRUE(items[2].children[2].checked);
    EXPECT_FALSE(items[0].enabled || items[3].enabled);
    items[1].children[2].action();
    EXPECT_EQ(project.exportScale(), 2.0);
    items[2].children[1].action();
    EXPECT_EQ(project.exportCodec(), VideoCodec::hevc);
    items[5].action();
    items[6].action();
    items[8].action();
    EXPECT_EQ(saved + rendered + exported, 3);
    EXPECT_EQ(saved * rendered * exported, 1);

    // A scale from a file that is no menu choice marks none, and the size line follows it.
    project.setExportScale(1.5);
    const auto odd = exportMenuItems(project, commands);
    EXPECT_FALSE(odd[1].children[0].checked || odd[1].children[1].checked || odd[1].children[2].checked);
    EXPECT_EQ(odd[0].text, QStringLiteral("Size: 2880 \u00D7 1620 (canvas size in Canvas & Look)"));
}

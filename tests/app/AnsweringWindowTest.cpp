// The windowed program at the documented limit of layers keeps answering while its canvas
// draws: 2,000 layers under the "Phosphor" look, a layer deleted with the layers list's
// button and the deletion undone with Ctrl+Z, and the window pinged as a window manager
// pings it (_NET_WM_PING) again and again until the canvas shows the edit. The answers
// come while the frame still draws; how long each took is printed, not judged.
#include "WindowTwin.h"

#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/LayersPanel.h"
#include "editor/StudioCanvas.h"
#include "model/ScreenLook.h"

#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <iostream>

using namespace orvane;

namespace {

constexpr int kLayers = 2000;

// The first layer (the selected one) drawn in red, small and to the right; behind it on
// the left, the rest: wide lines, each turned a little further, all drawn whole.
void manyLayers(ProjectModel& p) {
    std::vector<LayerPtr> layers;
    auto marked = std::make_shared<LayerModel>();
    marked->setName(QStringLiteral("Marked"));
    marked->setBaseColor(Param::colorA, RGBA{1, 0, 0, 1});
    marked->setBaseColor(Param::colorB, RGBA{1, 0, 0, 1});
    marked->setGuideRadius(60);
    marked->setBaseValue(Param::posX, 380);
    marked->setStrokeWidth(14);
    layers.push_back(marked);
    for (int i = 1; i < kLayers; ++i) {
        auto l = std::make_shared<LayerModel>();
        l->setName(QStringLiteral("Layer %1").arg(i));
        l->setBaseValue(Param::rotation, 360.0 * i / kLayers);
        l->setBaseValue(Param::posX, -150);
        l->setStrokeWidth(12);
        layers.push_back(std::move(l));
    }
    p.setLayers(std::move(layers));
    p.setSelectedID(p.layers().front()->id());
    for (const LookPreset& preset : ScreenLook::presets())
        if (preset.name == "Phosphor") p.setLook(preset.look);
    p.setTime(5);
}

int redPixels(const QImage& shown) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            n += qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
        }
    return n;
}

class AnsweringWindow : public WindowTwinTest {
protected:
    struct Answers {
        int whileDrawing = 0; // answers that came while the canvas did not show the edit yet
        double longestMs = 0;
        bool shown = false;
    };

    // Pings the program's window again and again, each time once the last was answered,
    // until its canvas shows what `shown` asks for.
    Answers pingUntil(const std::function<bool(const QImage&)>& shown) {
        Answers a;
        const QRect canvas = placeOf(twin->content()->canvasColumn()->canvas());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300'000) {
            const std::optional<double> answer = x->ping(window, 120'000);
            if (!answer) break;
            a.longestMs = std::max(a.longestMs, *answer);
            if (shown(x->grab(window, canvas))) {
                a.shown = true;
                break;
            }
            ++a.whileDrawing;
        }
        return a;
    }
};

} // namespace

TEST_F(AnsweringWindow, ADeleteAndItsUndoAt2000LayersLeaveTheWindowAnswering) {
    startBoth(QStringLiteral("Many"), QSize(1320, 900), manyLayers);
    if (HasFatalFailure()) return;
    const QRect canvas = placeOf(twin->content()->canvasColumn()->canvas());
    ASSERT_TRUE(QTest::qWaitFor([&] { return redPixels(x->grab(window, canvas)) > 200; }, 300'000))
        << "the marked layer never showed";

    // The marked layer deleted: the window answers while the frame without it draws.
    x->click(window, centre(twin->findChild<LayersPanel*>()->removeButton()));
    const Answers deleted = pingUntil([](const QImage& shown) { return redPixels(shown) < 20; });
    EXPECT_TRUE(deleted.shown) << "the canvas never showed the deletion";
    EXPECT_GE(deleted.whileDrawing, 3);

    // Undone: again.
    x->key(0x7a /* XK_z */, false, true);
    const Answers undone = pingUntil([](const QImage& shown) { return redPixels(shown) > 200; });
    EXPECT_TRUE(undone.shown) << "the canvas never showed the undo";
    EXPECT_GE(undone.whileDrawing, 3);

    RecordProperty("delete_longest_ping_ms", QString::number(deleted.longestMs, 'f', 1).toStdString());
    RecordProperty("undo_longest_ping_ms", QString::number(undone.longestMs, 'f', 1).toStdString());
    std::cout << "longest answer to a ping: " << deleted.longestMs << " ms after the delete (" << deleted.whileDrawing
              << " answers while it drew), " << undone.longestMs << " ms after the undo (" << undone.whileDrawing
              << " answers)\n";
}

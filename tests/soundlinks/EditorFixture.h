#pragma once
// The node editor shown in a window on the offscreen platform, with helpers that drive it
// through real mouse events at coordinates taken from the layout functions.
#include "soundlinks/NodeEditor.h"
#include "soundlinks/rules/NodeWires.h"

#include "editor/Icons.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace orvane::nodes::test {

// A sound whose every bin is equally loud all the time: full bars, a steady level.
inline std::shared_ptr<AudioTrack> steadySound(const QString& path = "/tmp/beat.wav") {
    auto track = std::make_shared<AudioTrack>();
    track->path = path;
    track->duration = 10;
    Spectrum s;
    s.rate = 10;
    s.frames = 100;
    s.power.assign(static_cast<std::size_t>(s.frames) * kSpectrumBins, 1.0f);
    track->spectrum = std::make_shared<const Spectrum>(std::move(s));
    return track;
}

inline void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One pen layer "Spiral" with a collapsed card, one "Kick" band at its default place,
// and the editor shown at 1100 x 700.
class Editor : public ::testing::Test {
protected:
    Editor() {
        static bool themed = false;
        if (!themed) {
            theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
            icons::init();
            themed = true;
        }
        project.setLayers({});
        layer = std::make_shared<LayerModel>();
        layer->setName("Spiral");
        project.appendLayer(layer);
        band = addBand(project, AudioBand::presets()[0]).id;
        editor = std::make_unique<NodeEditor>(project, [this](ProjectModel& p) {
            ++addAudioCalls;
            p.setAudio(steadySound());
        });
        editor->resize(1100, 700);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        settle();
    }

    void settle() {
        turn();
        editor->canvas()->flush();
        turn();
    }
    NodeCanvas& canvas() const { return *editor->canvas(); }
    const Layout& lay() const { return canvas().layout(); }
    QWindow* window() const { return editor->windowHandle(); }
    // A point of the nodes space in window coordinates.
    QPoint at(Point p) const { return canvas().mapTo(editor.get(), QPointF(p.x, p.y).toPoint()); }

    void press(Point p) { QTest::mousePress(window(), Qt::LeftButton, {}, at(p)); }
    void moveTo(Point p) { QTest::mouseMove(window(), at(p)); }
    void release(Point p) { QTest::mouseRelease(window(), Qt::LeftButton, {}, at(p)); }
    void click(Point p) {
        press(p);
        release(p);
        settle();
    }
    void drag(Point from, Point to) {
        press(from);
        for (int i = 1; i <= 4; ++i)
            moveTo({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
        release(to);
        settle();
    }
    Point glowRow() const { return lay().targets.back().rowPort(0); }
    QColor pixel(Point p) const { return canvas().grab().toImage().pixelColor(QPointF(p.x, p.y).toPoint()); }

    ProjectModel project;
    std::shared_ptr<LayerModel> layer;
    QUuid band;
    int addAudioCalls = 0;
    std::unique_ptr<NodeEditor> editor;
};

} // namespace orvane::nodes::test

// The curves canvas as a real widget on the offscreen platform: mouse events at points
// computed by its own mapping, menus filled without opening them, and pixel probes of
// its rendering.
#include "timeline/GraphCanvas.h"

#include "PaintedText.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <memory>

using namespace orvane;
using namespace orvane::curves;

namespace {

Keyframe key(double time, double value, Ease ease = Ease::linear) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::nullopt};
}

// A 10 s project at 30 fps; X has keys at 1 s (0), 3 s (100) and 5 s (100), loop mode off,
// shown at 100 points per second on a canvas 1014 x 228.
class GraphCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer = project.layers().front();
        k = {key(1, 0), key(3, 100), key(5, 100)};
        layer->setTrack(Param::posX, k);
        project.setTime(9.5);
        canvas = std::make_unique<GraphCanvas>(project, layer->id(), Param::posX, 100);
        canvas->resize(1014, 228);
        canvas->setClock([this] { return now; });
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }

    QPointF at(double t, double v) const { return canvas->plot().point(t, v); }

    // Pointer events with exact (fractional) positions and modifiers, through the event system.
    void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, pos, canvas->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(canvas.get(), &e);
    }
    void press(QPointF pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    void move(QPointF pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, mods);
    }
    void release(QPointF pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
    void click(QPoint pos) { QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, pos); }

    const KeyTrack& keys() const { return *layer->track(Param::posX); }

    QImage render() const {
        QImage img(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        canvas->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }

    ProjectModel project;
    LayerPtr layer;
    KeyTrack k;
    std::unique_ptr<GraphCanvas> canvas;
    double now = 100;
};

// Whether the accent curve covers column x near row y (antialiasing spreads it over rows).
bool curveAt(const QImage& img, int x, double y) {
    for (int row = static_cast<int>(std::floor(y)) - 2; row <= static_cast<int>(std::ceil(y)) + 2; ++row)
        if (row >= 0 && row < img.height() && qBlue(img.pixel(x, row)) > 60) return true;
    return false;
}

} // namespace

TEST_F(GraphCanvasTest, TwoPointsOnlyPickAKeyAndMoreMoveIt) {
    const QPointF key1 = at(3, 100);
    press(key1);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer->id(), Param::posX, k[1].id}));
    move(key1 + QPointF(2.0, 0));
    EXPECT_EQ(keys()[1].time, 3);
    move(key1 + QPointF(0, -2.0));
    EXPECT_EQ(keys()[1], k[1]);
    move(key1 + QPointF(2.1, 0));
    EXPECT_DOUBLE_EQ(keys()[1].time, project.snap(3.021));
    EXPECT_EQ(keys()[1].value, 100);
    release(key1 + QPointF(2.1, 0));
    EXPECT_FALSE(canvas->gesture().pressed());
    EXPECT_EQ(project.selectedKey()->key, k[1].id); // a key release keeps the pick
}

TEST_F(GraphCanvasTest, ShiftDragsAlongOneAxis) {
    const QPointF key1 = at(3, 100);
    const double valuePerPoint = (canvas->plot().range.hi - canvas->plot().range.lo) / (228 - 32);
    press(key1);
    move(key1 + QPointF(3, 30.4), Qt::ShiftModifier);  // mostly down: the time stays
    EXPECT_EQ(keys()[1].time, 3);
    EXPECT_EQ(keys()[1].value, std::round(100 - 30.4 * valuePerPoint)); // whole steps of 1 for X
    move(key1 + QPointF(40, 3), Qt::ShiftModifier);    // mostly sideways: the value stays
    EXPECT_EQ(keys()[1].value, 100);
    EXPECT_DOUBLE_EQ(keys()[1].time, 3.4);
    release(key1 + QPointF(40, 3));
}

TEST_F(GraphCanvasTest, DoubleClickOnEmptyCanvas) {
    const struct {
        const char* name;
        double seconds;
        QPoint offset;
        bool adds;
    } rows[] = {
        {"0.39 s and 5 points", 0.39, {3, 4}, true},
        {"0.41 s", 0.41, {3, 4}, false},
        {"6 points", 0.2, {6, 0}, false},
    };
    // A marker line under the clicks takes none of them.
    project.setMarkers({Marker{QUuid::createUuid(), 7.0}});
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        layer->setTrack(Param::posX, k);
        project.setSelectedKey(KeyRef{layer->id(), Param::posX, k[0].id});
        const QPoint first(703, 150);
        now += 10;
        click(first);
        EXPECT_FALSE(project.selectedKey()); // the first click deselects
        now += r.seconds;
        click(first + r.offset);
        if (!r.adds) {
            EXPECT_EQ(keys().size(), 3u);
            EXPECT_FALSE(project.selectedKey());
            continue;
        }
        ASSERT_EQ(keys().size(), 4u);
        const Keyframe& added = keys().back();
        EXPECT_DOUBLE_EQ(added.time, project.snap((first + r.offset).x() / 100.0));
        EXPECT_EQ(added.value, 100); // the curve's value there (held after the last key)
        EXPECT_EQ(project.selectedKey(), (KeyRef{layer->id(), Param::posX, added.id}));
    }
}

TEST_F(GraphCanvasTest, AHandleDragOvershootsAndTheRangeFollowsAfterTheRelease) {
    project.setSelectedKey(KeyRef{layer->id(), Param::posX, k[0].id});
    const ValueRange before = canvas->plot().range;
    press(at(1 + 2.0 / 3, 100.0 / 3)); // the outgoing handle of 1 s -> 3 s
    ASSERT_EQ(canvas->gesture().grab(), (Grab{GrabKind::handleOut, k[0].id}));
    const QPointF target = at(5, 150); // past the next key, above its value
    move(target);
    EXPECT_EQ(canvas->plot().range, before); // frozen while the drag runs
    const auto h = keys()[0].handles();
    EXPECT_EQ(keys()[0].ease, Ease::custom);
    EXPECT_EQ(h[0], 1);
    EXPECT_NEAR(h[1], 1.5, 1e-9);
    release(target);
    EXPECT_GE(canvas->plot().range.hi, 150);
    EXPECT_EQ(project.selectedKey()->key, k[0].id);
}

TEST_F(GraphCanvasTest, TheContextMenuActsOnThePickedKey) {
    {
        QMenu menu;
        canvas->fillContextMenu(menu);
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(menu.actions()[0]->text(), "Click a key first");
        EXPECT_FALSE(menu.actions()[0]->isEnabled());
    }
    project.setSelectedKey(KeyRef{layer->id(), Param::posX, k[1].id});
    QMenu menu;
    canvas->fillContextMenu(menu);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 8);
    EXPECT_TRUE(actions[0]->isChecked()); // Linear, the key's ease
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_TRUE(actions[5]->isSeparator());
    actions[1]->trigger();
    EXPECT_EQ(keys()[1].ease, Ease::easeIn);
    actions[6]->trigger();
    ASSERT_TRUE(project.keyClipboard());
    EXPECT_EQ(project.keyClipboard()->keys.front().id, k[1].id);
    EXPECT_EQ(actions[7]->text(), "Delete Keyframe");
    actions[7]->trigger();
    EXPECT_EQ(keys().size(), 2u);
    EXPECT_FALSE(project.selectedKey());
}

TEST_F(GraphCanvasTest, ThePickedKeyIsWhiteAndTheOthersAccent) {
    project.setSelectedKey(KeyRef{layer->id(), Param::posX, k[1].id});
    const QImage img = render();
    const QPoint picked = at(3, 100).toPoint();
    const QPoint other = at(1, 0).toPoint();
    const QRgb w = img.pixel(picked);
    EXPECT_GT(qRed(w), 240);
    EXPECT_GT(qGreen(w), 240);
    EXPECT_GT(qBlue(w), 240);
    const QRgb a = img.pixel(other);
    EXPECT_NEAR(qRed(a), 139, 8);
    EXPECT_NEAR(qGreen(a), 107, 8);
    EXPECT_NEAR(qBlue(a), 255, 8);
}

// A key on a grid line at 0 s lies where that line's label begins: the label is painted
// right of it, picked (larger) or not, and the labels of lines without a key stay at the
// plot's leading edge.
TEST_F(GraphCanvasTest, AGridLabelIsNotPaintedUnderAKey) {
    layer->setTrack(Param::posX, {key(0, 100), key(5, 0)});
    const QUuid first = layer->track(Param::posX)->front().id;
    for (const bool picked : {true, false}) {
        SCOPED_TRACE(picked ? "picked" : "not picked");
        project.setSelectedKey(picked ? std::optional<KeyRef>(KeyRef{layer->id(), Param::posX, first}) : std::nullopt);
        QApplication::processEvents();
        const CurvePlot pl = canvas->plot();
        orvane::test::TextRecorder recorder(canvas->size());
        canvas->render(&recorder);
        const QStringList& texts = recorder.texts();
        const qsizetype hundred = texts.indexOf(QStringLiteral("100"));
        const qsizetype fifty = texts.indexOf(QStringLiteral("50"));
        ASSERT_GE(hundred, 0) << texts.join(' ').toStdString();
        ASSERT_GE(fifty, 0) << texts.join(' ').toStdString();
        const double keyRight = pl.x(0) + (picked ? kPickedKeyHalfSide : kKeyHalfSide);
        EXPECT_GE(recorder.origins()[static_cast<std::size_t>(hundred)].x(), keyRight);
        EXPECT_NEAR(recorder.origins()[static_cast<std::size_t>(fifty)].x(), pl.left + kGridLabelInset, 1);
    }
}

TEST_F(GraphCanvasTest, TheCurveIsDashedOnlyAfterTheLastKey) {
    const QImage img = render();
    const double y = at(0, 100).y();
    int solidOn = 0;
    for (int x = 310; x <= 490; ++x) solidOn += curveAt(img, x, y);
    EXPECT_EQ(solidOn, 181); // 3 s -> 5 s, unbroken

    int afterOn = 0, changes = 0;
    bool last = curveAt(img, 510, y);
    for (int x = 510; x <= 930; ++x) {
        const bool on = curveAt(img, x, y);
        afterOn += on;
        changes += on != last;
        last = on;
    }
    // 5 on, 4 off: a little over half is drawn, in dozens of dashes.
    EXPECT_GT(afterOn, 421 * 0.4);
    EXPECT_LT(afterOn, 421 * 0.8);
    EXPECT_GT(changes, 40);
    // The dashed part is fainter than the solid one.
    EXPECT_LT(qBlue(img.pixel(at(7, 100).toPoint())), 200);
}

TEST_F(GraphCanvasTest, AStripPaintedAloneMatchesTheWhole) {
    const QImage whole = render();
    QImage strip(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::black);
    const QRect exposed(600, 0, 40, 228);
    canvas->render(&strip, exposed.topLeft(), QRegion(exposed), QWidget::DrawChildren);
    for (int x = exposed.left(); x <= exposed.right(); ++x)
        for (int y = 0; y < 228; ++y) ASSERT_EQ(strip.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
}

TEST_F(GraphCanvasTest, StaysBoundWhenTheLayerObjectIsReplaced) {
    // Undo and open replace every layer object; the canvas follows the id.
    auto replaced = std::make_shared<LayerModel>(layer->id());
    const KeyTrack other{key(2, 50), key(4, 60)};
    replaced->setTrack(Param::posX, other);
    project.setLayers({replaced});
    layer = replaced;
    EXPECT_EQ(canvas->layer(), replaced.get());
    const QImage img = render();
    const QRgb a = img.pixel(at(2, 50).toPoint());
    EXPECT_NEAR(qBlue(a), 255, 8);
    EXPECT_NEAR(qRed(a), 139, 8);
    press(at(4, 60));
    EXPECT_EQ(project.selectedKey(), (KeyRef{replaced->id(), Param::posX, other[1].id}));
    release(at(4, 60));
    project.setLayers({});
    EXPECT_EQ(canvas->layer(), nullptr);
    render(); // a canvas whose layer is gone paints its background and grid only
    press(QPointF(100, 100));
    release(QPointF(100, 100));
}

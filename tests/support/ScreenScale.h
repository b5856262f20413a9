#pragma once
// Screens of other densities on the offscreen platform, for the tests that check a view at
// a display scale. Before its QApplication is made, a widget test binary calls
// offerScaledScreens(): the primary screen is a desktop's 1920 x 1200 at ratio 1 (room for
// the editor window at its opening size), and beside it lie a 1600 x 1200 screen at each
// ratio of kScreenScales and a small screen of 1600 x 1000 device pixels at ratio 2 (a
// laptop at 200 %). A window moved onto one of them paints at that ratio, as on a
// high-density desktop, and comes back to ratio 1 on the primary screen.

#include "TestApp.h"
#include "WaitBounds.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orvane::test {

// The display scales the tests compare with the picture at scale 1.
inline constexpr double kScreenScales[] = {1.25, 1.5, 1.75, 2};

inline QString scaledScreenName(double scale) { return QStringLiteral("scale-%1").arg(scale); }
inline QString smallScreenName() { return QStringLiteral("small-2"); }

// Lays the screens out for the offscreen platform (see above); call it before the
// application object is made. A platform other than offscreen is left alone.
inline void offerScaledScreens() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") != 0) return;
    // The offscreen platform's geometry is in device-independent pixels here: the screens'
    // own device pixel ratio makes the device pixels.
    const auto screen = [](const QString& name, int x, int w, int h, double dpr) {
        return QJsonObject{{"name", name},      {"x", x},   {"y", 0}, {"width", w}, {"height", h}, {"logicalDpi", 96},
                           {"logicalBaseDpi", 96}, {"dpr", dpr}};
    };
    // The platform adds its screens in the order of their names; the primary's empty name
    // comes first, as in the platform's own configuration.
    QJsonArray screens{screen(QString(), 0, 1920, 1200, 1)};
    int x = 2000;
    for (const double scale : kScreenScales) {
        screens.append(screen(scaledScreenName(scale), x, 1600, 1200, scale));
        x += 2000;
    }
    screens.append(screen(smallScreenName(), x, 800, 500, 2));
    const QString path = QString::fromStdString((orvaneTestRoot() / "screens.json").string());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson()) < 0)
        return;
    file.close();
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
}

inline QScreen* screenNamed(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

// The screen of display scale `scale` (1: the primary screen), or null.
inline QScreen* scaledScreen(double scale) {
    return scale == 1 ? QGuiApplication::primaryScreen() : screenNamed(scaledScreenName(scale));
}

// Moves the window of `w` onto `screen`, at `within` from the screen's top-left corner.
// True when it is there and paints at the screen's ratio.
inline bool moveToScreen(QWidget* w, QScreen* screen, QPoint within = {40, 40}) {
    if (!screen) return false;
    QWidget* top = w->window();
    top->winId(); // a native window, whose screen can be chosen
    QWindow* window = top->windowHandle();
    if (!window) return false;
    window->setScreen(screen);
    top->move(screen->geometry().topLeft() + within);
    const bool there = QTest::qWaitFor(
        [&] { return window->screen() == screen && std::abs(top->devicePixelRatioF() - screen->devicePixelRatio()) < 1e-9; },
        kWindowWaitMs);
    QGuiApplication::processEvents();
    return there;
}

inline bool moveToScale(QWidget* w, double scale) { return moveToScreen(w, scaledScreen(scale)); }

// How far a picture grabbed at a display scale lies from the one grabbed at scale 1, both
// of a view `one.size()` device-independent pixels: the scaled picture is brought down to
// one pixel per device-independent pixel, both are averaged over blocks of `block` x
// `block` pixels (lines and text are drawn finer at a higher scale, never elsewhere), and
// the blocks' channels compared, in levels of 0...255.
struct PictureDistance {
    double mean = 0;  // over every channel of every block
    double worst = 0; // the largest
};
inline PictureDistance distanceFromScaleOne(const QImage& one, const QImage& scaled, int block = 4) {
    const QSize size = one.size();
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = scaled.convertToFormat(QImage::Format_ARGB32)
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    PictureDistance d;
    long count = 0;
    for (int by = 0; by + block <= size.height(); by += block)
        for (int bx = 0; bx + block <= size.width(); bx += block) {
            double sa[4] = {}, sb[4] = {};
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x) {
                    const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
                    sa[0] += qRed(pa), sa[1] += qGreen(pa), sa[2] += qBlue(pa), sa[3] += qAlpha(pa);
                    sb[0] += qRed(pb), sb[1] += qGreen(pb), sb[2] += qBlue(pb), sb[3] += qAlpha(pb);
                }
            for (int c = 0; c < 4; ++c) {
                const double diff = std::abs(sa[c] - sb[c]) / (block * block);
                d.mean += diff;
                d.worst = std::max(d.worst, diff);
                ++count;
            }
        }
    if (count > 0) d.mean /= double(count);
    return d;
}

// A view's picture at a display scale against the one at scale 1, after updates: `state(0)`
// puts the view in the state compared (and `settle()` lets it refresh), and the picture is
// grabbed on the primary screen; the window then moves to the screen of `scale`, goes
// through `state(1)` ... `state(updates)` (playhead steps, edits) and back to `state(0)`,
// and is grabbed again. The window is left on the primary screen.
template <typename State, typename Settle>
PictureDistance scaledAgainstScaleOne(QWidget* view, double scale, int updates, State state, Settle settle) {
    if (!moveToScale(view, 1)) return {255, 255};
    state(0);
    settle();
    const QImage one = view->grab().toImage();
    if (!moveToScale(view, scale)) return {255, 255};
    settle();
    for (int i = 1; i <= updates; ++i) {
        state(i);
        settle();
    }
    state(0);
    settle();
    const QImage scaled = view->grab().toImage();
    moveToScale(view, 1);
    if (scaled.size() != (QSizeF(one.size()) * scale).toSize()) return {255, 255};
    return distanceFromScaleOne(one, scaled);
}

// Whether a view is drawn right at a display scale: lines and text drawn finer, in their
// places, keep the blocks' mean distance under 3 levels and every block within 96 (text's
// edges differ most, by some 60). A picture drawn in the wrong units (a quarter of it,
// doubled) lies several times further on the whole, and a part of it (a wire, a card's
// frame) drawn in the wrong place leaves blocks 150 levels or more apart.
inline bool samePictureAtScale(const PictureDistance& d) { return d.mean < 3 && d.worst < 96; }

} // namespace orvane::test

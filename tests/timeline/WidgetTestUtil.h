#pragma once
// Driving the timeline's widgets in tests: presses, moves and releases at points computed
// by the layout functions, and colour probes on grabbed images.

#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cmath>

namespace orvane::test {

inline QPoint at(double x, double y) { return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))); }

// The program's dark theme, once per test binary.
inline void useTheme() {
    static const bool applied = [] {
        theme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        return true;
    }();
    (void)applied;
}

// Shows a widget on the offscreen screen at a given size.
inline void showAt(QWidget& w, int width, int height) {
    useTheme();
    w.resize(width, height);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w)) << "the widget never appeared on the screen";
}

// A move with the left button held (QTest's own move carries no buttons for widgets).
inline void moveHeld(QWidget& w, QPoint p) {
    QMouseEvent ev(QEvent::MouseMove, QPointF(p), QPointF(w.mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

// Press at `from`, move in `steps` steps to `to`, release there.
inline void dragFromTo(QWidget& w, QPoint from, QPoint to, int steps = 4) {
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= steps; ++i) moveHeld(w, from + (to - from) * i / steps);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, to);
}

inline void click(QWidget& w, QPoint p) {
    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, p);
}

inline QImage grabbed(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// How far a pixel is from a colour (sum of channel differences).
inline int distance(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

} // namespace orvane::test

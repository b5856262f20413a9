#pragma once
// Pointer events the widget tests send the way the window system hands them over: to the
// deepest widget under the point, through the application, so that an event a widget
// ignores goes on to its parents as it does on screen.

#include <QApplication>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace orvane::test {

// `notches` turns of a mouse wheel at `at` (in `top`'s coordinates); positive turns
// roll away from the user (scrolling up). `timestamp` (ms) is the window system's time
// stamp of the turn; 0 for none. Returns the widget the event was sent to.
inline QWidget* wheelAt(QWidget* top, QPoint at, int notches, quint64 timestamp = 0) {
    QWidget* target = top->childAt(at);
    if (!target) target = top;
    const QPointF local = target->mapFrom(top, QPointF(at));
    QWheelEvent event(local, top->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // As from the window system: only such a wheel event goes on to the parents of a
    // widget that ignores it.
    QSpontaneKeyEvent::setSpontaneous(&event);
    event.setTimestamp(timestamp);
    qApp->notify(target, &event);
    return target;
}

// Where `slider` draws its handle now, in its own coordinates.
inline QRect sliderHandle(const QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// The centre of `w` in `top`'s coordinates.
inline QPoint centreIn(const QWidget* top, const QWidget* w) { return w->mapTo(top, w->rect().center()); }

} // namespace orvane::test

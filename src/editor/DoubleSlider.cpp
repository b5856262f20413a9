#include "editor/DoubleSlider.h"

#include "editor/rules/PanelRules.h"
#include "editor/WheelFilter.h"
#include "editor/WindowTabbing.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace orvane {

DoubleSlider::DoubleSlider(Range range, QWidget* parent) : QSlider(Qt::Horizontal, parent), range_(range) {
    QSlider::setRange(0, panel::kSliderSteps);
    setSingleStep(panel::kSliderSteps / 100);
    setPageStep(panel::kSliderSteps / 10);
    tabFocusOnly(this);
    wheelOnlyWhenFocused(this); // a click focuses it too, for the wheel
    // Our own setValue runs under a signal blocker, so this hears only the user.
    connect(this, &QSlider::valueChanged, this, [this](int pos) { emit moved(panel::sliderValue(pos, range_)); });
}

void DoubleSlider::setRange(Range range) {
    range_ = range;
    setDoubleValue(shown_);
}

void DoubleSlider::setDoubleValue(double v) {
    shown_ = v;
    const QSignalBlocker block(this);
    setValue(panel::sliderPosition(v, range_));
}

double DoubleSlider::doubleValue() const { return panel::sliderValue(value(), range_); }

void DoubleSlider::keyPressEvent(QKeyEvent* event) {
    const double lo = std::min(range_.lo, range_.hi), hi = std::max(range_.lo, range_.hi);
    const double step = keyStep_ > 0 ? keyStep_ : (hi - lo) / 100;
    // From the value shown, on the integer scale's own terms no more: a step smaller
    // than a position of the scale would otherwise round back where it began.
    const double from = std::clamp(shown_, lo, hi);
    double to = from;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: to = from + step; break;
    case Qt::Key_Down:
    case Qt::Key_Left: to = from - step; break;
    case Qt::Key_PageUp: to = from + 10 * step; break;
    case Qt::Key_PageDown: to = from - 10 * step; break;
    default: QSlider::keyPressEvent(event); return;
    }
    event->accept();
    to = std::clamp(to, lo, hi);
    if (!std::isfinite(to) || to == shown_) return;
    setDoubleValue(to);
    emit moved(to);
}

} // namespace orvane

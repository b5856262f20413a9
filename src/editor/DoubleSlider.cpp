#include "editor/DoubleSlider.h"

#include "editor/rules/PanelRules.h"
#include "editor/WheelFilter.h"
#include "editor/WindowTabbing.h"

#include <QSignalBlocker>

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

} // namespace orvane

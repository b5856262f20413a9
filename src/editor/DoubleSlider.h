#pragma once
// A slider over a double range, on an integer scale. It shows a value clamped into its
// range and reports only the user's moves (`moved`), never the values it is given.
// By keys, once focused: Up and Down move it by its key step, Page Up and Page Down by ten
// of them (Left and Right are the program's frame keys; Home is the Timeline menu's).

#include "model/Param.h"

#include <QSlider>

namespace orvane {

class DoubleSlider : public QSlider {
    Q_OBJECT
public:
    explicit DoubleSlider(Range range, QWidget* parent = nullptr);

    Range range() const { return range_; }
    void setRange(Range range);
    // Shows v (clamped into the range); emits nothing.
    void setDoubleValue(double v);
    // The value the handle stands for now.
    double doubleValue() const;
    // What one key press moves: the row's step (a move that rounds to the row's grid must
    // reach the next point of it); a hundredth of the range while none is given.
    void setKeyStep(double step) { keyStep_ = step; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

signals:
    // The value under the handle after a move by the user (drag, click, key or wheel).
    void moved(double value);

private:
    Range range_;
    double shown_ = 0;
    double keyStep_ = 0;
};

} // namespace orvane

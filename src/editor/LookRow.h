#pragma once
// The row of one screen-look number: the sound-link mark (keeping its place when there is
// no link), the label, a slider that stores values on its step grid, a number field that
// stores 0 for negative input and anything else as typed, and the unit. A row whose value
// sound can drive carries the "Move with Sound" menu as its context menu.

#include "model/ProjectModel.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class DoubleSlider;
class NumberField;

class LookRow : public QWidget {
    Q_OBJECT
public:
    LookRow(ProjectModel& project, const QString& label, std::optional<LookParam> lp, std::function<double()> read,
            std::function<void(double)> write, Range range, double step, const QString& unit,
            QWidget* parent = nullptr);

    std::optional<LookParam> lookParam() const { return lp_; }
    bool linked() const { return linked_; }
    QLabel* mark() const { return mark_; }
    QLabel* label() const { return label_; }
    DoubleSlider* slider() const { return slider_; }
    NumberField* field() const { return field_; }
    void refresh();

private:
    ProjectModel& project_;
    std::optional<LookParam> lp_;
    std::function<double()> read_;
    bool linked_ = false;
    QLabel* mark_;
    QLabel* label_;
    DoubleSlider* slider_;
    NumberField* field_;
};

} // namespace orvane

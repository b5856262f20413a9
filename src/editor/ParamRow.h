#pragma once
// The editing row of one numeric layer parameter: keyframe buttons (or a 33-wide blank for
// parameters that cannot be animated), the label in the layer's wording with the sound-link
// mark over its end, a slider that writes on the parameter's step grid, and a number field
// that writes what is typed. Every edit goes through setValue at the playhead. A row whose
// parameter has no keys shows the base value and never refreshes on playhead moves.

#include "editor/RowParts.h"
#include "model/ProjectModel.h"

#include <QUuid>
#include <QWidget>

class QLabel;

namespace orvane {

class DoubleSlider;
class KeyButtons;
class LayerWatch;
class NumberField;

class ParamRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 64;
    static constexpr int kFieldWidth = 58;
    static constexpr int kFillerWidth = 33;

    ParamRow(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent = nullptr);

    Param param() const { return p_; }
    QLabel* label() const { return label_; }
    QLabel* mark() const { return mark_; }
    DoubleSlider* slider() const { return slider_; }
    NumberField* field() const { return field_; }
    KeyButtons* keyButtons() const { return keys_; }
    int refreshes() const { return refreshes_; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeMark();
    LayerModel* layer() const;
    // The value the row shows: at the playhead when animated, else the base value (at 0).
    double shownValue() const;

    ProjectModel& project_;
    QUuid layerId_;
    Param p_;
    KeyButtons* keys_ = nullptr;
    FittedLabel* label_;
    QLabel* mark_;
    DoubleSlider* slider_;
    NumberField* field_;
    LayerWatch* watch_ = nullptr;
    int refreshes_ = 0;
};

} // namespace orvane

/*
 * Lays out one parameter's controls and keeps them in step with its layer. Slider and field write
 * through the layer's setValue at the playhead, and changes to the layer, the links or the
 * playhead come back through watches that end in refresh. The layer is looked up by id rather than
 * held, so a row whose layer is gone is disabled and its edits do nothing.
 */
#include "editor/ParamRow.h"

#include "editor/DoubleSlider.h"
#include "editor/KeyButtons.h"
#include "editor/KeyMenu.h"
#include "editor/NumberField.h"
#include "editor/rules/PanelRules.h"
#include "editor/RowParts.h"
#include "editor/Watch.h"
#include "sound/AudioLinks.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

ParamRow::ParamRow(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layerId), p_(p) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (isAnimatable(p_)) {
        keys_ = new KeyButtons(project_, layerId_, p_, this);
        layout->addWidget(keys_);
    } else {
        // A blank in the buttons' place, so the labels of all rows line up.
        auto* filler = new QWidget(this);
        filler->setFixedSize(kFillerWidth, 1);
        layout->addWidget(filler);
    }
    label_ = fixedLabel(QString(), kLabelWidth, this);
    // The mark sits over the label's trailing end.
    mark_ = linkMark(10, label_);
    mark_->hide();
    layout->addWidget(label_);

    slider_ = new DoubleSlider(paramRange(p_), this);
    slider_->setKeyStep(panel::sliderStep(p_));
    layout->addWidget(slider_, 1);
    connect(slider_, &DoubleSlider::moved, this, [this](double v) {
        // The dragged value is snapped to the parameter's step before it is written; the field
        // below writes the typed number unsnapped.
        if (LayerModel* l = layer()) l->setValue(p_, panel::snapToStep(v, panel::sliderStep(p_)), project_.time());
    });

    field_ = new NumberField([this] { return shownValue(); },
                             [this](double v) {
                                 if (LayerModel* l = layer()) l->setValue(p_, v, project_.time());
                             },
                             kFieldWidth, this);
    clickFocusOnly(field_);
    layout->addWidget(field_);

    KeyMenu::attach(this, project_, layerId_, p_);

    // Every field the shown value depends on: the base value, the keys and how they
    // repeat after the last one; and the label's wording.
    watch_ = new LayerWatch(this, project_, layerId_,
                            {LayerModel::Field::base, LayerModel::Field::tracks, LayerModel::Field::loopModes,
                             LayerModel::Field::mode},
                            [this] { refresh(); });
    // watch_ has to be set by now: refresh reads the layer through it without a null check.
    followPlayheadWhileAnimated(this, project_, watch_, p_, [this] { refresh(); });
    watch(this, project_, {ProjectModel::Field::links}, [this] { refresh(); });
    refresh();
}

void ParamRow::placeMark() {
    // The mark ends where the label ends: one 10 wide starts at 64 - 10 = 54. A mark taller than
    // the label is put at the top instead of above it.
    mark_->move(kLabelWidth - mark_->width(), std::max(0, (label_->height() - mark_->height()) / 2));
    mark_->raise();
}

void ParamRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMark();
}

LayerModel* ParamRow::layer() const { return project_.layer(layerId_); }

double ParamRow::shownValue() const {
    // The number field's constructor already asks for this value, before watch_ is set, so the
    // layer is then looked up in the project.
    const LayerModel* l = watch_ ? watch_->layer() : layer();
    if (!l) return 0;
    return l->value(p_, l->isAnimated(p_) ? project_.time() : 0.0);
}

void ParamRow::refresh() {
    ++refreshes_;
    const LayerModel* l = watch_->layer();
    setEnabled(l != nullptr);
    // With the layer gone, the disabled row goes on showing its last label and value.
    if (!l) return;
    label_->setFittedText(QString::fromUtf8(paramLabel(p_, l->mode()).data(), qsizetype(paramLabel(p_, l->mode()).size())));
    mark_->setVisible(!linksTo(project_, LinkTarget::layer(layerId_, p_)).empty());
    // The label may have changed with the layer's mode, so the mark is placed and raised again.
    placeMark();
    slider_->setDoubleValue(shownValue());
    field_->refresh();
}

} // namespace orvane

#include "editor/LookRow.h"

#include "editor/DoubleSlider.h"
#include "editor/KeyMenu.h"
#include "editor/NumberField.h"
#include "editor/rules/PanelRules.h"
#include "editor/PanelWidgets.h"
#include "editor/RowParts.h"
#include "editor/Theme.h"
#include "sound/AudioLinks.h"

#include <QHBoxLayout>

namespace orvane {

LookRow::LookRow(ProjectModel& project, const QString& label, std::optional<LookParam> lp, std::function<double()> read,
                 std::function<void(double)> write, Range range, double step, const QString& unit, QWidget* parent)
    : QWidget(parent), project_(project), lp_(lp), read_(std::move(read)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    mark_ = linkMark(12, this);
    // Invisible but in place when nothing links to the value.
    QSizePolicy keep = mark_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    mark_->setSizePolicy(keep);
    mark_->hide();
    layout->addWidget(mark_);
    label_ = fixedLabel(label, 66, this);
    layout->addWidget(label_);
    slider_ = new DoubleSlider(range, this);
    slider_->setKeyStep(step);
    layout->addWidget(slider_, 1);
    connect(slider_, &DoubleSlider::moved, this, [write, step](double v) { write(panel::snapToStep(v, step)); });
    field_ = new NumberField(read_, [write](double v) { write(panel::lookFieldValue(v)); }, 46, this);
    clickFocusOnly(field_);
    layout->addWidget(field_);
    auto* unitLabel = fixedLabel(unit, 12, this);
    makeSecondary(unitLabel);
    layout->addWidget(unitLabel);
    // A right click on the field is the row's: its link menu, or none for a row without a
    // link target (never the field's text-editing menu).
    if (lp_) LinkMenu::attach(this, project_, LinkTarget::screen(*lp_));
    else field_->setContextMenuPolicy(Qt::NoContextMenu);
    refresh();
}

void LookRow::refresh() {
    linked_ = lp_ && !linksTo(project_, LinkTarget::screen(*lp_)).empty();
    mark_->setVisible(linked_);
    slider_->setDoubleValue(read_());
    field_->refresh();
}

} // namespace orvane

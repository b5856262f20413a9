#include "editor/TimeRow.h"

#include "editor/NumberField.h"
#include "editor/PanelWidgets.h"
#include "editor/RowParts.h"
#include "editor/Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

TimeRow::TimeRow(const QString& label, std::function<double()> read, std::function<void(double)> write, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = fixedLabel(label, 70, this);
    layout->addWidget(label_);
    layout->addStretch(1);
    field_ = new NumberField(std::move(read), std::move(write), 64, this);
    clickFocusOnly(field_);
    // A time row has no menu of its own, and its field gives none either: a right click
    // there is the row's, not the field's text-editing one.
    field_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(field_);
    layout->addWidget(secondaryLabel(QStringLiteral("s"), this));
}

void TimeRow::refresh() { field_->refresh(); }

} // namespace orvane

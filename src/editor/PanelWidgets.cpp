/*
 * Builds and styles the plain widgets that side panels are put together from, colouring them
 * through palettes. The functions keep no state: they return a new widget under the given parent,
 * or change one they are handed. Headings are secondary labels with a heavier font, and a panel's
 * page and viewport share one background.
 */
#include "editor/PanelWidgets.h"

#include "editor/RowParts.h"
#include "editor/Theme.h"
#include "editor/WheelFilter.h"
#include "editor/WindowTabbing.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace orvane {

QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fixedLabel(label, kPickerLabelWidth, row));
    // The row takes the control over from whatever parent it had, and deletes it along with
    // itself.
    control->setParent(row);
    // A control that does not grow (a menu at its natural size) stays at the label's side.
    if (control->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        layout->addWidget(control, 1);
    else
        layout->addWidget(control, 1, Qt::AlignLeft);
    return row;
}

QComboBox* popUpPicker(const QStringList& texts, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    tabFocusOnly(picker);
    wheelOnlyWhenFocused(picker); // a click focuses it too, for the wheel
    // Entry i stores i as its data, so position and stored value agree.
    for (int i = 0; i < texts.size(); ++i) picker->addItem(texts[i], i);
    return picker;
}

QString capitalised(std::string_view caseName) {
    QString s = QString::fromUtf8(caseName.data(), qsizetype(caseName.size()));
    // The rest of the name keeps its case, and an empty name stays empty.
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
}

void selectEntry(QComboBox* picker, int index) {
    // Unblocked, showing a value would send the picker's change signals, which a listener could
    // take for the user's choice.
    const QSignalBlocker block(picker);
    // With 3 entries, 0 to 2 select one, while 3 or -5 clears the selection.
    picker->setCurrentIndex(index >= 0 && index < picker->count() ? index : -1);
}

void makeSecondary(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, theme::secondaryText());
    w->setPalette(pal);
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    makeSecondary(label);
    return label;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    QLabel* label = secondaryLabel(text, parent);
    label->setFont(theme::font(theme::TextStyle::caption, QFont::DemiBold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setContentsMargins(0, 2, 0, 0);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return label;
}

void paintPanelBackground(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, theme::grey(0.11));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QVBoxLayout* panelColumn(QScrollArea* area) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    paintPanelBackground(page);
    // The viewport shows wherever the page does not cover it, so it gets the same colour.
    paintPanelBackground(area->viewport());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    // The scroll area takes ownership of the page here; Qt wants the page's layout in place before
    // this call.
    area->setWidget(page);
    return column;
}

} // namespace orvane

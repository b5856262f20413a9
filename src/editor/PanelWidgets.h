#pragma once
// Building blocks of the side panels' non-parameter rows: a labelled picker row (a label
// 70 wide, then the picker), pop-up pickers of enumeration cases, group headings and
// secondary texts.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace orvane {

inline constexpr int kPickerLabelWidth = 70;

// A row of a 70-wide label and `control`.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent);

// A pop-up picker with one entry per text; the stored value of each entry is its index.
QComboBox* popUpPicker(const QStringList& texts, QWidget* parent);

// The string form of a case with its first letter capitalised ("exponential" → "Exponential").
QString capitalised(std::string_view caseName);

// Selects the entry whose index is `index`, or none (-1) for an index out of range;
// emits nothing.
void selectEntry(QComboBox* picker, int index);

// A text in the secondary colour (and optionally a font).
QLabel* secondaryLabel(const QString& text, QWidget* parent);
// Shows a widget's text in the secondary grey.
void makeSecondary(QWidget* w);

// A heading inside a section: caption, semibold, secondary colour, full width, 2 above.
QLabel* sectionLabel(const QString& text, QWidget* parent);

// The side panels' dark page behind their sections.
void paintPanelBackground(QWidget* w);

// Makes `area` a side panel: a vertically scrolling dark page holding a column of
// sections inset 8 on every side, 8 apart. Returns the column's layout.
QVBoxLayout* panelColumn(QScrollArea* area);

} // namespace orvane

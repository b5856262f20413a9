/*
 * Builds a row of checkable buttons whose id in the exclusive group is their position in the
 * option list. A click or an arrow key ends in the group's idClicked, which moves the Tab stop and
 * then emits activated. setCurrent checks a button without a click, so an owner can write a stored
 * value back without hearing activated again. Both ways must end in markStop, or Tab would stop at
 * a segment no longer chosen.
 */
#include "editor/SegmentedControl.h"

#include "editor/rules/AsWritten.h"
#include "editor/Theme.h"
#include "editor/WheelFilter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace orvane {

SegmentedControl::SegmentedControl(const QStringList& options, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_.setExclusive(true);
    // The chosen segment stands out from the others, as a selected segment does.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; padding: 2px 6px; }"
                                 "QToolButton:checked { background: %3; color: white; }")
                      .arg(theme::grey(0.2).name(), theme::grey(0.3).name(), theme::grey(0.42).name()));
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(asWritten(options[i]));
        b->setCheckable(true);
        wheelOnlyWhenFocused(b);
        b->installEventFilter(this); // Tab reaches it while chosen (markStop)
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_.addButton(b, i);
        layout->addWidget(b);
    }
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) {
        markStop();
        emit activated(id);
    });
    markStop();
}

// With nothing checked, each button takes Tab, so the control can still be reached.
void SegmentedControl::markStop() {
    const QAbstractButton* chosen = group_.checkedButton();
    for (QAbstractButton* b : group_.buttons()) b->setFocusPolicy(!chosen || b == chosen ? Qt::TabFocus : Qt::NoFocus);
}

void SegmentedControl::setCurrent(int index) {
    if (QAbstractButton* b = group_.button(index)) {
        b->setChecked(true);
    } else {
        // An exclusive group keeps one button checked: lift the rule to clear it.
        group_.setExclusive(false);
        for (QAbstractButton* b : group_.buttons()) b->setChecked(false);
        group_.setExclusive(true);
    }
    markStop();
}

bool SegmentedControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrow keys may carry the keypad modifier, so it is ignored; with Shift, Ctrl or Alt the key
    // goes on to the button.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
    const int at = group_.id(qobject_cast<QAbstractButton*>(watched));
    if (step == 0 || at < 0) return false;
    // No going round: past either end nothing changes, as in a pop-up list.
    if (QAbstractButton* to = group_.button(at + step)) {
        // setFocus works even though markStop left this button at NoFocus; the click then makes it
        // the Tab stop. With three options, Down at 2 finds no button 3, yet the key is still
        // consumed.
        to->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        to->click();
    }
    return true;
}

// -1 while no button is checked.
int SegmentedControl::current() const { return group_.checkedId(); }

QToolButton* SegmentedControl::button(int index) const { return qobject_cast<QToolButton*>(group_.button(index)); }

int SegmentedControl::count() const { return int(group_.buttons().size()); }

} // namespace orvane

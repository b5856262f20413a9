#include "WheelFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace orvane {

namespace {

// One filter for every control of the program.
class WheelFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* control = qobject_cast<QWidget*>(object);
        if (!control || control->hasFocus()) return false;
        // Handled here but not accepted: the application hands an ignored wheel event
        // on to the parent, and so on up to the scroll area under the pointer.
        event->ignore();
        return true;
    }
};

WheelFilter* filter() {
    static WheelFilter* f = new WheelFilter(QCoreApplication::instance());
    return f;
}

} // namespace

void wheelOnlyWhenFocused(QWidget* control) {
    if (!control) return;
    // A click focuses it (tabbing may too, where the control allowed it); the wheel never.
    control->setFocusPolicy(control->focusPolicy() & Qt::TabFocus ? Qt::StrongFocus : Qt::ClickFocus);
    control->installEventFilter(filter());
}

} // namespace orvane

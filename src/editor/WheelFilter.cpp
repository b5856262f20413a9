#include "WheelFilter.h"

#include "document/History.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWheelEvent>
#include <QWidget>

namespace orvane {

namespace {

constexpr const char* kGuardedProperty = "orvaneWheelGuarded";

bool guarded(const QWidget* w) { return w && w->property(kGuardedProperty).toBool(); }

// The controls that do something with the wheel; a number field or a segment does not, so
// a turn over one scrolls even while it has the focus.
bool usesWheel(const QWidget* w) {
    return qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QComboBox*>(w);
}

// One application-wide filter: it sees every wheel event before the widget it is sent
// to, and the presses that end a gesture.
//
// Whether a turn belongs to the gesture before it is told by the window system's time
// stamps when the events carry them: a program busy for a moment handles the turns of two
// gestures close together, though the user rested between them. Events without stamps
// (made by the program) go by the time they arrive.
class WheelGestures : public QObject {
public:
    explicit WheelGestures(QObject* parent) : QObject(parent) {
        rest_.setSingleShot(true);
        rest_.setInterval(kWheelRestMs);
        connect(&rest_, &QTimer::timeout, this, [this] { rest(); });
    }
    ~WheelGestures() override { releaseHold(); }

    bool active() const { return live_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Wheel: return wheel(qobject_cast<QWidget*>(object), static_cast<QWheelEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // A click or a key (Ctrl+Z among them) ends the gesture, so its edit is a
            // step before whatever comes next.
            end();
            return false;
        case QEvent::FocusOut:
            // The edited control lost the focus: it takes no more turns of this gesture.
            if (editing_ && object == edited_) end();
            return false;
        default: return false;
        }
    }

private:
    bool wheel(QWidget* receiver, QWheelEvent* event) {
        if (!receiver) return false;
        // Only the window system's event is spontaneous, and only at the first widget it
        // is sent to (the one under the pointer); its parents get it unspontaneous.
        if (event->spontaneous()) turn(receiver, qint64(event->timestamp()));
        if (!live_) {
            // A wheel event made by the program itself: a control takes it only focused.
            if (!guarded(receiver) || receiver->hasFocus()) return false;
            event->ignore();
            return true;
        }
        if (editing_) {
            // Editing: the focused control takes the turns under the pointer; nothing else
            // scrolls or changes (not even the panel, once a slider is at its end).
            if (receiver == edited_ && receiver->hasFocus()) return false;
            event->accept();
            return true;
        }
        // Scrolling: every control passes the turn on to its parents, up to the panel.
        if (!guarded(receiver)) return false;
        event->ignore();
        return true;
    }

    // A turn of the wheel from the window system, first seen at `under`.
    void turn(QWidget* under, qint64 stamp) {
        const bool stamped = stamp != 0 && lastStamp_ != 0 && stamp >= lastStamp_;
        const bool same = !ended_ && (stamped ? stamp - lastStamp_ < kWheelRestMs : live_);
        if (!same) begin(under);
        else if (editing_) hold(); // resumed after a busy moment
        live_ = true;
        ended_ = false;
        lastStamp_ = stamp;
        rest_.start();
    }

    void begin(QWidget* under) {
        QWidget* control = under;
        while (control && !guarded(control) && !control->isWindow()) control = control->parentWidget();
        editing_ = guarded(control) && usesWheel(control) && control->hasFocus();
        edited_ = editing_ ? control : nullptr;
        releaseHold();
        if (editing_) hold();
    }

    // The wheel rested: the edit so far may become a step. What the gesture was is kept
    // for a turn whose stamp says it still belongs to it.
    void rest() {
        live_ = false;
        releaseHold();
    }

    // A click, a key or the edited control's focus loss: the next turn begins anew.
    void end() {
        rest_.stop();
        rest();
        ended_ = true;
        editing_ = false;
        edited_ = nullptr;
    }

    void hold() {
        if (holding_) return;
        History::holdEveryHousekeeping();
        holding_ = true;
    }
    void releaseHold() {
        if (holding_) History::releaseEveryHousekeeping();
        holding_ = false;
    }

    QTimer rest_;
    QPointer<QWidget> edited_;
    qint64 lastStamp_ = 0;
    bool live_ = false;
    bool ended_ = true;
    bool editing_ = false;
    bool holding_ = false;
};

WheelGestures* gestures() {
    static WheelGestures* g = [] {
        auto* made = new WheelGestures(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    return g;
}

} // namespace

void wheelOnlyWhenFocused(QWidget* control) {
    if (!control) return;
    // A click focuses it (tabbing may too, where the control allowed it); the wheel never.
    control->setFocusPolicy(control->focusPolicy() & Qt::TabFocus ? Qt::StrongFocus : Qt::ClickFocus);
    control->setProperty(kGuardedProperty, true);
    gestures();
}

bool wheelGestureActive() { return QCoreApplication::instance() && gestures()->active(); }

} // namespace orvane

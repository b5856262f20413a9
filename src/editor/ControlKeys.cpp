#include "ControlKeys.h"

#include "Theme.h"
#include "WindowTabbing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace orvane {

namespace {

// The ring, a child of the focused control covering it: it moves, scrolls and is cut with
// the control, and takes no pointer events.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* host) : QWidget(host) {
        setObjectName(QStringLiteral("orvaneFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        host->installEventFilter(this);
        setGeometry(host->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child the control adds later would lie over the ring: it goes back on top once
        // the child is in place.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(this, [this] { raise(); }, Qt::QueuedConnection);
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        theme::paintFocusMark(p, QRectF(rect()));
    }
};

class ControlKeys : public QObject {
public:
    explicit ControlKeys(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* ring() const { return ring_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(object);
        // Only where the key arrives first, at the focused control, and never in a dialog
        // or under a popup.
        if (!w || !w->hasFocus() || qobject_cast<QDialog*>(w->window()) || QApplication::activePopupWidget())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || !button->isEnabled()) return false;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            button->click(); // a menu button opens its menu on the press this makes
            return true;
        }
        auto* tool = qobject_cast<QToolButton*>(button);
        if (tool && tool->menu() &&
            ((key->key() == Qt::Key_Down && mods == Qt::AltModifier) || (key->key() == Qt::Key_F4 && mods == Qt::NoModifier))) {
            tool->showMenu();
            return true;
        }
        return false;
    }

private:
    // Moves the ring to the control taking the focus. The one losing it is not touched:
    // it may be half destroyed (the ring, its child, then goes with it).
    void follow(QWidget* now) {
        if (ring_) {
            ring_->hide();
            ring_->deleteLater();
        }
        ring_ = nullptr;
        if (!now || !isTabStop(now)) return;
        const Qt::WindowType type = now->window()->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip) return;
        ring_ = new FocusRing(now);
    }

    QPointer<FocusRing> ring_;
};

ControlKeys* g_keys = nullptr;

} // namespace

void installControlKeys() {
    if (g_keys || !qApp) return;
    g_keys = new ControlKeys(qApp);
    qApp->installEventFilter(g_keys);
    QObject::connect(g_keys, &QObject::destroyed, [] { g_keys = nullptr; });
}

QWidget* focusRing() { return g_keys ? g_keys->ring() : nullptr; }

} // namespace orvane

#include "ControlKeys.h"

#include "MenuButton.h"
#include "Theme.h"
#include "WindowTabbing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <memory>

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

// The item a menu opened from `tool` starts on: the one checked, else the one that reads
// as the button's title (a menu button names its current choice); null when neither is
// one item.
QAction* currentItem(const QToolButton& tool, const QMenu& menu) {
    QList<QAction*> checked, named;
    const auto* titled = qobject_cast<const MenuButton*>(&tool);
    const QString title = titled ? titled->title() : tool.text();
    for (QAction* a : menu.actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        if (a->isCheckable() && a->isChecked()) checked << a;
        if (!title.isEmpty() && a->iconText() == title) named << a;
    }
    if (checked.size() == 1) return checked.front();
    return checked.isEmpty() && named.size() == 1 ? named.front() : nullptr;
}

// Opens `tool`'s menu by `open`, its current item highlighted, so that the first Down
// moves on from it rather than choosing the top entry. The menu is filled as it opens, and
// its own opening clears any highlight set before it shows: the item is set once it shows.
class OpenedByKeys : public QObject {
public:
    OpenedByKeys(QToolButton& tool, QMenu& menu) : tool_(&tool), menu_(&menu) { menu.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == menu_ && event->type() == QEvent::Show && tool_ && menu_) {
            menu_->removeEventFilter(this);
            if (QAction* current = currentItem(*tool_, *menu_)) menu_->setActiveAction(current);
        }
        return false;
    }

private:
    QPointer<QToolButton> tool_;
    QPointer<QMenu> menu_;
};

void openByKeys(QToolButton& tool, const std::function<void()>& open) {
    QMenu* menu = tool.menu();
    std::unique_ptr<OpenedByKeys> highlight(menu ? new OpenedByKeys(tool, *menu) : nullptr);
    open();
}

class ControlKeys : public QObject {
public:
    explicit ControlKeys(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* ring() const { return ring_; }

    bool eventFilter(QObject* object, QEvent* event) override {
        // A scroll area of controls is no stop, and takes no focus from a click either: a
        // click on a control in it (which takes none) or on its empty space would
        // otherwise park the focus in the area, where no ring shows and Tab starts over.
        if (event->type() == QEvent::Polish) {
            if (auto* area = qobject_cast<QScrollArea*>(object)) area->setFocusPolicy(Qt::NoFocus);
            return false;
        }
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
        auto* tool = qobject_cast<QToolButton*>(button);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            // A menu button opens its menu on the press this makes.
            if (tool && tool->menu())
                openByKeys(*tool, [button] { button->click(); });
            else
                button->click();
            return true;
        }
        if (tool && tool->menu() &&
            ((key->key() == Qt::Key_Down && mods == Qt::AltModifier) || (key->key() == Qt::Key_F4 && mods == Qt::NoModifier))) {
            openByKeys(*tool, [tool] { tool->showMenu(); });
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

constexpr char kOwnKeysName[] = "orvaneOwnKeys";

// The keys a control takes before the window's, a child of the control.
class OwnKeys : public QObject {
public:
    OwnKeys(QWidget* control, std::function<bool(const QKeyEvent&)> owns) : QObject(control), owns_(std::move(owns)) {
        setObjectName(QLatin1String(kOwnKeysName));
    }
    bool owns(const QKeyEvent& key) const { return owns_ && owns_(key); }

private:
    std::function<bool(const QKeyEvent&)> owns_;
};

} // namespace

void ownKeys(QWidget* control, std::function<bool(const QKeyEvent&)> owns) {
    if (control) new OwnKeys(control, std::move(owns));
}

bool ownsKey(const QWidget* focus, const QKeyEvent& key) {
    if (!focus) return false;
    const auto* own =
        dynamic_cast<const OwnKeys*>(focus->findChild<QObject*>(QLatin1String(kOwnKeysName), Qt::FindDirectChildrenOnly));
    return own && own->owns(key);
}

void installControlKeys() {
    if (g_keys || !qApp) return;
    g_keys = new ControlKeys(qApp);
    qApp->installEventFilter(g_keys);
    QObject::connect(g_keys, &QObject::destroyed, [] { g_keys = nullptr; });
}

QWidget* focusRing() { return g_keys ? g_keys->ring() : nullptr; }

} // namespace orvane

#include "WindowTabbing.h"

#include "editor/rules/TabOrder.h"
#include "editor/Typing.h"
#include "editor/Watch.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

constexpr char kGroupProperty[] = "orvaneTabGroup";
constexpr char kFloatingProperty[] = "orvaneTabFloating";

// What makes a widget a stop, whether or not it is shown.
bool stopKind(const QWidget* w) {
    if (w->isWindow() || w->focusProxy()) return false;
    // A scroll area of controls is no stop: the controls in it are.
    if (qobject_cast<const QScrollArea*>(w) || qobject_cast<const QScrollBar*>(w)) return false;
    // A combo box's or spin box's own line edit is reached through its box.
    if (const QWidget* p = w->parentWidget();
        p && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)))
        return false;
    return (w->focusPolicy() & Qt::TabFocus) || isTextEditor(w);
}

bool isGroup(const QWidget* w) {
    const QVariant marked = w->property(kGroupProperty);
    return marked.isValid() ? marked.toBool() : qobject_cast<const QScrollArea*>(w) != nullptr;
}

// A stop or a group, placed in the coordinates of the group around it.
struct Node {
    QWidget* widget = nullptr;
    bool stop = false;
    QRectF place;
    std::vector<Node> kids; // a group's stops and groups, in reading order
};

QRectF placeIn(const QWidget* w, const QWidget* group) {
    return QRectF(QPointF(w->mapTo(group, QPoint(0, 0))), QSizeF(w->size()));
}

void inReadingOrder(std::vector<Node>& nodes) {
    std::vector<QRectF> places;
    places.reserve(nodes.size());
    for (const Node& n : nodes) places.push_back(n.place);
    std::vector<Node> sorted;
    sorted.reserve(nodes.size());
    for (int i : readingOrder(places)) sorted.push_back(std::move(nodes[std::size_t(i)]));
    // A floating group after the others, in their reading order.
    std::stable_partition(sorted.begin(), sorted.end(),
                          [](const Node& n) { return !n.widget->property(kFloatingProperty).toBool(); });
    nodes = std::move(sorted);
}

// The stops and groups below `w`, which lies in `group`. `gone`, a stop that went away
// (hidden or disabled), is placed too, where it was, so that Tab can go on from there.
void gather(const QWidget* w, const QWidget* group, const QWidget* gone, std::vector<Node>& out) {
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow() || (c->isHidden() && c != gone)) continue;
        if (stopKind(c)) {
            if (c == gone || (c->isEnabled() && !c->size().isEmpty())) out.push_back({c, true, placeIn(c, group), {}});
            continue;
        }
        if (isGroup(c)) {
            Node g{c, false, placeIn(c, group), {}};
            gather(c, c, gone, g.kids);
            if (g.kids.empty()) continue;
            inReadingOrder(g.kids);
            out.push_back(std::move(g));
            continue;
        }
        gather(c, group, gone, out);
    }
}

// The window's regions: its own stops and groups, in reading order.
std::vector<Node> regionsOf(const QWidget* window, const QWidget* gone = nullptr) {
    std::vector<Node> regions;
    gather(window, window, gone, regions);
    inReadingOrder(regions);
    return regions;
}

void flatten(const Node& n, QList<QWidget*>& out) {
    if (n.stop) {
        out << n.widget;
        return;
    }
    for (const Node& k : n.kids) flatten(k, out);
}

// What a group walked after another holds: its anchor, a child of the group.
class WalkAfter : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> anchor;
};

constexpr char kWalkAfterName[] = "orvaneTabWalkAfter";

WalkAfter* walkAfterOf(const QWidget* group) {
    return dynamic_cast<WalkAfter*>(group->findChild<QObject*>(QLatin1String(kWalkAfterName), Qt::FindDirectChildrenOnly));
}

// The groups walked after an anchor.
std::vector<QPointer<QWidget>>& followingGroups() {
    static std::vector<QPointer<QWidget>> groups;
    return groups;
}

// Moves the stops of each group walked after an anchor right after the anchor's last stop.
void placeFollowers(const QWidget* window, QList<QWidget*>& stops) {
    for (const QPointer<QWidget>& group : followingGroups()) {
        if (!group || group->window() != window) continue;
        const WalkAfter* after = walkAfterOf(group);
        const QWidget* anchor = after ? after->anchor.data() : nullptr;
        if (!anchor || !anchor->isVisibleTo(window)) continue;
        QList<QWidget*> moved, rest;
        for (QWidget* stop : stops) (group->isAncestorOf(stop) ? moved : rest) << stop;
        qsizetype at = -1;
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (rest[i] == anchor || anchor->isAncestorOf(rest[i])) at = i;
        if (moved.isEmpty() || at < 0) continue; // the anchor holds no stop now: in its own place
        for (qsizetype i = 0; i < moved.size(); ++i) rest.insert(at + 1 + i, moved[i]);
        stops = std::move(rest);
    }
}

// The stops of `regions` in the order Tab walks them.
QList<QWidget*> walkOrder(const QWidget* window, const std::vector<Node>& regions) {
    QList<QWidget*> stops;
    for (const Node& region : regions) flatten(region, stops);
    placeFollowers(window, stops);
    return stops;
}

// The last stop that had the focus in a window, kept by the window.
class TabMemory : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> last;
};

constexpr char kMemoryName[] = "orvaneTabMemory";

TabMemory* memoryOf(QWidget* window, bool make) {
    auto* m = dynamic_cast<TabMemory*>(window->findChild<QObject*>(QLatin1String(kMemoryName), Qt::FindDirectChildrenOnly));
    if (!m && make) {
        m = new TabMemory(window);
        m->setObjectName(QLatin1String(kMemoryName));
    }
    return m;
}

// Keeps each window's last focused stop. Only the widget taking the focus is read: the
// one losing it may be half destroyed.
void remember() {
    static const bool connected = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
            if (now && !now->isWindow() && stopKind(now)) memoryOf(now->window(), true)->last = now;
        });
        return true;
    }();
    (void)connected;
}

QWidget* remembered(QWidget* window) {
    const TabMemory* m = memoryOf(window, false);
    return m ? m->last.data() : nullptr;
}

} // namespace

void scrollIntoView(QWidget* stop) { scrollIntoView(stop, stop->rect()); }

void scrollIntoView(QWidget* stop, const QRect& part) {
    constexpr int room = 8;
    // The innermost scroll area first, then those around it.
    for (QWidget* w = stop->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(stop)) continue;
        // The whole part with some room around it (ensureWidgetVisible is content when a
        // line edit's text cursor shows, however much of the field is cut). Along a side
        // where the part is longer than the view (a key row, a plot), what shows of it
        // stays: only a part out of sight is scrolled to.
        const QRect r(stop->mapTo(area->widget(), part.topLeft()), part.size());
        const QRect shown(area->widget()->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
        int x = r.center().x(), y = r.center().y(), xRoom = r.width() / 2 + room, yRoom = r.height() / 2 + room;
        if (r.width() + 2 * room > shown.width() && r.left() <= shown.right() && r.right() >= shown.left()) {
            x = shown.center().x();
            xRoom = 0;
        }
        if (r.height() + 2 * room > shown.height() && r.top() <= shown.bottom() && r.bottom() >= shown.top()) {
            y = shown.center().y();
            yRoom = 0;
        }
        area->ensureVisible(x, y, xRoom, yRoom);
    }
}

namespace {

void focusStop(QWidget* stop, bool next) {
    stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    scrollIntoView(stop);
}

// The stops of `group` alone, in the order Tab walks them.
QList<QWidget*> stopsWithin(QWidget* group) {
    std::vector<Node> nodes;
    gather(group, group, nullptr, nodes);
    inReadingOrder(nodes);
    QList<QWidget*> stops;
    for (const Node& n : nodes) flatten(n, stops);
    return stops;
}

// The cards that hold the keyboard while they are shown.
std::vector<QPointer<QWidget>>& holdingCards() {
    static std::vector<QPointer<QWidget>> cards;
    return cards;
}

// The card holding `window`'s keyboard now, or null.
QWidget* heldBy(const QWidget* window) {
    for (const QPointer<QWidget>& card : holdingCards())
        if (card && card->window() == window && card->isVisible() && !stopsWithin(card).isEmpty()) return card;
    return nullptr;
}

// Within a holding card, Tab and F6 go round its own stops.
bool focusNextStopIn(QWidget* card, bool next) {
    const QList<QWidget*> stops = stopsWithin(card);
    const int n = int(stops.size());
    const int at = int(stops.indexOf(card->window()->focusWidget()));
    focusStop(stops[at < 0 ? (next ? 0 : n - 1) : stepInCycle(n, at, next)], next);
    return true;
}

// Takes the focus to the card as it shows, and gives it back as it goes.
class FocusHold : public QObject {
public:
    explicit FocusHold(QWidget* card) : QObject(card), card_(card) {
        card->installEventFilter(this);
        std::erase_if(holdingCards(), [](const QPointer<QWidget>& gone) { return !gone; });
        holdingCards().emplace_back(card);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != card_) return false;
        if (event->type() == QEvent::Show) take();
        if (event->type() == QEvent::Hide) giveBack();
        return false;
    }

private:
    void take() {
        QWidget* window = card_->window();
        QWidget* focus = window->focusWidget();
        if (!card_->isAncestorOf(focus)) before_ = !focus || focus == window ? remembered(window) : focus;
        const QList<QWidget*> stops = stopsWithin(card_);
        if (!stops.isEmpty()) stops.front()->setFocus(Qt::OtherFocusReason);
    }

    // Only a focus still on the card (or with the window, where Qt left it) goes back: a
    // field the user clicked meanwhile keeps it.
    void giveBack() {
        QWidget* window = card_->window();
        QWidget* focus = window->focusWidget();
        const QPointer<QWidget> before = before_;
        before_ = nullptr;
        if (focus && focus != window && !card_->isAncestorOf(focus)) return;
        if (before && before->isVisibleTo(window) && before->isEnabled() && before->focusPolicy() != Qt::NoFocus) {
            before->setFocus(Qt::OtherFocusReason);
            scrollIntoView(before);
            return;
        }
        window->setFocus(Qt::OtherFocusReason);
        if (before) memoryOf(window, true)->last = before;
    }

    QWidget* card_;
    QPointer<QWidget> before_;
};

} // namespace

void markTabGroup(QWidget* w) {
    remember();
    if (w) w->setProperty(kGroupProperty, true);
}

void markFloatingTabGroup(QWidget* w) {
    markTabGroup(w);
    if (w) w->setProperty(kFloatingProperty, true);
}

void markNoTabGroup(QWidget* w) {
    if (w) w->setProperty(kGroupProperty, false);
}

void walkTabGroupAfter(QWidget* group, QWidget* anchor) {
    if (!group) return;
    WalkAfter* after = walkAfterOf(group);
    if (!after) {
        after = new WalkAfter(group);
        after->setObjectName(QLatin1String(kWalkAfterName));
        std::erase_if(followingGroups(), [](const QPointer<QWidget>& gone) { return !gone; });
        followingGroups().emplace_back(group);
    }
    after->anchor = anchor;
}

void tabFocusOnly(QWidget* control) {
    if (control) control->setFocusPolicy(Qt::TabFocus);
}

bool isTabStop(const QWidget* w) {
    return w && stopKind(w) && w->isEnabled() && w->isVisibleTo(w->window()) && !w->size().isEmpty();
}

QList<QWidget*> tabStops(QWidget* window) {
    if (!window) return {};
    return walkOrder(window, regionsOf(window));
}

bool focusNextStop(QWidget* from, bool next) {
    remember();
    if (!from) return false;
    QWidget* window = from->window();
    if (QWidget* card = heldBy(window)) return focusNextStopIn(card, next);
    QWidget* focus = window->focusWidget();
    if (focus && focus != window && (!focus->isVisible() || !focus->isEnabled())) {
        // The focused control is going away: the window keeps the focus rather than hand
        // it to a control (or a field) nobody chose. Tab goes on from its place.
        window->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // With the window holding the focus, Tab goes on from the last stop, also when that one
    // went away (it is walked in its place, and passed over).
    QWidget* last = !focus || focus == window ? remembered(window) : nullptr;
    const QList<QWidget*> stops = walkOrder(window, regionsOf(window, last));
    const auto usable = [&](int i) { return stops[i] != last || isTabStop(last); };
    const int n = int(stops.size());
    if (n == 0) return false;
    int target = -1;
    if (const int at = int(stops.indexOf(focus && focus != window ? focus : last)); at >= 0) {
        target = stepInCycle(n, at, next);
    } else if (focus && focus != window) {
        // Something that is no stop (a scroll area, a canvas): its own first stop, or the
        // one before it.
        for (int i = 0; i < n && target < 0; ++i)
            if (focus->isAncestorOf(stops[i])) target = next ? i : stepInCycle(n, i, false);
    }
    if (target < 0) target = next ? 0 : n - 1;
    for (int tries = 0; tries < n && !usable(target); ++tries) target = stepInCycle(n, target, next);
    if (!usable(target)) return false;
    focusStop(stops[target], next);
    return true;
}

bool focusNextRegion(QWidget* window, bool next) {
    remember();
    if (!window) return false;
    if (QWidget* card = heldBy(window)) return focusNextStopIn(card, next);
    std::vector<QList<QWidget*>> regions;
    for (const Node& r : regionsOf(window)) {
        QList<QWidget*> stops;
        flatten(r, stops);
        regions.push_back(stops);
    }
    const int n = int(regions.size());
    if (n == 0) return false;
    QWidget* focus = window->focusWidget();
    if (!focus || focus == window) focus = remembered(window);
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        for (QWidget* s : regions[std::size_t(i)])
            if (focus && (s == focus || focus->isAncestorOf(s) || s->isAncestorOf(focus))) at = i;
    const int target = at < 0 ? (next ? 0 : n - 1) : stepInCycle(n, at, next);
    if (target == at) return false;
    focusStop(regions[std::size_t(target)].front(), true);
    return true;
}

void holdFocusWhileShown(QWidget* card) {
    remember();
    if (card) new FocusHold(card);
}

namespace {

constexpr char kRoleProperty[] = "orvaneFocusRole";

// Hands the focus on from `control` when it hides with the focus (see WindowTabbing.h).
class FocusHandOver : public QObject {
public:
    FocusHandOver(QWidget* control, const char* role) : QObject(control), control_(control), role_(role) {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Hidden, the control still has the focus: Qt moves it on only after this.
        if (watched == control_ && event->type() == QEvent::Hide && control_->hasFocus())
            handFocusOnLater(control_->window(), role_.constData());
        return false;
    }

private:
    QWidget* control_;
    QByteArray role_;
};

} // namespace

void markFocusRole(QWidget* stop, const char* role) {
    if (stop) stop->setProperty(kRoleProperty, QByteArray(role));
}

void handFocusOnHide(QWidget* control, const char* role) {
    if (control) new FocusHandOver(control, role);
}

void handFocusOnLater(QWidget* window, const char* role) {
    if (!window) return;
    // After the views that follow the same change have shown what stands for it: a refresh
    // asked for now runs after theirs, at the next turn or, in the window, right after the
    // key that made the change, so a key typed ahead goes on from the control handed the
    // focus.
    Coalescer::once(window, [window, role = QByteArray(role)] {
        if (QWidget* focus = window->focusWidget(); focus && focus != window) return;
        if (QWidget* heir = stopOfRole(window, role.constData())) {
            heir->setFocus(Qt::OtherFocusReason);
            scrollIntoView(heir);
        }
    });
}

QWidget* overlayStop(QWidget* parent) {
    auto* stop = new QWidget(parent);
    tabFocusOnly(stop);
    stop->setAttribute(Qt::WA_TransparentForMouseEvents);
    stop->setAttribute(Qt::WA_NoSystemBackground);
    return stop;
}

QWidget* stopOfRole(QWidget* window, const char* role) {
    for (QWidget* stop : tabStops(window))
        if (stop->property(kRoleProperty).toByteArray() == role) return stop;
    return nullptr;
}

void releaseFocusWithin(QWidget* panel) {
    if (QWidget* focused = QApplication::focusWidget(); focused && panel->isAncestorOf(focused)) focused->clearFocus();
}

QWidget* cardHoldingKeys(const QWidget* window) { return window ? heldBy(window) : nullptr; }

namespace {

// The presses of the left button on one widget, seen before the widget takes them.
class PressFollower : public QObject {
public:
    explicit PressFollower(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool held() const { return held_; }

    bool eventFilter(QObject*, QEvent* e) override {
        const auto type = e->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
            type == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) held_ = type != QEvent::MouseButtonRelease;
        }
        return false;
    }

private:
    bool held_ = false;
};

PressFollower* followerOf(const QWidget* w) {
    // By type, not through Qt's meta-object cast: the follower declares no meta-object.
    for (QObject* child : w->children())
        if (auto* f = dynamic_cast<PressFollower*>(child)) return f;
    return nullptr;
}

} // namespace

void followPresses(QWidget* w) {
    if (w && !followerOf(w)) new PressFollower(w);
}

bool heldByUser(const QWidget* w) {
    if (!w) return false;
    const auto inside = [w](const QWidget* other) { return other && (other == w || w->isAncestorOf(other)); };
    const PressFollower* presses = followerOf(w);
    return (presses && presses->held()) || inside(QWidget::mouseGrabber()) || inside(QApplication::focusWidget());
}

} // namespace orvane

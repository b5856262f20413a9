#include "KeyHandling.h"

#include "rules/KeyRules.h"

#include "editor/ControlKeys.h"
#include "editor/Typing.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace orvane::KeyHandling {

namespace {

// Off unless asked for (QT_LOGGING_RULES="orvane.keys.debug=true"): says when the start-up's
// end of typing has run, so that a run driven from outside knows what it types from then
// on stays typed.
Q_LOGGING_CATEGORY(keysLog, "orvane.keys", QtWarningMsg)

// Windows whose keys are their own: dialogs.
bool leftAlone(const QWidget* window) { return !window || qobject_cast<const QDialog*>(window); }

// Side windows (marked, or the guide window by its title) keep Ctrl+C and Ctrl+V for
// their own text; the plain keys (Space, the arrows, Delete, M) act there as anywhere.
bool isSideWindow(const QWidget* window) {
    return window && (window->property(kSideWindowProperty).toBool() ||
                      window->windowTitle() == QStringLiteral("Guide for Your AI"));
}

class KeyFilter : public QObject {
public:
    KeyFilter(ProjectModel& project, QObject* parent) : QObject(parent), project_(&project) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            if (auto* widget = qobject_cast<QWidget*>(object))
                return filterKey(widget, static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::MouseButtonPress:
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && clickRule(widget)) clicked_ = widget;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (clicked_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // Once the click has acted (a segment is chosen on the release, and only the
                // chosen one is a stop).
                QTimer::singleShot(0, this, [clicked = clicked_] { focusClicked(clicked); });
                clicked_ = nullptr;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Key identity of a press, so the key press that follows a handled shortcut override
    // is swallowed without acting twice.
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp;
        bool operator==(const Press&) const = default;
    };

    bool filterKey(QWidget* widget, QKeyEvent* event) {
        if (QWidget* card = cardHoldingKeys(widget->window())) return cardKey(card, event);
        const Press press{event->key(), event->modifiers(), event->timestamp()};
        if (event->type() == QEvent::KeyPress) {
            const bool handledAsOverride = handled_ == press;
            handled_.reset();
            if (handledAsOverride) return true;
            return keyRules(widget, event);
        }
        // A shortcut override: taking the key here keeps a menu shortcut from firing, and
        // the key press that follows is swallowed.
        if (!keyRules(widget, event)) return false;
        handled_ = press;
        // The key press follows at once; should it never come, forget the override.
        QTimer::singleShot(0, this, [this] { handled_.reset(); });
        event->accept();
        return true;
    }

    // While a card holds its window's keys (the export's progress card), a key does only
    // what the card offers: Space and Return press its focused button, Escape cancels, Tab
    // and F6 stay among its stops. No shortcut of the window's menus fires and no key rule
    // acts on the project behind it; a field the user clicked meanwhile still takes what is
    // typed into it. Returns whether the key was swallowed.
    static bool cardKey(QWidget* card, QKeyEvent* event) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken: the key comes as a plain key press, never as a shortcut.
            event->accept();
            return true;
        }
        const QWidget* focus = card->window()->focusWidget();
        if (focus && !card->isAncestorOf(focus) && isTextEditor(focus)) return false;
        const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_F6: return mods != Qt::NoModifier;
        default: return true;
        }
    }

    // Runs the key rules; returns whether the key was taken (swallowed).
    bool keyRules(QWidget* widget, QKeyEvent* event) {
        if (!project_) return false;
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
        QWidget* window = widget->window();
        if (leftAlone(window)) return false;

        const auto typed = typedText(window);
        // A number is read as the field being typed in reads it, in its locale.
        const QWidget* field = window->focusWidget();
        const auto decision =
            KeyRules::decide(event->key(), event->modifiers(), typed, field ? field->locale() : QLocale());
        // A focused control with its own meaning of the key (the ruler's Delete) takes it.
        if (decision.command != KeyRules::Command::none && ownsKey(field, *event)) return false;
        if (isSideWindow(window) &&
            (decision.command == KeyRules::Command::copyKey || decision.command == KeyRules::Command::pasteKeys))
            return false;
        ProjectModel& project = *project_;
        switch (decision.command) {
        case KeyRules::Command::none:
            return false;
        case KeyRules::Command::playPause:
            if (decision.endTyping) endTyping(window);
            if (!event->isAutoRepeat()) {
                if (project.isPlaying())
                    project.pause();
                else
                    project.play();
            }
            return true;
        case KeyRules::Command::stepFrames: {
            project.pause();
            const double start = project.snap(project.time());
            project.seek(start + static_cast<double>(decision.frames) / std::max(project.fps(), 1));
            return true;
        }
        case KeyRules::Command::remove: {
            if (const auto link = project.selectedLinkID(); link && project.panelMode() == PanelMode::audio) {
                unlink(project, *link);
                return true;
            }
            const auto picked = project.pickedKey();
            if (!picked) return false;
            picked->layer->removeKey(picked->param, picked->key.id, project.time());
            project.setSelectedKey(std::nullopt);
            return true;
        }
        case KeyRules::Command::addMarker:
            project.addMarker(project.time());
            return true;
        case KeyRules::Command::copyKey: {
            const auto picked = project.pickedKey();
            if (!picked) return false;
            project.copyKeys(*picked->layer, picked->param, picked->key.id);
            return true;
        }
        case KeyRules::Command::pasteKeys:
            return project.pasteKeysAtPlayhead();
        }
        return false;
    }

    // A left click on anything but a text field ends typing in its window; the click
    // itself always goes on to its widget. True when it ended typing.
    static bool clickRule(QWidget* hit) {
        QWidget* window = hit->window();
        if (!typedText(window) || isTextControl(hit)) return false;
        return endTyping(window);
    }

    // The control a click that ended typing acted on takes the focus the field gave up, so
    // the focus shows there and Tab goes on from it; unless something took it meanwhile.
    static void focusClicked(const QPointer<QWidget>& clicked) {
        if (!clicked) return;
        QWidget* window = clicked->window();
        if (QWidget* focus = window->focusWidget(); focus && focus != window) return;
        for (QWidget* w = clicked; w && w != window; w = w->parentWidget()) {
            if (!isTabStop(w)) continue;
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
    }

    QPointer<ProjectModel> project_;
    std::optional<Press> handled_;
    QPointer<QWidget> clicked_; // pressed by a click that ended typing, until its release
};

KeyFilter* g_filter = nullptr;
QMetaObject::Connection g_firstWindow;

QWidget* widgetOf(QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window) return w;
    }
    return nullptr;
}

} // namespace

bool isInstalled() { return g_filter != nullptr; }

void install(ProjectModel& project) {
    if (g_filter || !qApp) return;
    g_filter = new KeyFilter(project, qApp);
    qApp->installEventFilter(g_filter);

    // The first window to become active may have handed the focus to its first field on
    // its own; that field is not being typed in. Checked a turn later, once the window
    // has placed its focus.
    g_firstWindow = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, g_filter, [](QWindow* window) {
        if (!window) return;
        QObject::disconnect(g_firstWindow);
        QPointer<QWidget> widget = widgetOf(window);
        QTimer::singleShot(0, g_filter, [widget] {
            if (widget) endTyping(widget.data());
        });
    });

    QTimer::singleShot(400, g_filter, [] {
        endTyping();
        qCDebug(keysLog, "%s", kStartUpTypingEnded);
    });
}

} // namespace orvane::KeyHandling

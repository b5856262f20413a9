#include "Typing.h"

#include "model/ShownText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimer>

namespace orvane {

namespace {

constexpr char kRestName[] = "orvaneFieldRest";

// The rest of one field (see Typing.h): a child of the field, made the first time it rests.
class FieldRest : public QObject {
public:
    explicit FieldRest(QLineEdit* field) : QObject(field), field_(field) {
        setObjectName(QLatin1String(kRestName));
        field->installEventFilter(this);
    }

    bool resting() const { return resting_; }

    void rest() {
        if (resting_) return;
        resting_ = true;
        // Read-only, a line edit shows no text cursor and takes no typing: a key that
        // types wakes the field first (below).
        ownReadOnly_ = field_->isReadOnly();
        field_->setReadOnly(true);
        field_->deselect();
        field_->update();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (!resting_) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // The window losing and taking back the keyboard (another window, a dialog, a
            // menu over it) keeps the rest: the field is left only for another control.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) end(false);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            end(false);
            break;
        case QEvent::KeyPress:
            if (types(*static_cast<QKeyEvent*>(event))) end(true);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A key that edits the text: a character typed without Ctrl, Alt or Meta, Backspace or
    // Delete. (The window's own keys, M among them, never get here while the field rests.)
    static bool types(const QKeyEvent& key) {
        if (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) return true;
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = key.text();
        return !text.isEmpty() && text.front().isPrint();
    }

    void end(bool typing) {
        resting_ = false;
        field_->setReadOnly(ownReadOnly_);
        if (typing) field_->selectAll();
        field_->update();
    }

    QLineEdit* field_;
    bool resting_ = false;
    bool ownReadOnly_ = false;
};

FieldRest* restOf(const QWidget* w) {
    return w ? dynamic_cast<FieldRest*>(w->findChild<QObject*>(QLatin1String(kRestName), Qt::FindDirectChildrenOnly))
             : nullptr;
}

} // namespace

bool isResting(const QWidget* w) {
    const FieldRest* rest = restOf(w);
    return rest && rest->resting();
}

void restField(QLineEdit* field) {
    if (!field || field->window()->focusWidget() != field) return;
    FieldRest* rest = restOf(field);
    if (!rest) rest = new FieldRest(field);
    rest->rest();
}

void restOnReturn(QLineEdit* field) {
    if (!field) return;
    QObject::connect(field, &QLineEdit::returnPressed, field, [field] {
        // After the commit the Return made (the field's editingFinished comes after it).
        QTimer::singleShot(0, qApp, [f = QPointer<QLineEdit>(field)] {
            if (f) restField(f);
            endTyping();
        });
    });
}

bool isTextEditor(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

bool isTextControl(const QWidget* widget) {
    for (int level = 0; widget && level < 4; ++level, widget = widget->parentWidget()) {
        if (isTextEditor(widget)) return true;
    }
    return false;
}

std::optional<QString> typedText(const QWidget* window) {
    if (!window) return std::nullopt;
    const QWidget* focus = window->focusWidget();
    if (isResting(focus)) return std::nullopt;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return plain->toPlainText();
    return std::nullopt;
}

bool endTyping(QWidget* window) {
    if (!window) return false;
    QWidget* focus = window->focusWidget();
    if (!isTextEditor(focus) || isResting(focus)) return false;
    const bool hadFocus = focus->hasFocus();
    // The window itself takes the focus, so that activating it again later does not hand
    // the focus back to its first field.
    window->setFocus(Qt::OtherFocusReason);
    // A window that is not the active one keeps only a remembered focus widget, and
    // moving it sends no focus-out; send one so the edit ends the same way.
    if (!hadFocus) {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focus, &out);
    }
    return true;
}

void endTyping() {
    // Ending an edit may run a field's commit, which may close or rebuild windows.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows.append(w);
    for (const auto& w : windows) {
        if (w) endTyping(w.data());
    }
}

namespace {

// Remembers a field's text when typing starts in it; Escape puts it back.
class EscapeRestores : public QObject {
public:
    EscapeRestores(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write)
        : QObject(field), field_(field), read_(std::move(read)), write_(std::move(write)) {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            before_ = field_->text();
            whole_ = read_ ? read_() : before_;
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !field_->hasFocus()) return false;
        // The field may show a name cut: what was typed is undone by the whole name.
        if (field_->text() != before_ || (read_ && read_() != whole_)) {
            field_->setText(before_);
            if (write_) write_(whole_);
        }
        restField(field_);
        return true;
    }

private:
    QLineEdit* field_;
    std::function<QString()> read_;
    std::function<void(const QString&)> write_;
    QString before_;
    QString whole_;
};

} // namespace

void escapeRestores(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write) {
    if (field) new EscapeRestores(field, std::move(read), std::move(write));
}

void showName(QLineEdit* field, const QString& name) {
    if (!field || (field->hasFocus() && !isResting(field))) return;
    const QString shown = boundedStart(name, kEditedNameMax);
    if (field->text() == shown) return;
    const QSignalBlocker block(field);
    field->setText(shown);
}

} // namespace orvane

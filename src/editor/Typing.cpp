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
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return line->text();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return text->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return plain->toPlainText();
    return std::nullopt;
}

bool endTyping(QWidget* window) {
    if (!window) return false;
    QWidget* focus = window->focusWidget();
    if (!isTextEditor(focus)) return false;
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
        endTyping(field_->window());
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
    if (!field || field->hasFocus()) return;
    const QString shown = boundedStart(name, kEditedNameMax);
    if (field->text() == shown) return;
    const QSignalBlocker block(field);
    field->setText(shown);
}

void endTypingLater() {
    if (!qApp) return;
    QTimer::singleShot(0, qApp, [] { endTyping(); });
}

} // namespace orvane

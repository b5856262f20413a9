#pragma once
// Typing versus commanding. A window is "typing" while its focus widget is a text-editing
// widget (a line edit, including a spin box's or combo box's, a text edit or a plain text
// edit); the application-wide keys read the typed text and the number fields end typing
// through here.

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QObject;
class QWidget;

namespace orvane {

// True for the widgets that take typed text: QLineEdit, QTextEdit, QPlainTextEdit.
bool isTextEditor(const QObject* object);

// True when the widget or one of its three nearest ancestors is a text-editing widget, so
// a click on a field's frame or inner parts counts as a click into the field.
bool isTextControl(const QWidget* widget);

// The text being typed in `window` (its focus widget's whole text), or nothing when the
// window's focus widget is not a text-editing widget. Null window: nothing.
std::optional<QString> typedText(const QWidget* window);

// Ends typing in one window: when its focus widget is a text-editing widget, the window
// itself takes the focus and the field loses it the way leaving it does (so a number field
// commits what was typed), even when the window is not the active one. Returns whether
// typing was ended.
bool endTyping(QWidget* window);

// Ends typing in every top-level window of the application.
void endTyping();

// A name field that writes as the user types: Escape puts back the text it had when
// typing began and the name `read` gave then (writing that through `write`, so the model
// has the whole name again, also one the field showed cut) and ends typing.
void escapeRestores(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write);

// Shows `name` in a name field unless the field is being typed in: the whole name, or, for
// one longer than anyone types (only a file holds one), its start and "…", so the field
// never lays out megabytes. The field holds what it shows: the name in the model stays
// whole until the user edits the field, and an edit replaces the whole name.
void showName(QLineEdit* field, const QString& name);

// Queues endTyping() for a later turn of the event loop, after the current event has
// been handled (a field's Return handler must not take its own focus away mid-event).
void endTypingLater();

} // namespace orvane

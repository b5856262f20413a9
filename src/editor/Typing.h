#pragma once
// Typing versus commanding. A window is "typing" while its focus widget is a text-editing
// widget (a line edit, including a spin box's or combo box's, a text edit or a plain text
// edit) that is not at rest (below); the application-wide keys read the typed text and the
// number fields end typing through here.
//
// A field whose typing a key ended (Return commits, Escape gives up) keeps the focus, at
// rest, so its ring stays where the keyboard is and Tab goes on from it: it shows its value
// as a field without the focus does, no text cursor blinks in it, and the window's keys act
// as when nothing is typed (Space plays, the arrows step frames, M adds a marker). A key
// that types a character, Backspace, Delete or a click in it starts typing in it again,
// its whole text selected so that what is typed replaces it. Leaving it ends the rest.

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
// window's focus widget is not a text-editing widget, or is one at rest. Null window:
// nothing.
std::optional<QString> typedText(const QWidget* window);

// Ends typing in one window: when its focus widget is a text-editing widget being typed
// in, the window itself takes the focus and the field loses it the way leaving it does (so
// a number field commits what was typed), even when the window is not the active one. A
// field at rest keeps the focus. Returns whether typing was ended.
bool endTyping(QWidget* window);

// Ends typing in every top-level window of the application.
void endTyping();

// A name field that writes as the user types: Escape puts back the text it had when
// typing began and the name `read` gave then (writing that through `write`, so the model
// has the whole name again, also one the field showed cut) and ends typing, the field at
// rest.
void escapeRestores(QLineEdit* field, std::function<QString()> read, std::function<void(const QString&)> write);

// Shows `name` in a name field unless the field is being typed in: the whole name, or, for
// one longer than anyone types (only a file holds one), its start and "…", so the field
// never lays out megabytes. The field holds what it shows: the name in the model stays
// whole until the user edits the field, and an edit replaces the whole name.
void showName(QLineEdit* field, const QString& name);

// Ends typing in `field`, which has the focus of its window, the field at rest (above).
// Nothing for a field without its window's focus.
void restField(QLineEdit* field);
// Whether `w` is a field at rest.
bool isResting(const QWidget* w);
// Return in `field` ends typing on a later turn, after the commit: the field, when it
// still has its window's focus, at rest, and every other window as endTyping() does.
void restOnReturn(QLineEdit* field);

} // namespace orvane

#pragma once
// Helpers of the editor's widget tests: event-loop turns, pixel counts on grabbed images,
// popup menus, and the two ways the layer objects get replaced (undo and open).

#include "model/ProjectModel.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <functional>

class QColorDialog;
class QLineEdit;
class QMenu;
class QWidget;

namespace orvane::test {

// Lets queued refreshes run (coalesced refreshes take one turn, nested ones two).
void turns(int n = 3);

// Pixels of `image` inside `rect` (logical coordinates) within `tolerance` of `color`
// in each channel.
int countColor(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 24);
QImage grabImage(QWidget* w);
// Pixels inside `rect` tinted towards the accent (blue well above green), however faint.
int countAccentTint(const QImage& image, const QRect& rect);

// The popup menu open now, and its action texts ("|" for separators, "-" suffix when
// disabled, "*" suffix when checked).
QMenu* openPopup();
QStringList menuLines(const QMenu* menu);
// Triggers the action with this text of the menu or its submenus; false when none.
bool triggerMenu(QMenu* menu, const QString& text);
void closePopups();

// Shows `window` and makes it the active window, so fields can take the focus.
bool showActive(QWidget* window);
// Types `text` over the whole content of a line edit (taking the focus), without committing.
void typeInto(QLineEdit* field, const QString& text);
// The same, then Return.
void typeAndCommit(QLineEdit* field, const QString& text);

// Replaces every layer object by a copy, as undo does (through History).
void undoLike(ProjectModel& project);
// Commits the state, runs `edit`, then undoes it through the project's History.
void editThenUndo(ProjectModel& project, const std::function<void()>& edit);
// Writes the project to a file and opens it again through applyProject.
void reopen(ProjectModel& project);

// The ways a visit of a colour dialog ends: Escape, its Cancel or OK button, or closing
// its window.
enum class DialogEnd { escape, cancel, ok, close };
const char* dialogEndName(DialogEnd how);
// Ends the visit of an open colour dialog that way, as the user would.
void endDialog(QColorDialog* dialog, DialogEnd how);

} // namespace orvane::test

#pragma once
// The keys a Qt user expects on a focused control, where they leave the program's own
// keys alone (Space plays, the arrows step frames: the application-wide key rules take
// those first). Return or Enter presses the focused button, toggles the focused box and
// chooses the focused segment; Alt+Down or F4 opens the focused menu button's menu, as
// they open a list (a pop-up list takes them itself, and Up and Down choose in it). A menu
// opened by keys starts on its current item (the one checked, or the one the button's
// title names), as a list does, so the first Down does not choose the top entry. Dialogs keep
// their own keys (Return presses their default button).
//
// And the mark of the focus: every stop of a window (WindowTabbing.h) shows a ring in the
// accent just inside its edge while it has the focus, whichever way it got it; the
// window, a scroll area or a popup holding the focus shows none. A scroll area of controls
// takes no focus from a click, so a click on a control in it leaves the focus where the
// click rules put it (with the control, once a click ends typing).

#include <functional>

class QKeyEvent;
class QWidget;

namespace orvane {

// Installs both, once per application (theme::apply and the main window do).
void installControlKeys();

// A control whose own meaning of a key comes before the window's (on the focused ruler,
// Delete removes the marker at the playhead, not the picked keyframe): while it has the
// focus, the application-wide keys leave a key `owns` says yes to, to the control.
void ownKeys(QWidget* control, std::function<bool(const QKeyEvent&)> owns);
// Whether the focused control `focus` takes `key` as its own.
bool ownsKey(const QWidget* focus, const QKeyEvent& key);

// The ring on the focused stop now, or null (tests).
QWidget* focusRing();

} // namespace orvane

#pragma once
// Tab and Shift+Tab walk every control of a window in reading order: the window's regions
// (the toolbar, the layers list, the canvas, the side column, the bottom panel) in their
// reading order, and within each region its controls row by row, left to right
// (TabOrder). A group (a region, a scroll area, a card) keeps its controls together, in
// the group's own place. Past the last control Tab goes round to the first; F6 and
// Shift+F6 go to the first control of the next or the previous region.
//
// A stop is a visible, enabled control that takes the focus by Tab (its focus policy has
// Qt::TabFocus), or a text field: the fields take the focus from a click only, so that a
// window's activation, which follows Qt's own chain, never parks the focus in one. A
// plain scroll area is no stop; the controls in it are, and the stop reached is scrolled
// into view in every scroll area around it. The field left commits what was typed (its
// focus-out); the field reached has its whole text selected, so typing replaces it.
//
// When the window itself holds the focus (typing ended, or the focused control went
// away), Tab goes on from the last stop that had the focus, from its place if it is gone
// (a button hidden once pressed).

#include <QList>
#include <QRect>

class QWidget;

namespace orvane {

// Marks `w` as a group whose stops are walked together (see above). Scroll areas are
// groups of their own.
void markTabGroup(QWidget* w);

// Marks `w` as a group that floats over a view it edits (the curves' key bar over the
// plot): it comes after the other stops and groups of the group around it, wherever it
// lies, as what it edits is chosen in that view first.
void markFloatingTabGroup(QWidget* w);

// Marks `w`, a scroll area, as no group: its controls belong to the groups around it (a
// window's whole content in a view that scrolls only on a screen too small for it).
void markNoTabGroup(QWidget* w);

// Walks the stops of `group` right after those of `anchor` (or after `anchor` itself, a
// stop), wherever the two lie in the window: the link bar comes after the card whose row
// its link moves, so Tab goes on from that row to the bar. A null anchor, or one that is
// not shown, leaves the group in its own place.
void walkTabGroupAfter(QWidget* group, QWidget* anchor);

// Whether `w` is a stop of its window, as shown now.
bool isTabStop(const QWidget* w);

// The stops of `window`, in the order Tab walks them.
QList<QWidget*> tabStops(QWidget* window);

// Moves the focus in `from`'s window to the next stop (or the previous one), for a
// focusNextPrevChild override. Called by Qt also when the focused control is hidden or
// disabled: then the window itself takes the focus (no other control takes it on its
// own). False only for a window without stops.
bool focusNextStop(QWidget* from, bool next);

// Controls other than the fields are reached by Tab and never take the focus from a
// click (Qt::TabFocus): a click acts and leaves the focus where it was.
void tabFocusOnly(QWidget* control);

// F6 and Shift+F6: the first stop of the next (previous) region of `window`. False when
// no other region has a stop.
bool focusNextRegion(QWidget* window, bool next);

// A panel being destroyed takes the focus from its field first, while the field's
// focus-out (which reads and writes through the panel) can still reach it; otherwise the
// window's hiding would hand that focus-out a panel already half gone.
void releaseFocusWithin(QWidget* panel);

// Scrolls every scroll area around `stop` so that the whole of it shows with a little room
// (only what is out of sight along a side where it is longer than the view), as Tab does
// for the stop it moves to.
void scrollIntoView(QWidget* stop);
// The same for `part` of `stop` (in its coordinates): a key stepped to in a row of keys.
void scrollIntoView(QWidget* stop, const QRect& part);

// A card over its window that holds the keyboard while it is up (the export's progress
// card): as it shows, its first stop takes the focus; Tab, Shift+Tab and F6 stay among its
// stops while it is shown; as it goes, the focus returns to the control that had it before
// (when that one cannot take it now, the window keeps the focus and Tab goes on from that
// control's place). A field clicked while the card is up keeps the focus it took.
void holdFocusWhileShown(QWidget* card);

// The card holding `window`'s keyboard now (holdFocusWhileShown), or null.
QWidget* cardHoldingKeys(const QWidget* window);

// `w` (a row, a card) follows the presses of the pointer's left button on itself: it is
// held from a press until that button is let go, however far its view scrolls meanwhile.
// (Qt names no mouse grabber during a press and drag, only for an explicit grab.)
void followPresses(QWidget* w);

// The focus that follows an action. A control that goes away once its action is done (Add
// Audio once the sound is in, Done once the path is drawn) hands the focus on to the stop
// that now stands for what it did (the sound's row, "Draw on canvas"), so the ring stays
// where the keyboard is rather than leaving the window holding the focus. Such a stop is
// marked with a role; when a control given `handFocusOnHide` with the same role hides
// while it has the focus, the window's first stop of that role takes the focus once the
// views have followed the change (a later turn of the event loop), unless the focus went
// elsewhere meanwhile. Without one shown, the window keeps the focus and Tab goes on from
// the control's place, as for any control that goes away.
namespace focusRoles {
inline constexpr char sound[] = "sound";            // the project's sound (its row, its card)
inline constexpr char pathDrawing[] = "pathDrawing"; // drawing the selected layer's path
} // namespace focusRoles
void markFocusRole(QWidget* stop, const char* role);
void handFocusOnHide(QWidget* control, const char* role);
// The same hand-over for a control that is deleted rather than hidden: its owner calls it
// as it goes, when the control had the focus.
void handFocusOnLater(QWidget* window, const char* role);
// The window's first stop of `role` shown now, in Tab order; null for none.
QWidget* stopOfRole(QWidget* window, const char* role);

// A stop lying over a part of a view drawn for the pointer that stands for something (the
// sound's row): reached by Tab, never by a click, it lets every pointer event through to the
// view below and paints nothing; the focus ring, its child, marks the part. Its owner
// places it.
QWidget* overlayStop(QWidget* parent);

// Whether `w` or a widget inside it has the focus or the pointer's drag (a press on `w`
// that it follows, or an explicit grab): a view that drops the widgets of what it
// scrolled far away keeps such a one until the user lets it go.
bool heldByUser(const QWidget* w);

} // namespace orvane

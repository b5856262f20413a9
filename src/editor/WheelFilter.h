#pragma once
// The wheel scrolls the panel under the pointer; it edits a control (a slider, a pop-up
// picker, a segmented control, a number field) only once the user has focused that
// control by clicking it. A stray turn of the wheel while scrolling a panel must never
// change the project. The kit's control factories apply the rule to every control they
// make, so each panel gets it without doing anything.
//
// The turns of the wheel come in gestures: a gesture lasts until the wheel rests for
// kWheelRestMs, a mouse button or a key is pressed, or the control it edits loses the focus. What the first turn of a gesture
// does, the whole gesture does: a gesture that began by scrolling keeps scrolling when a
// focused control arrives under the pointer, and one that began on a focused control
// edits only that control and scrolls nothing. The edits of one gesture are one undo step.

class QWidget;

namespace orvane {

// How long the wheel rests before its next turn starts a new gesture.
inline constexpr int kWheelRestMs = 500;

// Lets a click focus `control` and the wheel never (a control that could be tabbed
// into still can), and passes every wheel event of a gesture it did not begin on to its
// parents, so the scrolling panel under it scrolls.
void wheelOnlyWhenFocused(QWidget* control);

// Whether a wheel gesture is going on now (tests).
bool wheelGestureActive();

} // namespace orvane

#pragma once
// The wheel scrolls the panel under the pointer; it edits a control (a slider, a pop-up
// picker, a segmented control, a number field) only once the user has focused that
// control by clicking it. A stray turn of the wheel while scrolling a panel must never
// change the project. The kit's control factories apply the rule to every control they
// make, so each panel gets it without doing anything.

class QWidget;

namespace orvane {

// Lets a click focus `control` and the wheel never (a control that could be tabbed
// into still can), and passes every wheel event it gets while unfocused on to its
// parents, so the scrolling panel under it scrolls.
void wheelOnlyWhenFocused(QWidget* control);

} // namespace orvane

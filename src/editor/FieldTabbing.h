#pragma once
// Tab and Shift+Tab in a side panel walk its fields (the text fields: the layer's name and
// the number fields) in reading order, from the top and left to right within a row, going
// round at either end. A field in a folded section, a hidden row or a disabled group is
// not a stop. The field left commits what was typed, as on Return (its focus-out commit);
// the field reached has its whole text selected, so typing replaces it.
//
// The fields stay out of the window's own Tab chain (they take the focus from a click,
// `clickFocusOnly`): a window's activation follows that chain, and must never park the
// focus in a field nobody is typing in. A panel runs this walk from its
// focusNextPrevChild, which Qt calls for Tab in any of its widgets.

class QScrollArea;

namespace orvane {

// Moves the focus from the panel's focus widget (a field, a slider, a picker, or none) to
// the next field, or the previous one, and scrolls it into view. False when the panel
// shows no field.
bool tabToField(QScrollArea* panel, bool next);

// A panel being destroyed takes the focus from its field first, while the field's
// focus-out (which reads and writes through the panel) can still reach it; otherwise the
// window's hiding would hand that focus-out a panel already half gone.
void releaseFieldFocus(QScrollArea* panel);

} // namespace orvane

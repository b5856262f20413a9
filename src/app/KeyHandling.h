#pragma once
// The application-wide keys and the focus rules around typing.
//
// One event filter on the application object decides for every key press whether the user
// is typing (the key goes to the field) or commanding (the key goes to the project), by
// the rules of KeyRules.h: Space plays and pauses, the arrows step one or ten frames, M
// adds a marker, Delete removes the picked keyframe or the selected sound link, Ctrl+C and
// Ctrl+V copy and paste keyframes. A shortcut of a menu that would take the same key sees
// it only when the rules let it continue. A focused control that owns a key (ownKeys in
// editor/ControlKeys.h: the ruler's Delete) takes it first. Open popups and menus, modal
// dialogs and dialog windows are left alone. While a card holds a window's keys (the
// export's progress card) the keys there do only what the card offers (its button, Escape,
// Tab and F6): neither the rules nor the menus' shortcuts act on the project behind it. In
// side windows (the guide window) Ctrl+C and Ctrl+V keep their text meaning, while the
// plain keys act as anywhere (a focused button there never takes Space).
//
// Around it: a left click outside a text field ends typing in its window; the first window
// to become active loses a text focus it got on its own; and typing ends in every window
// 0.4 s after installing.

class QWidget;

namespace orvane {

class ProjectModel;

namespace KeyHandling {

// A window with this dynamic property set to true is a side window: Ctrl+C and Ctrl+V
// are its own (its text can be copied); Space and the other plain keys act on the project
// as in the editor. A window titled "Guide for Your AI" counts as one too.
inline constexpr char kSideWindowProperty[] = "orvaneSideWindow";

// Written, once the delayed end of typing has run, to the "orvane.keys" logging category
// (its debug messages, off unless the environment turns them on).
inline constexpr char kStartUpTypingEnded[] = "the start-up's end of typing has run";

// Installs the filter, the click rule, the first-active-window rule and the delayed end of
// typing, acting on `project` (which must outlive the application object, or the rules do
// nothing once it is gone). Needs a QApplication. Only the first call in a process acts.
void install(ProjectModel& project);
bool isInstalled();

} // namespace KeyHandling
} // namespace orvane

#pragma once
// What the user holds open in the program now: a menu or another popup, a modal dialog,
// or a mouse button pressed (a click or a drag under way). Nothing changes the project
// under the user's hand: what a worker gives back for it (a file read, a sound loaded or
// read again) and the files handed over to the window wait while the user holds
// something, and are applied once it has closed or been let go. Otherwise a new project
// would rebuild the rows and cards under an open menu or a drag.

namespace orvane {

bool userHoldsSomething();

} // namespace orvane

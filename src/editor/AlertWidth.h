#pragma once
// An alert wide enough for its title. A window manager's title bar shows the title beside
// its buttons and the window's icon, and a message box sized for its text alone leaves the
// title too little room there: "Check for Updates" showed as "Check for U…s".

class QMessageBox;

namespace orvane {

// Makes `box` at least alertLeastWidth of its title, measured in its font made bold. The
// box's layout holds that width, so the box's own sizing, which takes its width from its
// layout when it shows, keeps it. Call it once the box has its texts, icon and buttons: a
// new text or icon lays the box out afresh.
void keepTitleWhole(QMessageBox& box);

} // namespace orvane

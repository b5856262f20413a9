/*
 * Asks Qt afresh on each call and stores nothing.
 */
#include "editor/UserHold.h"

#include <QApplication>

namespace orvane {

bool userHoldsSomething() {
    // A button counts as held until Qt processes its release.
    return QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr ||
           QGuiApplication::mouseButtons() != Qt::NoButton;
}

} // namespace orvane

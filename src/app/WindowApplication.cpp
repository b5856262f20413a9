#include "WindowApplication.h"

#include "editor/Watch.h"

#include <QEvent>

namespace orvane {

namespace {

// The input that changes the window, as it reaches a top-level window from the display
// (a key's or a click's whole delivery is inside it), or a shortcut as it reaches its
// action (a key a shortcut takes never reaches the window).
bool endsAnInput(const QObject* receiver, const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return receiver->isWindowType();
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowApplication::WindowApplication(int& argc, char** argv) : QApplication(argc, argv) {
    Coalescer::setTurnShare(Coalescer::kWindowTurnShare);
}

bool WindowApplication::notify(QObject* receiver, QEvent* event) {
    const bool input = endsAnInput(receiver, event);
    const bool result = QApplication::notify(receiver, event);
    if (input) Coalescer::flushAll();
    return result;
}

} // namespace orvane

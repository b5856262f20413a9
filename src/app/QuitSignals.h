#pragma once
// SIGTERM and SIGINT end the windowed program the way closing its window does (the
// session is written), so a logout or Ctrl+C loses nothing.

namespace orvane {

// Routes the two signals to QCoreApplication::quit() on the event loop.
void quitOnTerminationSignals();

} // namespace orvane

#pragma once
// SIGTERM, SIGINT and SIGHUP end the windowed program the way closing its window does
// (the session is written), so a logout, Ctrl+C or closing the terminal that started it
// loses nothing. A SIGHUP ignored at start (nohup) stays ignored.

namespace orvane {

// Routes the signals to QCoreApplication::quit() on the event loop.
void quitOnTerminationSignals();

} // namespace orvane

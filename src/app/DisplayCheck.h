#pragma once
// The editor window needs a display. Without one Qt ends the process with an abort; the
// program says instead, in an "error: " line on standard output (where every run's
// error lines go), that there is none, and ends with status 1.

#include <QtGlobal>

#include <optional>
#include <string>

namespace orvane {

// Why no display can be there, asked before Qt is: no platform chosen (QT_QPA_PLATFORM)
// and no display named (DISPLAY, WAYLAND_DISPLAY). None when there may be one.
std::optional<std::string> missingDisplay();

// The line that says so: "error: no display for the editor window: " and `why`.
std::string noDisplayLine(const std::string& why);

// While it lives, a platform that fails to start (a display named but not there) ends
// the process with status 1 and noDisplayLine() with the platform's own reason, instead
// of Qt's abort. The platform's messages of that time are held and, unless it failed,
// handed on at the end. One at a time.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace orvane

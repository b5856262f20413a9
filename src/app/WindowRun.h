#pragma once
// The windowed program and the headless window snapshot.

#include "CommandLine.h"
#include "Headless.h"

#include <chrono>

class QApplication;

namespace orvane {

class FilePanels;
class ProjectModel;

// What every run with the editor's widgets sets up on its application: the names the
// preferences live under, the name the window titles end in, the theme, the icons, and
// FFmpeg's log off.
void prepareApplication(QApplication& app);

// The one project of the windowed program, made on first use.
ProjectModel& sharedProject();

// The windowed program: start-up once, the editor window, menus, files handed over on
// the command line or by a later start, the session written at quit. Returns when the
// window has closed. While another windowed Orvane runs on the same session file, this
// start hands its files to it and returns without an editor window (a long wait is told
// in a small note of its own).
int runWindow(int argc, char** argv, const Args& args);

// The window's project reads the files it opens on a thread of its own (ProjectOpening),
// and takes what was read only while the user holds nothing open (no dialog, menu or
// popup, no mouse button held: userHoldsSomething).
void openFilesInBackground(ProjectModel& project);

// Start-up, once per process: what killed exports left is removed, session saving on,
// sounds loading and files opening in the background, the session restored, housekeeping
// on. The windowed program runs it before its window shows.
void startUp(ProjectModel& project);

// How long quitting waits for the sound layer's threads it told to stop.
inline constexpr std::chrono::milliseconds kQuitWaitForWorkers{3000};

// Quitting: a last housekeeping step and the session file written (a sound still loading
// keeps its path in it), then any load and any file still being read given up, waiting at most `waitForWorkers` for the
// threads told to stop; a running movie export is cancelled first and leaves nothing
// behind. False when a thread still runs: the process then ends without it.
bool shutDown(ProjectModel& project, std::chrono::milliseconds waitForWorkers = kQuitWaitForWorkers);

// The end of the windowed program, once runWindow() returned `status`: `status`, when
// every sound worker has ended. A worker that quitting waited for in vain (a read held in
// the kernel by a share that dropped) neither keeps the process nor runs into its static
// destruction: the session is written, so the process ends at once with `status`.
int endWindowRun(int status);

// The headless snapshot of the main window for the demo project at 1360 × 900; the set-up
// flags' unused values go to `warn`.
int runSnapshot(const Args& args, const std::string& path, const LinePrinter& print = printLine,
                const LinePrinter& warn = printErrorLine);

} // namespace orvane

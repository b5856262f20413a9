#pragma once
// The headless runs: one frame rendered to PNG, and the renderer's timing run.

#include "CommandLine.h"
#include "Terminal.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace orvane {

// Writes a headless run's result to `path` (relative to the current folder) through a
// temporary file, so a failed write leaves an earlier file whole and no partial one, and
// prints "wrote ", the path and `what` in brackets. On failure prints "error: ", the path
// and the reason, and returns false: also for a name that is not UTF-8 (it could not be
// written under that name) and for a target that is not a regular file (a device or a
// named pipe stays what it is), and a file the user may not write. A file written whose
// folder could not be synced is written, and `warn` gets a line that says so, naming the
// file as every save does. The path is printed as given; `print` shows every byte of it
// as text (terminalText).
bool writeOutputFile(const std::string& path, const QByteArray& bytes, const std::string& what, const LinePrinter& print,
                     const LinePrinter& warn);

// Renders the demo project (with the set-up flags, whose unused values go to `warn`) at
// its playhead to `path`. Returns the exit status.
int runFrame(const Args& args, const std::string& path, const LinePrinter& print = printLine,
             const LinePrinter& warn = printErrorLine);

// Makes the self test's work folder (with the folders above it) before any check runs:
// its path as text when it is a folder the run can write into; otherwise prints
// "error: ", the folder and the reason, and gives none. A name that is not UTF-8 is
// refused before anything is made, as every output's is: the checks name their files
// by text, and would write them under another name.
std::optional<QString> makeSelfTestFolder(const std::string& path, const LinePrinter& print = printLine);

// Times 30 renders of the demo project per screen-look preset at 1400 x 1400.
int runBench(const LinePrinter& print = printLine);

// Makes a headless run quiet and displayless: the offscreen platform unless one was
// chosen, and no messages from Qt or the media libraries.
void prepareHeadless();

} // namespace orvane

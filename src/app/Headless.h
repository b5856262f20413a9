#pragma once
// The headless runs: one frame rendered to PNG, and the renderer's timing run.

#include "CommandLine.h"

#include <functional>
#include <string>

namespace orvane {

// Where the headless runs print their lines (one whole line per call, no newline).
using LinePrinter = std::function<void(const std::string& line)>;
// Writes the line and a newline to standard output.
void printLine(const std::string& line);

// Renders the demo project (with the set-up flags) at its playhead to `path`.
// Returns the exit status.
int runFrame(const Args& args, const std::string& path, const LinePrinter& print = printLine);

// Times 30 renders of the demo project per screen-look preset at 1400 x 1400.
int runBench(const LinePrinter& print = printLine);

// Makes a headless run quiet and displayless: the offscreen platform unless one was
// chosen, and no messages from Qt or the media libraries.
void prepareHeadless();

} // namespace orvane

#pragma once
// Lines for the terminal: results on standard output, warnings and errors on standard
// error. Each call writes one whole line and flushes it, so lines of the two streams
// keep their order in a terminal.

#include <functional>
#include <string>

namespace orvane {

// Where a run prints its lines (one whole line per call, no newline).
using LinePrinter = std::function<void(const std::string& line)>;

// Writes the line and a newline to standard output.
void printLine(const std::string& line);

// Writes the line and a newline to standard error.
void printErrorLine(const std::string& line);

} // namespace orvane

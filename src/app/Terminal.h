#pragma once
// Lines for the terminal: results and "error: " lines on standard output, warnings and
// the window's notes on standard error. Each call writes one whole line and flushes it, so
// lines of the two streams keep their order in a terminal. Every line is printed as text:
// what it quotes from outside (a flag's value, a file's name, a reason read from a file)
// cannot move the cursor, retitle the terminal or begin a line of its own.

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// Where a run prints its lines (one whole line per call, no newline).
using LinePrinter = std::function<void(const std::string& line)>;

// `text` as the terminal shows it: control characters (C0, DEL and C1) escaped as \n, \r,
// \t, \xHH or \u00HH, bytes that are not UTF-8 as \xHH, and a backslash doubled, so that
// an escape shown stands for one character only (a name holding the four characters
// "\x1b" shows as "\\x1b", one holding an escape as "\x1b"); everything else as it is.
std::string terminalText(std::string_view text);

// Writes terminalText(line) and a newline to standard output.
void printLine(const std::string& line);

// Writes terminalText(line) and a newline to standard error.
void printErrorLine(const std::string& line);

} // namespace orvane

#pragma once
// What each word of the command line is to the run it asks for: a flag, a flag's value, or
// a file; and what the run leaves unused, said in "warning: " lines rather than silently
// (the run still goes on).

#include "CommandLine.h"

#include <string>
#include <vector>

namespace orvane {

// The words that name files, in order: neither a flag (a word beginning with "-"), nor
// the value of a known flag.
std::vector<std::string> fileWords(const Args& args);

// Whether a set-up flag changes only what the editor window shows (the side tab, the
// bottom panel's height, the timeline zoom, the selection, the path editor), which a
// frame does not draw.
bool onlyTheWindowShows(std::string_view flag);

// Whether `word` names a project file (".orvane" in any letter case).
bool namesProjectFile(std::string_view word);

// The "warning: " lines for what `run` leaves unused: an unknown flag; a flag given again
// (only its first counts); a run flag another one outranks, or one without its value; the
// set-up flags of a run that takes none, and those of the window given to a frame; files
// given to a run that opens none; and the
// files the window does not open besides the one it does (the first project file, else
// the first file). Values of set-up flags that do not parse are told by the set-up itself.
// None for "--help" and "--version".
std::vector<std::string> argumentWarnings(const Args& args, const Run& run);

} // namespace orvane

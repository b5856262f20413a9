#pragma once
// The system's own words for an error number ("No space left on device", "Permission
// denied"): the one way the program turns errno into text, for every message that quotes
// why the system refused something.

#include <QString>

namespace orvane {

// The system's text for `error` (an errno value), in the user's language where the system
// has one; never empty.
QString systemErrorText(int error);

// Why a file could not be looked at (a failed stat or open): "the file does not exist"
// where no file has that name, that a program holds it where a lease was not let go in
// the time waited (model/RegularFile), else the system's words ("Permission denied" for
// a folder that cannot be entered, "File name too long").
QString fileErrorText(int error);

} // namespace orvane

#pragma once
// The system's own words for an error number ("No space left on device", "Permission
// denied"): the one way the program turns errno into text, for every message that quotes
// why the system refused something.

#include <QString>

namespace orvane {

// The system's text for `error` (an errno value), in the user's language where the system
// has one; never empty.
QString systemErrorText(int error);

} // namespace orvane

#pragma once
// What "--help" and "--version" print.

#include <string>
#include <string_view>

namespace orvane {

// The usage: the text of share/usage.txt (the README's command-line section), built in.
std::string_view usageText();

// "Orvane" and the version.
std::string versionLine();

} // namespace orvane

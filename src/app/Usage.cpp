/*
 * Returns the built-in usage text and composes the version line.
 */
#include "Usage.h"

#include "AppInfo.h"
#include "UsageText.h"

namespace orvane {

std::string_view usageText() { return kUsageText; }

std::string versionLine() { return std::string("Orvane ") + AppInfo::version; }

} // namespace orvane

#pragma once
// The program's fixed facts in one place: its version and the addresses of its web site
// (the product page and the update feed).

#include "render/SVGExport.h"

#include <QString>
#include <QUrl>

namespace orvane::AppInfo {

// The running version, compared with the update feed and shown in About.
inline constexpr const char* version = kOrvaneVersion;

// The web site's host, shown in the Help menu, About, the update alerts and the badge.
inline constexpr const char* host = "orvane.app";

// The environment variable that points the update check at another feed (tests and
// the self test use a loopback server). Only http and https addresses with a host count.
inline constexpr const char* updateURLVariable = "ORVANE_UPDATE_URL";

// The product page: https://orvane.app/apps/orvane/
QUrl pageURL();

// The feed the update check reads: the test override when set, else the environment
// variable when it holds a usable address, else https://orvane.app/updates/orvane.json
QUrl updateURL();

// The built-in feed address, whatever the overrides say.
QUrl defaultUpdateURL();

// Points the update check at `url` for the rest of the process; an empty URL removes
// the override.
void setUpdateURLForTesting(const QUrl& url);

} // namespace orvane::AppInfo

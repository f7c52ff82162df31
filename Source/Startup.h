#pragma once

#include <QString>

// Steps of the program's start-up that main() runs in order.
namespace Startup
{
// "3.6.2.1043" gives 30602: the first three parts, the second and third
// written with two digits; the fourth is ignored.
int applicationVersionNumber(const QString& version);
// Counts the launches of this version that still log fully: a version newer
// than the stored one starts a new count of launches. True for a verbose launch.
bool nextLaunchIsVerbose(int versionNumber, int launches);
// The update country: the locale's country in small letters (or the override
// when one is set), kept only when the SKU list names it.
QString updateCountryCode(const QString& localeName, const QString& countryOverride, const QString& skuList);
} // namespace Startup

// Creates the updaters and queues them; true when a previously downloaded
// application installer is being installed and the program must end.
bool startupCheckForUpdatesAvailable();

#pragma once

#include <QString>

class MirrowscapeApplication;

// Steps of the program's start-up that main() runs in order.
namespace Startup
{
// The names and version the application object is created with.
QString organisationName();
QString applicationName();
QString applicationVersion();

// Puts the quit signals' handlers in place, first thing in main(): until
// the start listens for them, a signal ends the process at once with the
// code (and the line) an end of the start gives for this command line;
// later, a signal the program does not answer in time (see VQuitSignals)
// ends it with the same code.
void installQuitSignals(int argc, char* argv[]);

// Everything after the creation of the application object: settings,
// logging, single instance, language, usage statistics, engine, cameras,
// main window and modules, updaters, library, the event loop and the
// statistics upload at its end. Every early end returns 0, or 1 when a
// session was named (it did not run), with a line that says why; a normal
// run returns the event loop's exit code (1 when the session failed).
int run(MirrowscapeApplication* application);

// The program's module types, in the order the modules are made; count
// receives how many.
const char* const* moduleTypes(int* count);

// "3.6.2.1043" gives 30602: the first three parts, the second and third
// written with two digits; the fourth is ignored.
int applicationVersionNumber(const QString& version);
// Counts the launches of this version that still log fully: a version newer
// than the stored one starts a new count of launches. True for a verbose launch.
bool nextLaunchIsVerbose(int versionNumber, int launches);
// Whether a launch now would log fully, without counting it.
bool launchWouldBeVerbose(int versionNumber, int launches);
// The update country: the locale's country in small letters (or the override
// when one is set), kept only when the SKU list names it.
QString updateCountryCode(const QString& localeName, const QString& countryOverride, const QString& skuList);
} // namespace Startup

// Creates the updaters and queues them; true when a previously downloaded
// application installer is being installed and the program must end.
bool startupCheckForUpdatesAvailable();

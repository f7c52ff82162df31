#pragma once

class MirrowscapeApplication;

// The program's knowledge of its module classes, given to the application
// object before initializeApplication: the factory of every module type, the
// binding of the user account to the sign-in, web-connect and upload modules,
// the store that reads an older SQLite library and the loading of
// auto-session scripts.
namespace ProgramModules
{
void registerWith(MirrowscapeApplication* application);
} // namespace ProgramModules

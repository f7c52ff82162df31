#pragma once

class MirrowscapeApplication;

// The one way the program ends, whatever led there: the user's quit, the
// session's quit, a run without a user whose session ended with a failure,
// or an end of the start-up before the main loop. It stops the session,
// the library's loading tasks and every worker thread the program started,
// ends the requests still waiting for an answer, closes the modules, writes
// the settings, then destroys the main window and the application object,
// so that nothing of the program still runs or writes while the process's
// static objects are torn down.
namespace ProgramEnding
{
// Ends the run of application (deleted here) and returns code, the exit
// code the run means. Every worker thread of the process is asked to stop
// and waited for within one bound; when one still runs at the bound, the
// process ends here with code, once the log and the settings are written
// and the named temporaries of the writes still at work removed
// (VTemporaryFiles), without returning.
int finish(MirrowscapeApplication* application, int code);
// Asks every worker thread of the process to stop (the end asks it again):
// called as soon as the run is over, so that no worker goes on writing
// while the run's last steps take their time.
void askWorkersToStop();
// Test aid: the bound of the wait for the worker threads (0 or less: the
// built-in bound).
void setWorkerWaitForTesting(int ms);
} // namespace ProgramEnding

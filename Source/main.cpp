#include "MirrowscapeApplication.h"
#include "ProgramEnding.h"
#include "Startup.h"

#include <VMemoryPolicy.h>

#include <QWidget>

int main(int argc, char* argv[])
{
    // Before any thread starts: the allocator's policy for the whole process.
    VMemory::setProgramPolicy();
    // Then: a log-out, a shutdown or a Ctrl+C during the start ends
    // it with the code of an ended start, never by the signal: at once while
    // the application object is made (a display that does not answer holds
    // it), through the one ending once the start listens.
    Startup::installQuitSignals(argc, argv);
    app = nullptr;
    travlenApp = nullptr;
    mirrowscapeApp = nullptr;
    mainWidget = nullptr;

    auto* application = new MirrowscapeApplication(argc, argv, Startup::organisationName(),
                                                   Startup::applicationName(), Startup::applicationVersion());
    const int code = Startup::run(application);
    // Every road out ends here: the application object and the main window
    // are destroyed before the process's static objects are.
    return ProgramEnding::finish(application, code);
}

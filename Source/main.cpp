#include "MirrowscapeApplication.h"
#include "ProgramEnding.h"
#include "Startup.h"

#include <QWidget>

int main(int argc, char* argv[])
{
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

#include "MirrowscapeApplication.h"
#include "Startup.h"

#include <QWidget>

int main(int argc, char* argv[])
{
    app = nullptr;
    travlenApp = nullptr;
    mirrowscapeApp = nullptr;
    mainWidget = nullptr;

    // Neither the application object nor the main window is deleted here:
    // both live until the process ends.
    auto* application = new MirrowscapeApplication(argc, argv, Startup::organisationName(),
                                                   Startup::applicationName(), Startup::applicationVersion());
    return Startup::run(application);
}

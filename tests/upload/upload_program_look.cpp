// The main window with the program's style sheets (the upload module's
// among them) over a small library, three movies queued behind a running
// upload and View > "Upload Window" chosen; the "Imports / Exports" window
// beside it. With a file name as the first argument saves a picture of the
// screen there and quits.

#include "HeldUploadTask.h"

#include <ApplicationWindow.h>
#include <DirectSharingService.h>
#include <ImportTaskView.h>
#include <LibraryLists.h>
#include <MirrowscapeApplication.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VEventList.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VUser.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

// Builds a screenshot scene for the upload module: it registers and initialises that module with
// the application style sheet, gives it a signed-in user, and fills a library with five
// placeholder movie files in a temporary directory. It then shows the main window, queues three of
// those movies for upload after HeldUploadTask::hold, opens the upload window and shows the
// imports view. When a file name is given, it saves a screen grab and quits. After the event loop
// ends, it closes the module and uninstalls the library lists.
int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    // The type is registered before initializeApplication, which is given the same type in types
    // with a count of 1.
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &application);
    const char* const types[] = {UploadModule::kModuleType};
    application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr,
                                      QStringLiteral(":StyleSheets/stylesheet.qss"), types, 1);
    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    VUser* user = application.user();
    user->setCredentials(QString(), QStringLiteral("rider"), QStringLiteral("rider@example.org"),
                         QStringLiteral("pw"), DirectSharingService::kYouTubeUploadService);
    module->setUser(user);

    QTemporaryDir files;
    VMovieList movies;
    VEventList events;
    const QStringList names{"Coast road", "Mountain pass", "Harbour loop", "Forest trail", "City sprint"};
    for (const QString& name : names) {
        // For example, "Coast road" becomes "Coast_road.mp4" inside the temporary directory.
        const QString path = files.filePath(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(40LL * 1024 * 1024);
        file.close();
        auto* movie = new VMovie;
        movie->setPath(path, false);
        movie->setName(name);
        movie->setLength(90000, false);
        movies.append(movie, false);
    }
    LibraryLists::install(&movies, &events);
    ApplicationWindow window;
    mainWidget = &window;
    window.init();
    window.resize(1000, 700);
    window.move(0, 0);
    window.show();

    HeldUploadTask::hold(module->taskList());
    // Only the first three of the five names are queued: Coast road, Mountain pass and Harbour
    // loop.
    for (int i = 0; i < 3; ++i) {
        auto* movie = qobject_cast<VMovie*>(movies.at(i));
        module->addMovie(movie, movie->path(), DirectSharingService::kYouTubeUploadService, true);
    }
    window.ui().actionShowUploadWnd->trigger();
    if (ImportTaskView* imports = window.importTaskView()) {
        imports->move(640, 560);
        imports->show();
    }

    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) {
        // Capturing args by reference holds because args lives until exec returns. The 2500 ms
        // delay gives the windows time to paint before the whole primary screen is grabbed.
        QTimer::singleShot(2500, [&args]() {
            QGuiApplication::primaryScreen()->grabWindow(0).save(args.at(1));
            QCoreApplication::quit();
        });
    }
    const int code = application.exec();
    module->close();
    // The lists are uninstalled before movies and events go out of scope at return.
    LibraryLists::install(nullptr, nullptr);
    return code;
}

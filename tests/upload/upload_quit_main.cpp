// Queues one YouTube upload of the file named by the first argument (to the
// video site the settings name), waits until it is under way, asks the
// upload module whether the program may quit (every box answered Yes and
// written to standard error) and quits as the program does after a Yes.
// The upload is still running then: the module must end its thread before
// the process ends.

#include "DirectSharingService.h"
#include "UploadModule.h"
#include "UploadTask.h"
#include "UploadTaskList.h"
#include "YouTubeService.h"

#include <MirrowscapeApplication.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VUser.h>

#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace
{
void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    if (argc < 4) {
        say(QStringLiteral("usage: upload_quit_main FILE EMAIL PASSWORD"));
        return 2;
    }
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &application);
    const char* const types[] = {UploadModule::kModuleType};
    if (!application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types, 1))
        return 3;
    VModalResponder::setResponder([](const VModalResponder::Request& request) {
        say(QStringLiteral("Modal box answered: %1 | %2").arg(request.kind, request.text));
        return int(QMessageBox::Yes);
    });

    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    const QString email = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    VUser user;
    user.setCredentials(QString(), QStringLiteral("rider"), email, password,
                        DirectSharingService::kYouTubeUploadService);
    module->setUser(&user);

    auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
    client->setCredentials(email, password);
    QObject::connect(client, &AbstractSharingService::authOver, &application, [&]() {
        VMovie movie;
        movie.setPath(QString::fromLocal8Bit(argv[1]), false);
        movie.setName(QStringLiteral("Ride to the coast"));
        movie.setLength(60000, false);
        if (!module->addMovie(&movie, movie.path(), DirectSharingService::kYouTubeUploadService, true)) {
            say(QStringLiteral("not queued"));
            application.exit(4);
            return;
        }
        UploadTask* task = module->taskList()->at(0);
        auto* poll = new QTimer(&application);
        QObject::connect(poll, &QTimer::timeout, &application, [&application, task, poll]() {
            if (task->progressStatus() != VBackgroundTask::ProgressWorking || !task->isRunning())
                return;
            poll->stop();
            say(QStringLiteral("upload under way"));
            if (application.moduleManager()->shutdown(false) == 0)
                application.quit();
        });
        poll->start(20);
    });
    client->authenticate();
    const int code = application.exec();
    module->setUser(nullptr);
    return code;
}

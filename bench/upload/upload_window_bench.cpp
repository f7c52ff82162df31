// The upload module and window under load, against the loopback fake video
// site: queueing 200 movies behind a running upload (time), then a 2 GB
// upload along the YouTube path to the site's discarding route with the
// window shown (goal: the GUI thread's longest stall under 50 ms), and the
// time a delete and a retry of a running upload block the GUI thread (goal:
// under 1 s each).
//   upload_window_bench [megabytes]   (default 2048)

#include "../support/StallProbe.h"

#include <HeldUploadTask.h>

#include <DirectSharingService.h>
#include <FakeVideoSite.h>
#include <MirrowscapeApplication.h>
#include <MwTestServer.h>
#include <UploadDialog.h>
#include <UploadModule.h>
#include <UploadTask.h>
#include <UploadTaskList.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VUser.h>
#include <YouTubeService.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace
{
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw-7731-rider";

// Polls done() every 5 ms, running a short nested event loop between checks so that timers, queued
// signals and network replies keep being handled. It returns false once more than timeoutMs has
// passed with done() still false. With a done() that is always false, as below, it works as a
// pause of about timeoutMs that keeps events running.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Creates or truncates the file and sets its size by resize, without writing any data. It is false
// when either step fails. For the default of 2048 MB, the size is 2048 * 1024 * 1024 = 2147483648
// bytes.
bool makeFile(const QString& path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Every movie gets the same length, so movies differ only in their path and name.
VMovie movieAt(const QString& path, const QString& name)
{
    VMovie movie;
    movie.setPath(path, false);
    movie.setName(name);
    movie.setLength(60000, false);
    return movie;
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    // QByteArray::toLongLong gives 0 for an argument that is not a number, so such a run uploads
    // an empty file.
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 2048;
    QTemporaryDir dir;
    MwTest::TestServer server;
    if (!dir.isValid() || !server.start(600000))
        return 1;
    MwTest::FakeVideoSite site(server);
    site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QStringLiteral("Tok-1"));
    site.setUploadDiscardingBody();
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    {
        // The block scope closes the file before the settings are read below, so its lines are on
        // disk by then.
        QFile ini(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write("[General]\n" + site.settingsLines() + "ShareDoneUrl=\"" + server.baseUrl().toUtf8()
                  + "/sharedone/\"\nCheckLogUrl=\"" + server.baseUrl().toUtf8() + "/checklog/\"\n");
    }
    // The program directory must be set before initApplicationSettings, so that the settings come
    // from the file just written.
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &application);
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    const char* const types[] = {UploadModule::kModuleType};
    application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types, 1);
    // Every modal question is answered Yes, so deletes and retries go ahead without a dialog
    // waiting for a click.
    VModalResponder::setResponder([](const VModalResponder::Request&) { return int(QMessageBox::Yes); });
    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    application.setStyleSheet(module->styleSheet());
    VUser user;
    user.setCredentials(QString(), QStringLiteral("rider"), QString::fromLatin1(kEmail),
                        QString::fromLatin1(kPassword), DirectSharingService::kYouTubeUploadService);
    module->setUser(&user);
    // Signs in on the client directly and waits up to 20 s for it; the run stops when sign-in does
    // not complete.
    auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
    client->setCredentials(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
    client->authenticate();
    if (!waitFor([client]() { return client->isAuthenticated(); }, 20000)) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    // The dialog is shown so that the work of its rows and repaints is part of what the stall
    // probe measures.
    UploadDialog dialog(QString(), false, nullptr);
    dialog.init(QString(), true);
    dialog.show();
    UploadTaskList* list = module->taskList();

    // 200 movies queued behind a running upload.
    HeldUploadTask::hold(list);
    const QString small = dir.filePath(QStringLiteral("small.mp4"));
    makeFile(small, 1024 * 1024);
    QElapsedTimer clock;
    clock.start();
    int queued = 0;
    for (int i = 0; i < 200; ++i) {
        VMovie movie = movieAt(small, QStringLiteral("Ride %1").arg(i));
        // Only movies that addMovie accepts are counted. The time per movie divides by qMax(1,
        // queued), so a run where none are accepted does not divide by zero.
        queued += module->addMovie(&movie, small, DirectSharingService::kYouTubeUploadService, true) ? 1 : 0;
    }
    const double queueMs = clock.nsecsElapsed() / 1e6;
    // A 300 ms pause lets the work posted while queueing run before the clearing is timed.
    waitFor([]() { return false; }, 300);
    clock.restart();
    // Always deletes the first task; the loop ends only because deleteTask takes the task out of
    // the list.
    while (list->size() > 0)
        list->deleteTask(list->at(0), true);
    const double clearMs = clock.nsecsElapsed() / 1e6;
    // The rows go once the event loop runs.
    clock.restart();
    // Flushing the deferred deletes here times the destruction of the row widgets apart from the
    // removal of the tasks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double rowsMs = clock.nsecsElapsed() / 1e6;
    std::printf("queued %d movies in %.1f ms (%.2f ms each); removed them in %.1f ms, their rows in %.1f ms\n",
                queued, queueMs, queueMs / qMax(1, queued), clearMs, rowsMs);
    waitFor([]() { return false; }, 300);

    // One large upload with the window shown.
    const QString large = dir.filePath(QStringLiteral("large.mp4"));
    if (!makeFile(large, megabytes * 1024 * 1024))
        return 1;
    VMovie movie = movieAt(large, QStringLiteral("Long ride"));
    clock.restart();
    module->addMovie(&movie, large, DirectSharingService::kYouTubeUploadService, true);
    std::printf("addMovie of the large movie took %.1f ms\n", clock.nsecsElapsed() / 1e6);
    // The probe starts after addMovie, so its stalls belong to the running upload alone.
    StallProbe probe;
    probe.start();
    clock.restart();
    // The list was emptied above, so the large movie's task is the first one.
    UploadTask* task = list->at(0);
    int reports = 0;
    QObject::connect(task, &UploadTask::progressUpdate, [&reports](UploadTask*, qint64) { ++reports; });
    // Waits up to 30 minutes (30 * 60 * 1000 ms). If the upload has not finished by then, ended is
    // false and the line is marked "(not ended)".
    const bool ended = waitFor([task]() { return task->progressStatus() == VBackgroundTask::ProgressFinished; },
                               30 * 60 * 1000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double stallMs = probe.stop();
    // Throughput is megabytes / seconds; for example, 2048 MB in 64.0 s prints 32.0 MB/s.
    std::printf("uploaded %lld MB in %.1f s (%.1f MB/s), result %d%s; longest GUI stall %.1f ms (goal < 50), gaps "
                "over 50 ms: %d of %d\n",
                megabytes, seconds, megabytes / seconds, int(task->uploadResult()), ended ? "" : " (not ended)",
                stallMs, probe.gapsOverThreshold(), probe.gaps());
    std::printf("%d progress reports reached the row\n", reports);
    list->deleteTask(task, true);

    // Deleting and retrying a running upload.
    for (const char* action : {"delete", "retry"}) {
        VMovie again = movieAt(large, QStringLiteral("Again"));
        module->addMovie(&again, large, DirectSharingService::kYouTubeUploadService, true);
        // The newly added task is the last one in the list.
        UploadTask* running = list->at(list->size() - 1);
        // Waits up to 10 s for the upload to get under way, then 500 ms more, so the action meets
        // a transfer in progress.
        waitFor([running]() { return running->uploadedBytesCount() > 0 || running->progressStatus() == 3; }, 10000);
        waitFor([]() { return false; }, 500);
        // Only the synchronous delete or retry call is timed.
        clock.restart();
        if (qstrcmp(action, "delete") == 0)
            list->deleteTask(running, true);
        else
            list->retry(running, nullptr);
        std::printf("%s of a running upload blocked the GUI thread %.1f ms (goal < 1000)\n", action,
                    clock.nsecsElapsed() / 1e6);
        // Clears whatever the action left, including a retried task, so the next round's task is
        // again the only one.
        while (list->size() > 0)
            list->deleteTask(list->at(0), true);
    }
    // Detaches the user and clears the program directory override before the locals go out of
    // scope.
    module->setUser(nullptr);
    VAppSettings::setProgramDirPathForTesting(QString());
    return 0;
}

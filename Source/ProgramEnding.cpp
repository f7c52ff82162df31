#include "ProgramEnding.h"

#include "MirrowscapeApplication.h"

#include <FileCopyWithProgress.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VBackgroundTask.h>
#include <VNetworkAccessManager.h>
#include <VObjectStoreModule.h>
#include <VUpdater.h>
#include <VUpdaterList.h>

#include <QDeadlineTimer>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

namespace
{
// How long the end waits for all worker threads together, and for the
// thread pool's work.
const int kThreadsWaitMs = 15000;

// Asks every thread below the roots to stop and waits for them, within one
// bound for all. False when one still runs at the bound.
bool stopWorkerThreads(const QList<QObject*>& roots)
{
    QList<QPointer<QThread>> threads;
    for (QObject* root : roots) {
        if (!root)
            continue;
        for (QThread* thread : root->findChildren<QThread*>()) {
            if (!thread->isRunning())
                continue;
            if (auto* task = qobject_cast<VBackgroundTask*>(thread))
                task->abort();
            else if (auto* copy = qobject_cast<FileCopyWithProgress*>(thread))
                copy->abort();
            thread->requestInterruption();
            thread->quit();
            threads.append(thread);
        }
    }
    const QDeadlineTimer deadline(kThreadsWaitMs);
    bool ended = true;
    for (const QPointer<QThread>& thread : qAsConst(threads)) {
        if (thread && !thread->wait(deadline)) {
            QLOG_ERROR() << "ProgramEnding: a worker thread did not end:" << thread->metaObject()->className();
            ended = false;
        }
    }
    if (!QThreadPool::globalInstance()->waitForDone(int(qMax<qint64>(0, deadline.remainingTime()))))
        QLOG_ERROR() << "ProgramEnding: work of the thread pool did not end.";
    return ended;
}

// Writes what the run stored in the user stores and in the stores the
// application object and the updaters hold.
void writeSettings(QObject* application)
{
    if (!VAppSettings::writeUserStores())
        QLOG_ERROR() << "ProgramEnding: the user settings could not be written.";
    QList<QSettings*> stores = application->findChildren<QSettings*>();
    for (VUpdater* updater : VUpdaterList::getUpdaterList()->updaters()) {
        if (updater)
            stores += updater->findChildren<QSettings*>();
    }
    for (QSettings* store : qAsConst(stores)) {
        store->sync();
        if (store->status() == QSettings::AccessError)
            QLOG_ERROR() << "ProgramEnding: the settings could not be written to" << store->fileName();
    }
}
} // namespace

namespace ProgramEnding
{
int finish(MirrowscapeApplication* application, int code)
{
    if (!application)
        return code;
    application->requestEnd();
    // No task of the session starts any more; the running one ends stopped.
    application->stopAutoSession();
    VUpdaterList::getUpdaterList()->stop();
    // The loading tasks read pictures for the library's objects: they end
    // first, waited for without running the event loop.
    if (VObjectStoreModule* store = application->objectStoreModule()) {
        if (!store->endLoading())
            QLOG_ERROR() << "ProgramEnding: a loading task of the library did not stop.";
    }
    // Uploads end and the library closes, once, also on the roads that did
    // not quit through the main window.
    application->closeModules();
    const bool threadsEnded = stopWorkerThreads({application, mainWidget});
    // No request is still connecting or waiting for its answer.
    application->cancelPendingUploads();
    const int aborted = VNetworkAccessManager::abortPendingReplies();
    if (aborted > 0)
        QLOG_INFO() << "ProgramEnding:" << aborted << "requests without an answer were ended.";
    writeSettings(application);
    QLOG_INFO() << "The program ends with exit code" << code;
    if (!threadsEnded) {
        // A QThread destroyed while it runs aborts the process, and the
        // thread still works on the objects below the application: they
        // are left as they are for the process's end.
        QLOG_ERROR() << "ProgramEnding: a worker thread still runs; the program's objects are not destroyed.";
        return code;
    }

    // The window first: its views use the lists of the modules, which go
    // with the application object.
    QWidget* window = mainWidget;
    delete window;
    mainWidget = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application;
    return code;
}
} // namespace ProgramEnding

#include "ProgramEnding.h"

#include "MirrowscapeApplication.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VNetworkAccessManager.h>
#include <VObjectStoreModule.h>
#include <VUpdater.h>
#include <VUpdaterList.h>

#include <MovieInterface.h>
#include <VTemporaryFiles.h>
#include <VWorkerThreads.h>

#include <QDeadlineTimer>
#include <QSettings>
#include <QThreadPool>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace
{
// How long the end waits for all worker threads together, and for the
// thread pool's work.
const int kThreadsWaitMs = 15000;
int sThreadsWaitMs = kThreadsWaitMs;
// How long the end at the bound waits for the removal of the temporaries
// of the writes still at work.
const int kTemporaryFilesWaitMs = 2000;

// Asks every worker thread of the process to stop and waits for them,
// within one bound for all. False when one still runs at the bound.
bool stopWorkerThreads()
{
    ProgramEnding::askWorkersToStop();
    const QDeadlineTimer deadline(sThreadsWaitMs);
    bool ended = VWorkerThreads::waitForAll(deadline);
    if (!ended) {
        for (const QString& name : VWorkerThreads::running())
            QLOG_ERROR() << "ProgramEnding: a worker thread did not end:" << qPrintable(name);
    }
    if (!QuickTime::MovieInterface::endClipSaves(int(qMax<qint64>(0, deadline.remainingTime())))) {
        QLOG_ERROR() << "ProgramEnding: a clip of the movie engine is still being saved.";
        ended = false;
    }
    // The players' playback and sound threads end with their players.
    if (!QuickTime::MovieInterface::endPlayback(int(qMax<qint64>(0, deadline.remainingTime())))) {
        QLOG_ERROR() << "ProgramEnding: a playback thread of the movie engine did not end.";
        ended = false;
    }
    if (!QThreadPool::globalInstance()->waitForDone(int(qMax<qint64>(0, deadline.remainingTime())))) {
        QLOG_ERROR() << "ProgramEnding: work of the thread pool did not end.";
        ended = false;
    }
    return ended;
}

// Ends the process with code without returning into the destructors of
// the process's static objects, which a worker thread still running could
// meet: what the log holds is on its way out first, and a later start need
// not wait for the instance's lock.
[[noreturn]] void endProcessNow(MirrowscapeApplication* application, int code)
{
    // A worker still writing leaves no temporary of its write beside the
    // file it was to replace; a removal that hangs with the worker's file
    // system does not keep the end.
    VTemporaryFiles::removeAllWithin(kTemporaryFilesWaitMs);
    application->releaseInstanceLock();
    std::fflush(nullptr);
    std::_Exit(code);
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
void askWorkersToStop()
{
    VWorkerThreads::requestStopAll();
}

void setWorkerWaitForTesting(int ms)
{
    sThreadsWaitMs = ms > 0 ? ms : kThreadsWaitMs;
}

int finish(MirrowscapeApplication* application, int code)
{
    if (!application)
        return code;
    application->requestEnd();
    // No task of the session starts any more; the running one, when its
    // work did not end by now, ends stopped.
    application->endStoppedAutoSessionTask();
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
    const bool threadsEnded = stopWorkerThreads();
    // No request is still connecting or waiting for its answer.
    application->cancelPendingUploads();
    const int aborted = VNetworkAccessManager::abortPendingReplies();
    if (aborted > 0)
        QLOG_INFO() << "ProgramEnding:" << aborted << "requests without an answer were ended.";
    writeSettings(application);
    QLOG_INFO() << "The program ends with exit code" << code;
    if (!threadsEnded) {
        // A QThread destroyed while it runs aborts the process, and the
        // thread still works on the objects of the program: the process
        // ends here, with the code of the run, its objects as they are.
        QLOG_ERROR() << "ProgramEnding: a worker thread still runs; the process ends without destroying the "
                        "program's objects.";
        endProcessNow(application, code);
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

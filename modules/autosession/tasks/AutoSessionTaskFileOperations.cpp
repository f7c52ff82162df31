#include "AutoSessionTaskFileOperations.h"

#include <QsLog.h>
#include <VApplication.h>
#include <VFileUtils.h>
#include <VObjectStoreModule.h>
#include <VWorkerThreads.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>

namespace
{
// How long a stopped copy may take to reach its next block.
const unsigned long kCopyStopWaitMs = 1000;
// How long a copy past its last stop check may take to name its target (as
// long as the program's end waits for its workers).
const unsigned long kCopyCommitWaitMs = 15000;
unsigned long sCopyCommitWaitMs = kCopyCommitWaitMs;
} // namespace

void AutoSessionTaskFileOperations::setNamingWaitForTesting(int ms)
{
    sCopyCommitWaitMs = ms > 0 ? (unsigned long)ms : kCopyCommitWaitMs;
}

AutoSessionTaskFileOperations::CopyEnd AutoSessionTaskFileOperations::copyWhileEventsRun(const QString& source,
                                                                                          const QString& target)
{
    // What the copy thread uses is its own: the task may have to leave it
    // behind.
    auto copied = std::make_shared<std::atomic_bool>(false);
    auto committing = std::make_shared<std::atomic_bool>(false);
    VWorkerThread* thread = VWorkerThreads::run(QStringLiteral("FileCopy"), [source, target, copied, committing]() {
        copied->store(VFileUtils::copyFile(source, target, committing.get()));
    });
    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    connect(this, &AutoSessionTask::stopAsked, &loop, &QEventLoop::quit);
    // Once the program has been told to quit, a local loop returns at once.
    bool quitting = false;
    while (!thread->isFinished() && !isStopAsked() && !quitting)
        quitting = loop.exec() == -1;
    if (!thread->isFinished()) {
        thread->requestInterruption();
        bool ended = thread->wait(kCopyStopWaitMs);
        const bool naming = !ended && committing->load();
        if (naming) {
            // Past its last stop check the copy only names its target: what
            // it returns is what was done.
            QLOG_INFO() << qPrintable(QStringLiteral("AutoSessionTaskFileOperations: the copy of \"%1\" is being "
                                                     "put in place; waiting for it.")
                                          .arg(source));
            ended = thread->wait(sCopyCommitWaitMs);
        }
        if (!ended) {
            // The copy thread is left to the program's end, which waits for
            // it within its bound.
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                delete thread;
            // Not stopped: the copy is whole and its naming goes on (a
            // share or a card that answers slowly).
            if (naming)
                return CopyEnd::StillNaming;
            // A read that does not return (a card or a share that stopped
            // answering): it names nothing once it returns.
            QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskFileOperations: the copy of \"%1\" does not "
                                                      "stop; it is left to end on its own.")
                                           .arg(source));
            return CopyEnd::Stopped;
        }
    }
    thread->wait();
    delete thread;
    // A copy that was whole before the stop reached it is done.
    if (copied->load())
        return CopyEnd::Copied;
    return isStopAsked() || quitting ? CopyEnd::Stopped : CopyEnd::Failed;
}

bool AutoSessionTaskFileOperations::exec()
{
    bool ok = true;
    if (!mainWidget) {
        QLOG_ERROR() << "Error finding the main window";
        ok = false;
    }
    if (type().compare(QLatin1String("FileCopy"), Qt::CaseInsensitive) == 0) {
        const QString src = parameterValue(QStringLiteral("src"), nullptr);
        const QString dest = parameterValue(QStringLiteral("dest"), nullptr);
        if (src.isEmpty()) {
            QLOG_ERROR() << "AutoSessionTaskFileOperations: no src file specified.";
            ok = false;
        }
        if (dest.isEmpty()) {
            QLOG_ERROR() << "AutoSessionTaskFileOperations: no dest file specified.";
            ok = false;
        }
        if (ok) {
            const QString source = absolutePath(src);
            const QString target = absolutePath(dest);
            if (!QFileInfo::exists(source)) {
                QLOG_ERROR() << qPrintable(
                    QStringLiteral("AutoSessionTaskFileOperations: the file to copy \"%1\" was not found.").arg(source));
                ok = false;
            } else if (VObjectStoreModule::isHeldFile(app ? app->objectStoreModule() : nullptr, target)) {
                // A movie of the library or one of its side-cars, however
                // the session names it: it is not written over.
                QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskFileOperations: \"%1\" is a file of the "
                                                          "movie library; it is not written over.")
                                               .arg(target));
                ok = false;
            } else if (!makeFolderFor(target)) {
                QLOG_ERROR() << "AutoSessionTaskFileOperations: VFileUtils::copyFile() returned an error.";
                ok = false;
            } else {
                switch (copyWhileEventsRun(source, target)) {
                case CopyEnd::Copied:
                    break;
                case CopyEnd::Stopped:
                    QLOG_WARN() << qPrintable(QStringLiteral("AutoSessionTaskFileOperations: the copy to \"%1\" was "
                                                             "stopped; the target is as it was.")
                                                  .arg(target));
                    ok = false;
                    break;
                case CopyEnd::Failed:
                    QLOG_ERROR() << "AutoSessionTaskFileOperations: VFileUtils::copyFile() returned an error.";
                    ok = false;
                    break;
                case CopyEnd::StillNaming:
                    QLOG_ERROR() << qPrintable(
                        QStringLiteral("AutoSessionTaskFileOperations: the copy to \"%1\" is whole, but giving it the "
                                       "target's name did not end in %2 s; the target is the earlier file until that "
                                       "ends, and the copy after.")
                            .arg(target)
                            .arg(sCopyCommitWaitMs / 1000.0));
                    return finishWith(false, QStringLiteral("still being named"));
                }
            }
        }
    }
    // Whatever kept the copy from being made fails the task.
    return finishWith(ok);
}

/*
 * Keeps the state a queue entry shows (icon, title, progress text, failures and notes) behind one
 * mutex, so the worker thread can write it while another thread reads copies. File copies run on a
 * separate FileCopyWithProgress thread. runCopy blocks the calling thread in a local event loop
 * until that thread finishes, and it delivers progress by queued connection to the task's thread.
 * Destroying a running task requests interruption, quits its event loop and waits a bounded time
 * for the thread to end.
 */
#include "Task.h"

#include <FileCopyWithProgress.h>
#include <QsLog.h>
#include <VUiUtils.h>

#include <QEventLoop>
#include <QMutexLocker>

namespace
{
// How long a task being destroyed may take to reach its end.
const unsigned long kStopWaitMs = 60000;
// Progress of a copy is reported in chunks of this size (every 101 chunks).
const qint64 kCopyChunkBytes = 1024;
} // namespace

Task::Task(QObject* parent) : VWorkerThread(parent)
{
    // The resource setup call comes before the icon is loaded from its ":Images" resource path.
    mwInitCoreUiResources();
    mIcon = QIcon(QStringLiteral(":Images/import_movie_normal.png"));
    mProgressText = tr("Pending");
}

Task::~Task()
{
    // This runs again here even if a derived destructor already called it; on a thread that is not
    // running it does nothing.
    stopThread();
}

void Task::stopThread()
{
    if (isRunning()) {
        QLOG_WARN() << "Task: destroyed while working on" << title() << "; asking it to stop";
        requestInterruption();
        // A copy's wait in a loop of the task's own ends too.
        quit();
        // When the 60000 ms bound passes, wait returns false and only an error is logged;
        // destruction continues.
        if (!wait(kStopWaitMs)) {
            QLOG_ERROR() << "Task: the thread of" << title() << "did not stop";
        }
    }
}

QIcon Task::icon() const
{
    // The same mutex guards every text, the icon and both lists, so each getter returns a copy
    // taken while no writer is mid-update.
    QMutexLocker locker(&mTextLock);
    return mIcon;
}

void Task::setIcon(const QIcon& icon)
{
    QMutexLocker locker(&mTextLock);
    mIcon = icon;
}

QString Task::title() const
{
    QMutexLocker locker(&mTextLock);
    return mTitle;
}

void Task::setTitle(const QString& title)
{
    QMutexLocker locker(&mTextLock);
    mTitle = title;
}

QString Task::progressText() const
{
    QMutexLocker locker(&mTextLock);
    return mProgressText;
}

void Task::setProgressText(const QString& text)
{
    QMutexLocker locker(&mTextLock);
    mProgressText = text;
}

QString TaskFailure::text() const
{
    if (fileName.isEmpty())
        return reason;
    // Example: fileName "a.mov" and reason "unreadable" give "a.mov: unreadable" in the
    // untranslated form.
    return Task::tr("%1: %2", "a file that failed: why").arg(fileName, reason);
}

QList<TaskFailure> Task::failures() const
{
    QMutexLocker locker(&mTextLock);
    return mFailures;
}

void Task::addFailure(const TaskFailure& failure)
{
    QMutexLocker locker(&mTextLock);
    mFailures.append(failure);
}

bool Task::hasFailures() const
{
    QMutexLocker locker(&mTextLock);
    return !mFailures.isEmpty();
}

QStringList Task::failureTexts() const
{
    QStringList texts;
    // failures() returns a copy, so the lock is held only while copying, not while text() formats
    // each line.
    for (const TaskFailure& failure : failures())
        texts << failure.text();
    return texts;
}

QList<TaskFailure> Task::notes() const
{
    QMutexLocker locker(&mTextLock);
    return mNotes;
}

void Task::addNote(const TaskFailure& note)
{
    QMutexLocker locker(&mTextLock);
    mNotes.append(note);
}

QStringList Task::noteTexts() const
{
    QStringList texts;
    for (const TaskFailure& note : notes())
        texts << note.text();
    return texts;
}

namespace
{
// Runs the copy on its thread while the calling thread waits in a local
// event loop; progress reaches the task's thread.
int runCopy(Task* task, FileCopyWithProgress& copy, const std::function<void(qint64, qint64)>& progress)
{
    // The connection is queued so the callback runs in the task object's thread, not in the copy
    // thread that emits bytesWritten. With the task as context, the connection ends when the task
    // is destroyed.
    QObject::connect(&copy, &FileCopyWithProgress::bytesWritten, task, progress, Qt::QueuedConnection);
    // A task asked to stop stops its copy too.
    copy.stopWith(task);
    QEventLoop loop;
    // The quit is queued so it reaches the loop even if finished fires before exec starts; a quit
    // issued before exec would be lost.
    QObject::connect(&copy, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    VWorkerThreads::start(&copy, QThread::NormalPriority);
    loop.exec();
    // finished is emitted before the thread has fully ended, so this waits for the copy thread to
    // be gone before the stack-held copy object is destroyed on return.
    copy.wait();
    return copy.result();
}
} // namespace

int Task::copyFileWithProgress(const QString& source, const QString& destination,
                               const std::function<void(qint64, qint64)>& progress)
{
    FileCopyWithProgress copy(source, destination, kCopyChunkBytes);
    const int result = runCopy(this, copy, progress);
    // A result other than ResultCopied is only logged here and is passed back unchanged.
    if (result != FileCopyWithProgress::ResultCopied) {
        QLOG_ERROR() << "Task: copying" << source << "to" << destination << "failed with result" << result;
    }
    return result;
}

int Task::copyFileIntoFolder(const QString& source, const QString& folder, const QString& baseName,
                             const QString& extension, const std::function<void(qint64, qint64)>& progress,
                             QString* published, const std::function<bool(const QString& path)>& acceptName,
                             const std::function<bool()>& sourceCheck, bool* readWantedSource)
{
    // The destination is empty here; publishIntoFolder picks the final name, which destination()
    // reports after a successful copy.
    FileCopyWithProgress copy(source, QString(), kCopyChunkBytes);
    copy.publishIntoFolder(folder, baseName, extension, acceptName);
    if (sourceCheck)
        copy.setSourceCheck(sourceCheck);
    const int result = runCopy(this, copy, progress);
    // readWantedSource is written whatever the result, while published is written only on
    // ResultCopied.
    if (readWantedSource)
        *readWantedSource = copy.readWantedSource();
    if (result != FileCopyWithProgress::ResultCopied) {
        QLOG_ERROR() << "Task: copying" << source << "into" << folder << "failed with result" << result;
    } else if (published) {
        *published = copy.destination();
    }
    return result;
}

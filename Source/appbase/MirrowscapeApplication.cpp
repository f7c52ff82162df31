/*
 * Holds the application's user account, a mutex-guarded list of background tasks found by type,
 * and the path of a downloaded hashtag list. Added tasks become children of the application and
 * leave the list when destroyed; the destructor cuts those links before Qt deletes the children.
 */
#include "MirrowscapeApplication.h"

#include "HashTagList.h"

#include <QsLog.h>

#include <QFileInfo>

MirrowscapeApplication* mirrowscapeApp = nullptr;
QString MirrowscapeApplication::mTagListFilePath;

MirrowscapeApplication::MirrowscapeApplication(int& argc, char** argv, const QString& organisation,
                                               const QString& applicationName, const QString& version)
    : TravlenApplication(argc, argv, organisation, applicationName, version)
{
    // The global stays null when qobject_cast finds that app is not a MirrowscapeApplication.
    mirrowscapeApp = qobject_cast<MirrowscapeApplication*>(app);
}

MirrowscapeApplication::~MirrowscapeApplication()
{
    // Tasks still alive are children of the application object and go with
    // it; stop listening to them first.
    QMutexLocker lock(&mBackgroundTaskMutex);
    // Without this, each child deleted later by QObject's destructor would signal destroyed into
    // backgroundTaskDestroyed after this class's part is gone.
    for (VBackgroundTask* task : qAsConst(mBackgroundTasks))
        disconnect(task, nullptr, this, nullptr);
    mBackgroundTasks.clear();
    lock.unlock();
    if (mirrowscapeApp == this)
        mirrowscapeApp = nullptr;
}

bool MirrowscapeApplication::initializeApplication(const QString& displayName, QWidget* mainWindow,
                                                   const QString& styleSheetPath, const char* const* moduleTypes,
                                                   int count)
{
    const bool ok = TravlenApplication::initializeApplication(displayName, mainWindow, styleSheetPath, moduleTypes,
                                                              count);
    // The benchmark stops whether the base initialisation succeeded or not.
    stopBenchmark(QStringLiteral("InitApp"));
    return ok;
}

int MirrowscapeApplication::applicationType() const
{
    return 0;
}

void MirrowscapeApplication::addBackgroundTask(VBackgroundTask* task)
{
    if (!task)
        return;
    QMutexLocker lock(&mBackgroundTaskMutex);
    // The application now owns the task, and the destroyed link removes it from the list when it
    // goes.
    task->setParent(this);
    connect(task, &QObject::destroyed, this, &MirrowscapeApplication::backgroundTaskDestroyed);
    mBackgroundTasks.append(task);
}

VBackgroundTask* MirrowscapeApplication::backgroundTask(BackgroundTaskType_t type)
{
    QMutexLocker lock(&mBackgroundTaskMutex);
    // The first task of the type in the order added; null when none.
    for (VBackgroundTask* task : qAsConst(mBackgroundTasks)) {
        if (task->type() == type)
            return task;
    }
    return nullptr;
}

void MirrowscapeApplication::removeBackgroundTask(QObject* task)
{
    QMutexLocker lock(&mBackgroundTaskMutex);
    // Compared by address only: the object may be half destroyed.
    for (int i = 0; i < mBackgroundTasks.size(); ++i) {
        if (static_cast<QObject*>(mBackgroundTasks.at(i)) == task) {
            // Only the first entry with that address is removed.
            mBackgroundTasks.removeAt(i);
            return;
        }
    }
}

void MirrowscapeApplication::backgroundTaskDone(QObject* task)
{
    removeBackgroundTask(task);
}

void MirrowscapeApplication::backgroundTaskDestroyed(QObject* task)
{
    removeBackgroundTask(task);
}

QString MirrowscapeApplication::tagListFilePath()
{
    // An empty or vanished downloaded path falls back to the built-in resource list.
    if (!mTagListFilePath.isEmpty() && QFileInfo::exists(mTagListFilePath))
        return mTagListFilePath;
    return QString::fromLatin1(HashTagList::kBuiltInPath);
}

#include "UploadTaskList.h"

#include "UploadTask.h"

#include <QsLog.h>

#include <QPointer>

UploadTaskList::UploadTaskList(const UploadConfig& config, QObject* parent)
    : QObject(parent), mUploadConfig(config)
{
}

UploadTaskList::~UploadTaskList()
{
    const QList<UploadTask*> tasks = mTasks;
    mTasks.clear();
    for (UploadTask* task : tasks) {
        disconnect(task, nullptr, this, nullptr);
        task->abort();
    }
    // Children of the queue, the removed tasks included: a QThread must not
    // be destroyed while it runs.
    for (UploadTask* task : findChildren<UploadTask*>(QString(), Qt::FindDirectChildrenOnly)) {
        disconnect(task, nullptr, this, nullptr);
        if (task->isRunning() && !task->wait(kThreadWaitMs)) {
            QLOG_WARN() << "UploadTaskList: an upload thread did not end in time; its task is deleted later.";
            task->setParent(nullptr);
            deleteWhenEnded(task);
        }
    }
}

UploadTask* UploadTaskList::instantiateTask(const QString& userId, const QString& password,
                                            const QString& serviceName, const UploadConfig& config)
{
    return new UploadTask(this, userId, password, config, QString::fromLatin1(serviceName.toLatin1()), this);
}

int UploadTaskList::runningCount(bool countStarting) const
{
    int running = 0;
    for (const UploadTask* task : mTasks) {
        const int active = task->activeStatus();
        const int progress = task->progressStatus();
        // A thread the queue has started holds the queue before it has
        // said so itself: the task that waited for its turn runs now.
        if (countStarting && progress == VBackgroundTask::ProgressNotStarted && task->isRunning()
            && (active == VBackgroundTask::ActiveRunning || active == VBackgroundTask::ActiveWaiting)) {
            ++running;
            continue;
        }
        if (active != VBackgroundTask::ActiveRunning)
            continue;
        if (progress == VBackgroundTask::ProgressWorking
            || (countStarting && progress == VBackgroundTask::ProgressStarting))
            ++running;
    }
    return running;
}

void UploadTaskList::add(UploadTask* task)
{
    if (!task)
        return;
    // A task that is starting holds the queue as one that uploads does.
    const int running = runningCount(true);
    connect(task, &VBackgroundTask::progressStatusChanged, this, &UploadTaskList::onTaskProgressStatusChanged);
    connect(task, &VBackgroundTask::activeStatusChanged, this, &UploadTaskList::onTaskActiveStatusChanged);
    mTasks.append(task);
    emit taskAdded(task);
    emit taskListChanged();
    if (running > 0)
        task->setActiveStatus(VBackgroundTask::ActiveWaiting);
    else
        runNextPendingTask(true);
}

UploadTask* UploadTaskList::retry(UploadTask* task, UploadListItemWidget*)
{
    if (!task || task->isRetryUnderWay())
        return nullptr;
    if (mRetryCheck) {
        // The check may wait in a nested event loop: the queue, the task or
        // its place in the queue may go meanwhile.
        QPointer<UploadTaskList> self(this);
        QPointer<UploadTask> guard(task);
        const bool queued = mTasks.contains(task);
        task->setRetryUnderWay(true);
        const bool go = mRetryCheck(task);
        if (!self || !guard)
            return nullptr;
        if (!go || (queued && !mTasks.contains(task))) {
            QLOG_INFO() << "UploadTaskList::retry(): the retry does not go ahead.";
            task->setRetryUnderWay(false);
            return nullptr;
        }
        // The task stays marked until its copy has replaced it.
    }
    QString userId;
    QString password;
    task->userCredentials(&userId, &password);
    UploadTask* fresh = instantiateTask(userId, password, task->serviceName(), mUploadConfig);
    fresh->setMovie(task->movie());
    fresh->cloneForRetry(*task);
    add(fresh);
    deleteTask(task, true);
    return fresh;
}

void UploadTaskList::deleteTask(UploadTask* task, bool remove)
{
    if (!task || !mTasks.contains(task))
        return;
    disconnect(task, &VBackgroundTask::progressStatusChanged, this, &UploadTaskList::onTaskProgressStatusChanged);
    disconnect(task, &VBackgroundTask::activeStatusChanged, this, &UploadTaskList::onTaskActiveStatusChanged);
    task->abort();
    if (task->isRunning() && !task->wait(kThreadWaitMs)) {
        QLOG_WARN() << "UploadTaskList::deleteTask(): the upload thread did not end in time; it is left to end"
                    << "on its own.";
        deleteWhenEnded(task);
    }
    if (!remove)
        return;
    mTasks.removeAll(task);
    emit taskDeleted(task);
    emit taskListChanged();
    runNextPendingTask(true);
}

void UploadTaskList::deleteWhenEnded(UploadTask* task)
{
    // finished() comes from the ending thread just before it is done; the
    // wait on the GUI thread is then short.
    connect(task, &QThread::finished, task, [task]() {
        task->wait();
        task->deleteLater();
    });
    if (task->isFinished()) {
        task->wait();
        task->deleteLater();
    }
}

void UploadTaskList::pauseTask(UploadTask* task)
{
    // Once the site has the whole movie the upload is not paused.
    if (!task || !task->canPause())
        return;
    task->pause();
    runNextPendingTask(true);
}

void UploadTaskList::resumeTask(UploadTask* task, bool activate)
{
    if (!task)
        return;
    const int active = task->activeStatus();
    if (active != VBackgroundTask::ActivePaused && active != VBackgroundTask::ActiveWaitingForNetwork)
        return;
    const bool busy = runningCount(true) > 0;
    if (task->progressStatus() == VBackgroundTask::ProgressFinished) {
        task->resume(activate && !busy);
        return;
    }
    // It waits its turn, visibly; when nothing runs its turn is now, and
    // the queue starts it (a task that never ran) or lets it go on.
    task->resume(false);
    if (busy)
        return;
    letNextTaskRun();
}

void UploadTaskList::letNextTaskRun()
{
    if (mNextTaskRunner)
        mNextTaskRunner();
    else
        runNextPendingTask(true);
}

void UploadTaskList::runNextPendingTask(bool checkRunning)
{
    if (checkRunning && runningCount(true) > 0)
        return;
    UploadTask* task = nextOpenTask(-1, false, false);
    if (!task)
        return;
    switch (task->progressStatus()) {
    case VBackgroundTask::ProgressStarting:
    case VBackgroundTask::ProgressWorking:
        task->resume(true);
        break;
    case VBackgroundTask::ProgressNotStarted:
        VWorkerThreads::start(task, QThread::InheritPriority);
        break;
    default:
        return;
    }
    // One task runs; a task behind it that never started shows that it
    // waits rather than "starting".
    const QList<UploadTask*> tasks = mTasks;
    for (UploadTask* other : tasks) {
        if (other != task && other->progressStatus() == VBackgroundTask::ProgressNotStarted
            && other->activeStatus() == VBackgroundTask::ActiveRunning)
            other->setActiveStatus(VBackgroundTask::ActiveWaiting);
    }
}

UploadTask* UploadTaskList::nextOpenTask(int from, bool includePaused, bool includeStalled) const
{
    if (from < 0 || from >= mTasks.size())
        from = 0;
    for (int i = from; i < mTasks.size(); ++i) {
        UploadTask* task = mTasks.at(i);
        const int active = task->activeStatus();
        if (task->progressStatus() == VBackgroundTask::ProgressFinished || active == VBackgroundTask::ActiveOnHold)
            continue;
        if (active == VBackgroundTask::ActivePaused && !includePaused)
            continue;
        if (active == VBackgroundTask::ActiveWaitingForNetwork && !includeStalled)
            continue;
        return task;
    }
    return nullptr;
}

void UploadTaskList::setUploadConfig(const UploadConfig& config)
{
    mUploadConfig = config;
    for (UploadTask* task : qAsConst(mTasks))
        task->setUploadConfig(config);
}

void UploadTaskList::setUserCredentials(const QString& userId, const QString& password)
{
    for (UploadTask* task : qAsConst(mTasks))
        task->setUserCredentials(userId, password);
}

UploadTask* UploadTaskList::at(int index) const
{
    return index >= 0 && index < mTasks.size() ? mTasks.at(index) : nullptr;
}

UploadTask* UploadTaskList::taskOfUpload(quint64 uploadId) const
{
    for (UploadTask* task : mTasks) {
        if (task->uploadId() == uploadId)
            return task;
    }
    return nullptr;
}

int UploadTaskList::count(int progressStatus, int activeStatus) const
{
    int matching = 0;
    for (const UploadTask* task : mTasks) {
        if ((progressStatus == kAnyProgress || task->progressStatus() == progressStatus)
            && (activeStatus == kAnyActive || task->activeStatus() == activeStatus))
            ++matching;
    }
    return matching;
}

bool UploadTaskList::areAllTasksCanceled() const
{
    for (const UploadTask* task : mTasks) {
        if (!task->isCanceled())
            return false;
    }
    return true;
}

void UploadTaskList::onTaskProgressStatusChanged(VBackgroundTask* task)
{
    emit taskProgressStatusChanged(task);
    // An upload whose network came back waits for its turn: it goes on
    // now when no other upload runs or starts, else after the one that
    // does. The listeners above may have taken it out of the queue.
    auto* upload = static_cast<UploadTask*>(task);
    if (!mTasks.contains(upload) || upload->activeStatus() != VBackgroundTask::ActiveWaiting)
        return;
    const int progress = upload->progressStatus();
    if ((progress == VBackgroundTask::ProgressStarting || progress == VBackgroundTask::ProgressWorking)
        && !hasRunningTask(true))
        letNextTaskRun();
}

void UploadTaskList::onTaskActiveStatusChanged(VBackgroundTask* task)
{
    emit taskActiveStatusChanged(task);
}

#include "VBackgroundTask.h"

#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QMutexLocker>

VBackgroundTask::VBackgroundTask(BackgroundTaskType_t type, QObject* parent) : VWorkerThread(parent), mType(type)
{
    // A stop asked while the task sleeps ends the sleep at once.
    setStopWake([this]() {
        QMutexLocker lock(&mSleepMutex);
        mStatusChanged.wakeAll();
    });
}

VBackgroundTask::~VBackgroundTask()
{
    // The wake touches the members that go first.
    endRegistration();
}

void VBackgroundTask::storeActiveStatus(int status)
{
    QMutexLocker lock(&mSleepMutex);
    mActiveStatus.store(status);
    mStatusChanged.wakeAll();
}

void VBackgroundTask::setProgressStatus(int status)
{
    if (mProgressStatus.exchange(status) == status)
        return;
    emit progressStatusChanged(this);
}

void VBackgroundTask::setActiveStatus(int status)
{
    if (mActiveStatus.load() == status)
        return;
    storeActiveStatus(status);
    emit activeStatusChanged(this);
}

bool VBackgroundTask::changeActiveStatus(int from, int status)
{
    {
        QMutexLocker lock(&mSleepMutex);
        if (mActiveStatus.load() != from)
            return false;
        if (from == status)
            return true;
        mActiveStatus.store(status);
        mStatusChanged.wakeAll();
    }
    emit activeStatusChanged(this);
    return true;
}

void VBackgroundTask::pause()
{
    setActiveStatus(ActivePaused);
}

void VBackgroundTask::abort()
{
    setActiveStatus(ActiveCanceled);
    cancel();
}

void VBackgroundTask::cancel()
{
}

int VBackgroundTask::resumedActiveStatus(bool startNow) const
{
    const int progress = mProgressStatus.load();
    if (progress == ProgressPreparing || progress > 5)
        return ActiveResumedInProgress;
    return startNow ? ActiveRunning : ActiveWaiting;
}

void VBackgroundTask::resume(bool startNow)
{
    const int status = resumedActiveStatus(startNow);
    if (mActiveStatus.load() == status)
        return;
    storeActiveStatus(status);
    // Listeners refresh on the progress signal here.
    emit progressStatusChanged(this);
}

void VBackgroundTask::sleepWhile(int observed, int seconds)
{
    const unsigned long ms = static_cast<unsigned long>(qMax(100, seconds * 1000));
    QMutexLocker lock(&mSleepMutex);
    if (mActiveStatus.load() != observed || isCanceled())
        return;
    mStatusChanged.wait(&mSleepMutex, ms);
}

void VBackgroundTask::sleepIfNeeded(int pauseSleepSeconds, int networkRetrySeconds, int holdSleepSeconds,
                                    const QString& url)
{
    // Until the task may work: a stall or a hold that ends in a wait for the
    // task's turn (a resume while another task runs) keeps it sleeping.
    for (;;) {
        if (isCanceled())
            return;
        for (int status = mActiveStatus.load(); (status == ActiveWaiting || status == ActivePaused) && !isCanceled();
             status = mActiveStatus.load())
            sleepWhile(status, pauseSleepSeconds);

        while (mActiveStatus.load() == ActiveWaitingForNetwork && !isCanceled()) {
            if (!url.isEmpty() && VNetworkUtils::isUrlAvailable(url, -1)) {
                // The network is back: the task waits for its turn, which its
                // owner gives it once no other task runs; it never goes on by
                // itself beside one that started meanwhile. Only a task still
                // waiting for the network changes: a cancel or pause that
                // came meanwhile wins.
                bool resumed = false;
                {
                    QMutexLocker lock(&mSleepMutex);
                    if (mActiveStatus.load() == ActiveWaitingForNetwork) {
                        mActiveStatus.store(resumedActiveStatus(false));
                        mStatusChanged.wakeAll();
                        resumed = true;
                    }
                }
                if (resumed)
                    emit progressStatusChanged(this);
                break;
            }
            sleepWhile(ActiveWaitingForNetwork, networkRetrySeconds);
        }

        while (mActiveStatus.load() == ActiveOnHold && !isCanceled())
            sleepWhile(ActiveOnHold, holdSleepSeconds);

        if (isCanceled())
            return;
        const int status = mActiveStatus.load();
        if (status != ActiveWaiting && status != ActivePaused && status != ActiveWaitingForNetwork
            && status != ActiveOnHold)
            return;
    }
}

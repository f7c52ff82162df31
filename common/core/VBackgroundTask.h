#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#include "VWorkerThreads.h"

enum BackgroundTaskType_t
{
    BackgroundTaskUpload = 0,
    BackgroundTaskLoadObjectAssets = 1
};

// Base of long-running worker threads that the user can pause, resume and
// cancel. The GUI thread changes the statuses; the task's own thread looks at
// them between steps of its work (sleepIfNeeded(), isCanceled()) and may see
// a change one step late. A task whose thread is asked to stop
// (VWorkerThreads: the end of the program) counts as canceled, and a sleep
// of sleepIfNeeded() ends at once.
class VBackgroundTask : public VWorkerThread
{
    Q_OBJECT

public:
    // Whether the task may work now.
    enum ActiveStatus_t
    {
        ActiveWaiting = 0,       // waiting for its turn; sleepIfNeeded sleeps
        ActiveRunning = 1,
        ActivePaused = 2,        // sleepIfNeeded sleeps
        ActiveWaitingForNetwork = 3, // sleepIfNeeded polls a URL
        ActiveOnHold = 4,        // sleepIfNeeded sleeps while it lasts
        ActiveCanceled = 5,
        ActiveResumedInProgress = 6 // set by resume() once the work had begun
    };

    // How far the work has got; subclasses give the values their meaning.
    // The base only tells 1 and values above 5 from the others.
    enum ProgressStatus_t
    {
        ProgressNotStarted = 0,
        ProgressPreparing = 1,
        ProgressStarting = 2,
        ProgressWorking = 3,
        ProgressFinished = 4
    };

    VBackgroundTask(BackgroundTaskType_t type, QObject* parent = nullptr);
    ~VBackgroundTask() override;

    BackgroundTaskType_t type() const { return mType; }
    int progressStatus() const { return mProgressStatus.load(); }
    int activeStatus() const { return mActiveStatus.load(); }
    bool isCanceled() const
    {
        return mActiveStatus.load() == ActiveCanceled || VWorkerThreads::stopAsked(this);
    }

    void setProgressStatus(int status);
    void setActiveStatus(int status);
    // Sets status only while the active status is still from, in one step
    // against the other thread's changes; true when it did.
    bool changeActiveStatus(int from, int status);
    void pause();
    void abort();
    void resume(bool startNow);

    // Called by the task's own thread between steps: sleeps while the task
    // waits or is paused or on hold, and while it waits for the network polls
    // url until it answers (an empty url waits for another thread). Once url
    // answers, the task waits for its turn as resume(false) would (and says
    // so with progressStatusChanged): its owner gives it the turn. Each
    // sleep is cut short when another thread changes the active status. It
    // returns only once the task may work (or is canceled): a stall or hold
    // that ends in a wait for the task's turn goes on sleeping.
    void sleepIfNeeded(int pauseSleepSeconds, int networkRetrySeconds, int holdSleepSeconds, const QString& url);

signals:
    void progressStatusChanged(VBackgroundTask* task);
    void activeStatusChanged(VBackgroundTask* task);

protected:
    // Hook called by abort(); the base does nothing.
    virtual void cancel();

private:
    // The active status resume(true) gives for the current progress.
    int resumedActiveStatus(bool startNow) const;
    // Sleeps up to the given seconds (at least a tenth of a second) unless
    // the active status is no longer observed; wakes early when it changes.
    void sleepWhile(int observed, int seconds);
    void storeActiveStatus(int status);

    BackgroundTaskType_t mType;
    std::atomic<int> mProgressStatus{ProgressNotStarted};
    std::atomic<int> mActiveStatus{ActiveRunning};

    QMutex mSleepMutex;
    QWaitCondition mStatusChanged;
};

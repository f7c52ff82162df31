#pragma once

#include "UploadConfig.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class UploadListItemWidget;
class UploadTask;
class VBackgroundTask;

// The queue of upload tasks: it makes them, keeps them in the order they
// were added, runs one upload at a time, and passes every task's status
// changes on through its own two signals. Everything here runs on the GUI
// thread; a task's status signals from its own thread arrive queued.
//
// A task counts as running when its progress status is 3 and its active
// status 1. Wildcards of count(): progress 5 and active 6 match any value.
// A stalled task (waiting for the network) does not hold the queue; when
// its network comes back it waits for its turn, and the queue lets it go
// on only while no other task runs or starts.
class UploadTaskList : public QObject
{
    Q_OBJECT

public:
    // How long deleteTask() and the destructor wait for one task's thread.
    static const int kThreadWaitMs = 3000;

    UploadTaskList(const UploadConfig& config, QObject* parent = nullptr);
    // Aborts every task; a task whose thread has not ended within the bound
    // is deleted once it has.
    ~UploadTaskList() override;

    // A new task of this queue (its parent), not yet added.
    UploadTask* instantiateTask(const QString& userId, const QString& password, const QString& serviceName,
                                const UploadConfig& config);
    // Appends the task; it starts at once when no other task runs or
    // starts, otherwise it waits (active status 0, shown as pending).
    void add(UploadTask* task);
    // Replaces the task by a fresh copy at the end of the queue and removes
    // it; returns the copy. The widget is not used. The task shows that its
    // retry is under way until then; null, and nothing changes, while
    // another retry of it is under way, when the retry check refuses it,
    // or when the task left the queue during the check.
    UploadTask* retry(UploadTask* task, UploadListItemWidget* widget);
    // Asked before a retry replaces a task; false stops the retry. It may
    // wait (a sign-in), running the event loop meanwhile.
    using RetryCheck = std::function<bool(UploadTask* task)>;
    void setRetryCheck(const RetryCheck& check) { mRetryCheck = check; }
    // Aborts the task and takes it out of the queue (remove is always
    // true). Waits for its thread at most kThreadWaitMs; a thread still
    // running then ends on its own, and its task is deleted when it has.
    void deleteTask(UploadTask* task, bool remove);
    // Pauses the task unless it may not be paused (UploadTask::canPause()),
    // then lets the next task run.
    void pauseTask(UploadTask* task);
    // Resumes a paused or stalled task. While another task runs or starts
    // it waits its turn (active status 0); otherwise the next task runs at
    // once through the next-task runner, so that a task that never started
    // starts now. A finished task is only made active (when activate and
    // nothing runs) or waiting: nothing is left to run of it.
    void resumeTask(UploadTask* task, bool activate);
    // Starts or resumes the first open task, unless checkRunning and a task
    // is running or starting. Every other task that never started and is
    // not paused or stalled then waits its turn.
    void runNextPendingTask(bool checkRunning);
    // Lets the next task run after a resume: the owner's check (a sign-in
    // that may have lapsed while the task was paused) before it calls
    // runNextPendingTask(true); without one the queue calls that itself.
    using NextTaskRunner = std::function<void()>;
    void setNextTaskRunner(const NextTaskRunner& runner) { mNextTaskRunner = runner; }
    // The first open task at or after from (out of range: 0), not wrapping.
    UploadTask* nextOpenTask(int from, bool includePaused, bool includeStalled) const;

    void setUploadConfig(const UploadConfig& config);
    UploadConfig uploadConfig() const { return mUploadConfig; }
    void setUserCredentials(const QString& userId, const QString& password);

    UploadTask* at(int index) const;
    // The task in the queue that carries the upload (UploadTask::uploadId():
    // the task that began it, or the retry that replaced it), or null.
    UploadTask* taskOfUpload(quint64 uploadId) const;
    int size() const { return mTasks.size(); }
    int indexOf(UploadTask* task) const { return mTasks.indexOf(task); }
    int count(int progressStatus, int activeStatus) const;
    bool areAllTasksCanceled() const;
    // Whether a task is uploading (progress 3, active 1), or also starting
    // when countStarting (see runningCount()).
    bool hasRunningTask(bool countStarting) const { return runningCount(countStarting) > 0; }

signals:
    void taskAdded(UploadTask* task);
    void taskDeleted(UploadTask* task);
    void taskListChanged();
    void taskProgressStatusChanged(VBackgroundTask* task);
    void taskActiveStatusChanged(VBackgroundTask* task);

public slots:
    // Passes the change on; a started task that now waits for its turn
    // (its network came back) goes on at once when nothing else runs.
    void onTaskProgressStatusChanged(VBackgroundTask* task);
    void onTaskActiveStatusChanged(VBackgroundTask* task);

private:
    static const int kAnyProgress = 5;
    static const int kAnyActive = 6;

    // Tasks uploading (progress 3, active 1); with countStarting also those
    // starting (progress 2, active 1) and those whose thread the queue has
    // started but that have not said so yet.
    int runningCount(bool countStarting) const;
    // The owner's next-task runner, or runNextPendingTask(true).
    void letNextTaskRun();
    // Deletes the task once its thread has ended (now, or when it does).
    static void deleteWhenEnded(UploadTask* task);

    QList<UploadTask*> mTasks;
    UploadConfig mUploadConfig;
    RetryCheck mRetryCheck;
    NextTaskRunner mNextTaskRunner;
};

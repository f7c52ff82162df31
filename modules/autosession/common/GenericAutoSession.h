#pragma once

#include "AutoSession.h"
#include "AutoSessionParameter.h"

#include <VModalResponder.h>

#include <QList>
#include <QStringList>

#include <memory>

// The session of a session file: its tasks in file order, run one after
// another. A task that finishes while its start() is still on the stack is
// followed by the next task once that start() has returned, so a long chain
// of tasks that finish at once runs in a loop rather than ever deeper calls.
// A task that fails in a way that leaves the next tasks nothing to work on
// (stopsSession) ends the run: the tasks after it count as not run.
// A session without its user interface runs unattended: from its start to
// its end (to the program's end when it quits it) no box waits for a click.
class GenericAutoSession : public AutoSession
{
    Q_OBJECT

public:
    GenericAutoSession(AutoSessionModule* module, QObject* parent);

    // Whether the session file at path turns its user interface off: a start
    // that runs it must not wait on a box from its first line on, before the
    // session is loaded. False for a file that does not read as a session.
    static bool fileRunsUnattended(const QString& path);

    AutoSession* instantiateFromFile(const QString& path, QObject* parent) override;
    bool loadFromXml(const QDomElement& root) override;
    bool start() override;
    AutoSessionTask* currentTask() override { return mCurrentTask; }
    const AutoSessionTask* currentTask() const override { return mCurrentTask; }
    void finishCurrentTask() override;
    void startNextTask() override;
    QString currentTaskParameterValue(const QString& name, bool* found) const override;
    QString currentTaskParameterPath(const QString& name, bool* found) const override;
    bool currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* found) const override;
    int currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* found) const override;
    qint64 currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* found) const override;
    bool isRunning(const QString& taskType) const override;
    QString logLevel() const override;
    // The session's flag and at least one enabled task.
    bool isEnabled() const override;
    int taskCount() const override { return mTasks.size(); }
    bool hasFailed() const override { return mFailedTasks > 0; }
    int failedTaskCount() const { return mFailedTasks; }
    void stop() override;
    void endStopped() override;
    bool isStopped() const { return mQuitStopped; }
    QString outcome() const override;
    bool hasStartedTask() const override { return mStartedTasks > 0; }

    const QList<AutoSessionParameter>& sessionParameters() const { return mSessionParameters; }
    AutoSessionTask* task(int index) const { return mTasks.value(index); }
    int currentIndex() const { return mCurrentIndex; }

public slots:
    void onTaskFinished() override;

private:
    // The end of the task list: the count of failures, the quit when asked.
    void end();
    // Counts the tasks from index on that would have run as not run.
    int markNotRun(int index);

    QList<AutoSessionParameter> mSessionParameters;
    QList<AutoSessionTask*> mTasks;
    AutoSessionTask* mCurrentTask = nullptr;
    int mCurrentIndex = -1;
    // The task whose start() is on the stack, and whether it has finished.
    AutoSessionTask* mStartingTask = nullptr;
    bool mStartingTaskFinished = false;
    // Task elements that gave no task.
    int mUnloadedTasks = 0;
    // Of the run: tasks that did not load, did not run or ended FAILED.
    int mFailedTasks = 0;
    // A task failed that leaves the tasks after it nothing to work on.
    bool mStopped = false;
    // The program quits: no task starts any more.
    bool mQuitStopped = false;
    // Of the run: tasks started, and the captions of those that failed and
    // of those that did not run.
    int mStartedTasks = 0;
    QStringList mFailedCaptions;
    QStringList mNotRunCaptions;
    std::unique_ptr<VModalResponder::Unattended> mUnattended;
};

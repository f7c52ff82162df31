/*
 * Implements the runner by forwarding each call to the session it wraps. Queries about the current
 * task turn the session's task pointer into its type or caption, and give an empty string when no
 * task is current.
 */
#include "AutoSessionRunner.h"

#include "AutoSession.h"
#include "AutoSessionTask.h"

// session must not be null, because it is dereferenced at once.
AutoSessionRunner::AutoSessionRunner(AutoSession* session, QObject* parent)
    : VAutoSessionRunner(parent), mSession(session)
{
    // The runner becomes the owner: the session is deleted with the runner, whatever parent it had
    // before.
    mSession->setParent(this);
    // These signal-to-signal connections re-emit the session's quitApp and ended from the runner,
    // so the application listens only to the runner.
    connect(mSession, &AutoSession::quitApp, this, &VAutoSessionRunner::quitApp);
    connect(mSession, &AutoSession::ended, this, &VAutoSessionRunner::ended);
}

QString AutoSessionRunner::caption() const
{
    return mSession->caption();
}

bool AutoSessionRunner::isEnabled() const
{
    return mSession->isEnabled();
}

bool AutoSessionRunner::isEmpty() const
{
    return mSession->isEmpty();
}

QString AutoSessionRunner::logLevel() const
{
    return mSession->logLevel();
}

bool AutoSessionRunner::start()
{
    return mSession->start();
}

bool AutoSessionRunner::isRunning(const QString& taskType) const
{
    return mSession->isRunning(taskType);
}

bool AutoSessionRunner::hasCurrentTask() const
{
    return mSession->currentTask() != nullptr;
}

QString AutoSessionRunner::currentTaskType() const
{
    const AutoSessionTask* task = mSession->currentTask();
    // Before a run or between tasks this is empty.
    return task ? task->type() : QString();
}

QString AutoSessionRunner::currentTaskCaption() const
{
    const AutoSessionTask* task = mSession->currentTask();
    return task ? task->caption() : QString();
}

void AutoSessionRunner::finishCurrentTask()
{
    mSession->finishCurrentTask();
}

bool AutoSessionRunner::hasFailed() const
{
    return mSession->hasFailed();
}

void AutoSessionRunner::stop()
{
    mSession->stop();
}

void AutoSessionRunner::endStopped()
{
    mSession->endStopped();
}

bool AutoSessionRunner::runsUnattended() const
{
    // The inverse of showGui: showGui="0" in the file makes the runner unattended.
    return !mSession->showGui();
}

bool AutoSessionRunner::quitsWhenFinished() const
{
    return mSession->quitAppAfterFinished();
}

bool AutoSessionRunner::hasStartedTask() const
{
    return mSession->hasStartedTask();
}

QString AutoSessionRunner::outcome() const
{
    return mSession->outcome();
}

// Parameter lookups go to the session, which asks its current task or reports not found with the
// default.
qint64 AutoSessionRunner::currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const
{
    return mSession->currentTaskParameterValueLong(name, defaultValue, ok);
}

int AutoSessionRunner::currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* ok) const
{
    return mSession->currentTaskParameterValueInteger(name, defaultValue, ok);
}

bool AutoSessionRunner::currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const
{
    return mSession->currentTaskParameterValueBoolean(name, defaultValue, ok);
}

QString AutoSessionRunner::currentTaskParameterPath(const QString& name, bool* ok) const
{
    return mSession->currentTaskParameterPath(name, ok);
}

QString AutoSessionRunner::currentTaskParameterValue(const QString& name, bool* ok) const
{
    return mSession->currentTaskParameterValue(name, ok);
}

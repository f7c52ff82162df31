/*
 * Implements a session object that records its tasks and the first non-empty log level but runs no
 * task. start() only marks it started, logs the task count and, if asked to quit after finishing,
 * queues quitApp. The parameter lookups report nothing found and return the caller's default.
 */
#include "AutoSession.h"

#include "AutoSessionTask.h"

#include <QsLog.h>

#include <QTimer>

AutoSession::AutoSession(const QString& caption, bool enabled, bool quitAppAfterFinished, QObject* parent)
    : QObject(parent), mCaption(caption), mEnabled(enabled), mQuitAppAfterFinished(quitAppAfterFinished)
{
}

void AutoSession::addTask(AutoSessionTask* task, const QString& logLevel)
{
    mTasks.append(task);
    // The first non-empty level wins: tasks with levels "", "debug" and "info" leave "debug".
    if (mLogLevel.isEmpty())
        mLogLevel = logLevel;
}

bool AutoSession::isRunning(const QString& taskType) const
{
    Q_UNUSED(taskType);
    return false;
}

bool AutoSession::start()
{
    mStarted = true;
    QLOG_INFO() << "Auto session started:" << mCaption << "tasks:" << mTasks.size();
    // With a zero delay, quitApp is emitted from the event loop after start() has returned to its
    // caller.
    if (mQuitAppAfterFinished)
        QTimer::singleShot(0, this, &AutoSession::quitApp);
    return true;
}

qint64 AutoSession::currentTaskParameterValueLong(const QString&, qint64 defaultValue, bool* ok) const
{
    if (ok)
        *ok = false;
    return defaultValue;
}

int AutoSession::currentTaskParameterValueInteger(const QString&, int defaultValue, bool* ok) const
{
    if (ok)
        *ok = false;
    return defaultValue;
}

bool AutoSession::currentTaskParameterValueBoolean(const QString&, bool defaultValue, bool* ok) const
{
    if (ok)
        *ok = false;
    return defaultValue;
}

QString AutoSession::currentTaskParameterPath(const QString&, bool* ok) const
{
    if (ok)
        *ok = false;
    return QString();
}

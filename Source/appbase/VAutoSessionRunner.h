#pragma once

#include <QObject>
#include <QString>

// A loaded auto session as the application object drives it: started once
// after start-up, asked about its current task and that task's parameters,
// and told when a task of the running session is done. The program supplies
// the object (see VApplication::setAutoSessionLoader).
class VAutoSessionRunner : public QObject
{
    Q_OBJECT

public:
    explicit VAutoSessionRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~VAutoSessionRunner() override = default;

    virtual QString caption() const = 0;
    virtual bool isEnabled() const = 0;
    virtual bool isEmpty() const = 0;
    virtual QString logLevel() const = 0;
    virtual bool start() = 0;

    // True when the session runs and is at a task of that type (any task for
    // an empty type).
    virtual bool isRunning(const QString& taskType) const = 0;
    virtual bool hasCurrentTask() const = 0;
    virtual QString currentTaskType() const = 0;
    virtual QString currentTaskCaption() const = 0;
    virtual void finishCurrentTask() = 0;
    // A task of the session failed, could not load or could not run.
    virtual bool hasFailed() const { return false; }
    // The program quits: the session starts no further task, and the running
    // one is asked to stop; it ends with what its work did.
    virtual void stop() {}
    // The program ends: a task asked to stop whose work has not ended ends
    // now, stopped.
    virtual void endStopped() {}
    // The session runs without its user interface.
    virtual bool runsUnattended() const { return false; }
    // The session asks the program to quit once its last task has finished.
    virtual bool quitsWhenFinished() const { return false; }
    // A task of the run was started.
    virtual bool hasStartedTask() const { return false; }
    // Which tasks failed and which did not run or did not load; empty when
    // every task that ran succeeded.
    virtual QString outcome() const { return QString(); }

    virtual qint64 currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const = 0;
    virtual int currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* ok) const = 0;
    virtual bool currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const = 0;
    virtual QString currentTaskParameterPath(const QString& name, bool* ok) const = 0;
    // The parameter's text as written; a session without text parameters
    // has none (ok false).
    virtual QString currentTaskParameterValue(const QString& name, bool* ok) const
    {
        Q_UNUSED(name);
        if (ok)
            *ok = false;
        return QString();
    }

signals:
    // The session has finished and asks the program to quit.
    void quitApp();
    // The session's run of its tasks is over.
    void ended();
};

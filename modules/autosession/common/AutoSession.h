#pragma once

#include <QObject>
#include <QString>

class AutoSessionModule;
class AutoSessionTask;
class QDomElement;

// The abstract auto session: the flags read from the root of a session file
// and the operations the application uses to run it and to see its current
// task. The session lives on the GUI thread.
class AutoSession : public QObject
{
    Q_OBJECT

public:
    AutoSession(const QString& type, AutoSessionModule* module, QObject* parent);

    // Loads a session from the file; the session made has the given parent.
    // This object records the path and keeps the latest error of the load.
    virtual AutoSession* instantiateFromFile(const QString& path, QObject* parent);
    // Reads "askToRun", "enabled" and "quitAppAfterFinished".
    virtual bool loadFromXml(const QDomElement& root);
    virtual bool start() { return false; }
    virtual AutoSessionTask* currentTask() { return nullptr; }
    virtual const AutoSessionTask* currentTask() const { return nullptr; }
    virtual void finishCurrentTask() {}
    virtual void startNextTask() = 0;
    virtual bool isEmpty() const { return taskCount() < 1; }
    virtual QString currentTaskParameterValue(const QString& name, bool* found) const;
    virtual QString currentTaskParameterPath(const QString& name, bool* found) const;
    virtual bool currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* found) const;
    virtual int currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* found) const;
    virtual qint64 currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* found) const;
    virtual QString caption() const;
    virtual bool isRunning(const QString& taskType) const
    {
        Q_UNUSED(taskType);
        return false;
    }
    virtual QString logLevel() const { return QString(); }
    virtual bool isEnabled() const { return mEnabled; }
    virtual int taskCount() const { return 0; }
    // A task of the session did not do its work (it failed, did not load,
    // or could not run): the program then ends with a failure code.
    virtual bool hasFailed() const { return false; }
    // The program quits: no further task starts, and the running one is
    // asked to stop; it ends with what its work did.
    virtual void stop() {}
    // The program ends: a running task asked to stop ends now, stopped.
    virtual void endStopped() {}
    // What became of the tasks of the run: which failed, which did not run
    // or did not load; empty when every task that ran succeeded.
    virtual QString outcome() const { return QString(); }
    // A task of the run was started.
    virtual bool hasStartedTask() const { return false; }

    QString type() const { return mType; }
    QString path() const { return mPath; }
    void setPath(const QString& path) { mPath = path; }
    AutoSessionModule* module() const { return mModule; }
    QString dataDirPath() const { return mDataDirPath; }
    bool showGui() const { return mShowGui; }
    bool askToRun() const { return mAskToRun; }
    bool quitAppAfterFinished() const { return mQuitAppAfterFinished; }
    QString defaultTaskType() const { return QString(); }
    QString latestError() const { return mLatestError; }

signals:
    // The last task has finished and the session asks the program to quit.
    void quitApp();
    // The run of the task list is over (also when it ran no task).
    void ended();

public slots:
    virtual void onTaskFinished() = 0;

protected:
    void setLatestError(const QString& text);

    QString mType;
    QString mPath;
    QString mCaption;
    AutoSessionModule* mModule;
    QString mDataDirPath;
    bool mShowGui = true;
    bool mAskToRun = false;
    bool mQuitAppAfterFinished = false;
    bool mEnabled = true;
    QString mLatestError;
};

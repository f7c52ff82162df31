#pragma once

#include <QList>
#include <QObject>
#include <QString>

class AutoSessionTask;

// Stand-in for an auto session: it knows its tasks but runs none of them.
// Starting it logs the start and, when the script asks to quit after the
// last task, asks the application to quit.
class AutoSession : public QObject
{
    Q_OBJECT

public:
    AutoSession(const QString& caption, bool enabled, bool quitAppAfterFinished, QObject* parent);

    void addTask(AutoSessionTask* task, const QString& logLevel);

    bool isEmpty() const { return mTasks.isEmpty(); }
    AutoSessionTask* currentTask() const { return nullptr; }
    bool isRunning(const QString& taskType) const;
    void finishCurrentTask() {}
    bool start();
    bool isStarted() const { return mStarted; }
    QString caption() const { return mCaption; }
    QString logLevel() const { return mLogLevel; }
    bool isEnabled() const { return mEnabled; }
    int taskCount() const { return mTasks.size(); }

    qint64 currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const;
    int currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* ok) const;
    bool currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const;
    QString currentTaskParameterPath(const QString& name, bool* ok) const;

signals:
    void quitApp();

private:
    QString mCaption;
    QString mLogLevel;
    bool mEnabled;
    bool mQuitAppAfterFinished;
    bool mStarted = false;
    QList<AutoSessionTask*> mTasks;
};

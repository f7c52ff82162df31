#pragma once

#include "AutoSessionTaskParameter.h"

#include <VModalResponder.h>

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class AutoSession;
class QDomElement;
class VObject;

// The base of every task of an auto session: its flags and parameters as read
// from its "task" element, the start and finish protocol with the session,
// the result lines of the task and its sub-tasks, and the parameter queries.
// A task type implements exec() and calls finish() exactly once, before
// exec() returns or later; a task that did not do its work finishes FAILED
// (finishWith). While a task without the user interface does its work
// (its exec(), and the work it queues meanwhile, such as an import, to that
// work's end), no box or dialog of that work waits for a click: each goes to
// the log, refused. The user's own commands meanwhile are not refused, also
// not while exec() waits in a nested event loop.
class AutoSessionTask : public QObject
{
    Q_OBJECT

public:
    AutoSessionTask(const QString& type, AutoSession* session, QObject* parent);

    virtual bool loadFromXml(const QDomElement& element);
    // The caption of the file, or one made from the type.
    virtual QString caption() const;
    // The task's work, on the GUI thread; the session ignores the result.
    virtual bool exec() = 0;

    // Asks first when the task asks to run; false only when the user declines.
    // Without the user interface nobody is asked: the task does not run and
    // finishes FAILED.
    bool start();
    // The finish line, not running any more, then finished(); once per
    // start, later calls do nothing.
    void finish();
    // Finishes the task, FAILED unless it did its work; returns done. A task
    // asked to stop that did not do its work says it was stopped.
    bool finishWith(bool done);
    // The same, telling what became of work that was not done (in place of
    // the stop) when it did not end as asked.
    bool finishWith(bool done, const QString& whatHappened);
    // The program quits while the task runs. A task whose work tells its own
    // end (finishesItsStop()) is asked to stop: its work stops where it can,
    // and it finishes with what was done (SUCCEEDED when the work was
    // complete); stopAsked() is emitted. Any other task ends now, stopped.
    void askToStop();
    // A task asked to stop whose work has not ended yet ends now, stopped.
    void endStopped();

    QString type() const { return mType; }
    bool isEmpty() const { return mType.isEmpty(); }
    bool isEnabled() const { return mEnabled; }
    bool isRunning() const { return mRunning; }
    // finish() has been called since the task started: while exec() still
    // runs, the task was ended from outside (the session was stopped), and
    // its work stops.
    bool isFinished() const { return mFinished; }
    // The task was asked to stop, or has finished: its work goes no further.
    bool isStopAsked() const { return mStopAsked || mFinished; }
    bool askToRun() const { return mAskToRun; }
    QString logLevel() const { return mLogLevel; }
    // The session and the task both allow a user interface.
    bool showGui() const;
    bool taskResult() const { return mTaskResult; }
    // The task failed in a way that leaves the next tasks without what they
    // work on (the library they were to use): the session runs none of them.
    bool stopsSession() const { return mStopsSession; }
    AutoSession* session() const { return mSession; }

    void setSubTaskOk(bool ok, const QString& subTaskName);
    void logFinishedSubTask() const;
    void log(const QString& okText, const QString& failText, bool ok) const;

    // The first parameter of that name (names compare with case), or an
    // empty one. The found flag of each query may be null.
    AutoSessionTaskParameter parameter(const QString& name) const;
    // Every parameter of the task, in the order of the file.
    const QList<AutoSessionTaskParameter>& parameters() const { return mParameters; }
    QString parameterValue(const QString& name, bool* found) const;
    QString parameterPath(const QString& name, bool* found) const;
    bool parameterValueBoolean(const QString& name, bool defaultValue, bool* found) const;
    int parameterValueInteger(const QString& name, int defaultValue, bool* found) const;
    qint64 parameterValueLong(const QString& name, qint64 defaultValue, bool* found) const;
    // The files of a folder parameter (files only, by name) or the one file
    // of a file parameter; the data folder when the parameter gives no path.
    QList<QFileInfo> parameterFileInfoList(const QString& name, const QStringList& nameFilters, bool* found) const;
    // A relative path joined to the session's data folder; empty (and an
    // ERROR line) when there is none.
    QString absolutePath(const QString& path) const;

signals:
    void finished();
    void stopAsked();

protected:
    // Whether the work running now ends by itself once asked to stop and
    // then finishes the task with what it did; false: a stop ends the task
    // at once.
    virtual bool finishesItsStop() const { return false; }

    // The library's movie whose file name (or full path) is name; null when
    // the library has none.
    static VObject* libraryMovie(const QString& name);

    // Makes the folder that is to hold the file, with its parents; true when
    // it is there.
    static bool makeFolderFor(const QString& filePath);

    void setCaption(const QString& caption) { mCaption = caption; }
    void setStopsSession(bool stops) { mStopsSession = stops; }
    QString captionField() const { return mCaption; }

private:
    const AutoSessionTaskParameter* findParameter(const QString& name, bool* found) const;

    QString mType;
    QString mCaption;
    AutoSession* mSession;
    QList<AutoSessionTaskParameter> mParameters;
    bool mEnabled = true;
    bool mAskToRun = false;
    bool mRunning = false;
    bool mFinished = false;
    bool mStopAsked = false;
    bool mShowGui = true;
    QString mLogLevel;
    bool mTaskResult = true;
    bool mSubTaskResult = true;
    bool mStopsSession = false;
};

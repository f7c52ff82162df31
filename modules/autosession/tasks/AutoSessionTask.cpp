/*
 * Implements the common part of every auto session task. loadFromXml reads the task's flags and
 * enabled parameters from its element. start either refuses an ask-to-run task that has no user
 * interface, asks the user, or runs exec() inside an unattended scope when there is no user
 * interface. finish, finishWith, askToStop and endStopped share mRunning, mFinished and
 * mStopAsked, so that each run reports and emits finished() only once. The parameter queries all
 * go through findParameter, and relative paths resolve against the session's data folder.
 */
#include "AutoSessionTask.h"

#include "AutoSession.h"

#include <QsLog.h>
#include <VApplication.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>
#include <VStringUtils.h>

#include <QDir>
#include <QDomElement>
#include <QMessageBox>

AutoSessionTask::AutoSessionTask(const QString& type, AutoSession* session, QObject* parent)
    : QObject(parent), mType(type), mSession(session)
{
}

// Each attribute replaces its default only when present. A missing "parameters" child gives a null
// element, so the loop does not run. Parameters whose own load fails are dropped, and the result
// is always true.
bool AutoSessionTask::loadFromXml(const QDomElement& element)
{
    if (element.hasAttribute(QStringLiteral("caption")))
        mCaption = element.attribute(QStringLiteral("caption"));
    if (element.hasAttribute(QStringLiteral("enabled")))
        mEnabled = VStringUtils::parseBoolean(element.attribute(QStringLiteral("enabled")), false);
    if (element.hasAttribute(QStringLiteral("askToRun")))
        mAskToRun = VStringUtils::parseBoolean(element.attribute(QStringLiteral("askToRun")), true);
    if (element.hasAttribute(QStringLiteral("showGui")))
        mShowGui = element.attribute(QStringLiteral("showGui")).toInt(nullptr, 10) != 0;
    if (element.hasAttribute(QStringLiteral("logLevel")))
        mLogLevel = element.attribute(QStringLiteral("logLevel"));

    const QDomElement parameters = element.firstChildElement(QStringLiteral("parameters"));
    for (QDomElement child = parameters.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // Only a present "enabled" that does not parse true (false is the fallback passed) skips
        // the element; an element without the attribute is kept.
        if (child.hasAttribute(QStringLiteral("enabled"))
            && !VStringUtils::parseBoolean(child.attribute(QStringLiteral("enabled")), false)) {
            continue;
        }
        AutoSessionTaskParameter parameter;
        if (parameter.loadFromXml(child))
            mParameters.append(parameter);
    }
    return true;
}

QString AutoSessionTask::caption() const
{
    if (!mCaption.isEmpty())
        return mCaption;
    // For example, an empty caption on type "FileCopy" gives "Auto Session Task of type=FileCopy",
    // before translation.
    return tr("Auto Session Task of type=%1").arg(mType);
}

bool AutoSessionTask::start()
{
    // Returns true, so the caller sees a started task that has already emitted finished() from
    // inside start().
    if (mAskToRun && !showGui()) {
        // Nobody is there to say yes: the task is not run, and the session
        // goes on, told of it.
        QLOG_WARN() << qPrintable(QStringLiteral("The auto session task \"%1\" asks before it runs, but the session "
                                                 "shows no user interface: it is not run.")
                                      .arg(caption()));
        // Clearing mFinished is what lets finishWith get past its guards, so the sub-task line is
        // written and finished() is emitted.
        mRunning = true;
        mFinished = false;
        finishWith(false);
        return true;
    }
    if (mAskToRun) {
        const int answer = VMessageBox::showYesNoMessageBox(
            tr("Do you want to run this Auto Session Task:<br>\n<br>\n%1").arg(caption()));
        // Any answer but Yes, closing the box included, returns false with no state changed and no
        // finished() emitted.
        if (answer != QMessageBox::Yes)
            return false;
    }
    // Reset on every start so that a task run again does not carry an earlier finish or stop into
    // this run.
    mRunning = true;
    mFinished = false;
    mStopAsked = false;
    QLOG_INFO() << qPrintable(QStringLiteral("Starting auto session \"%1\"").arg(caption()));
    QLOG_TRACE() << qPrintable(VApplication::autoSessionTestLine(mType, caption(), QString()));
    // Without the user interface no box of the task's work waits for a
    // click. The scope is the task's own work: exec() on this stack, and
    // what it queues meanwhile (an import, which carries it to its end).
    // What runs while exec() waits in a nested event loop (for a reply, an
    // export) is not covered: the user's commands in an attended window, and
    // the imports they queue, are asked as usual. The session itself, not
    // the task, decides that nobody is there.
    {
        // The scope is active only when the argument is true, and it lasts until exec() returns.
        VModalResponder::UnattendedWork unattended(!showGui());
        exec();
    }
    return true;
}

void AutoSessionTask::finish()
{
    // Finished from outside (the session's finishCurrentTask) while exec()
    // still runs: exec()'s own finish() then has nothing left to report.
    if (mFinished)
        return;
    mFinished = true;
    // The result is mTaskResult, which only setSubTaskOk(false, ...) ever lowers.
    log(QStringLiteral("%1: SUCCEEDED").arg(caption()), QStringLiteral("%1: FAILED").arg(caption()), mTaskResult);
    mRunning = false;
    emit finished();
}

bool AutoSessionTask::finishWith(bool done)
{
    // After a stop request the failure is logged as "stopped"; otherwise the empty text writes no
    // sub-task line and only the finish line says FAILED.
    return finishWith(done, mStopAsked ? QStringLiteral("stopped") : QString());
}

bool AutoSessionTask::finishWith(bool done, const QString& whatHappened)
{
    // A failure is recorded only on the first finishing call; later calls reach finish(), which
    // returns at once, and still return done.
    if (!done && !mFinished)
        setSubTaskOk(false, whatHappened);
    finish();
    return done;
}

void AutoSessionTask::askToStop()
{
    // Repeated requests, a finished task and a task never started are all ignored.
    if (mStopAsked || mFinished || !mRunning)
        return;
    mStopAsked = true;
    // With no way to end its own work, the task is finished here; exec(), still on the stack, then
    // finds isStopAsked() true.
    if (!finishesItsStop()) {
        // What its work still does once the wait it is in has returned finds
        // it finished.
        finishWith(false);
        return;
    }
    emit stopAsked();
}

void AutoSessionTask::endStopped()
{
    // Setting mStopAsked makes the failure read "stopped".
    if (!mRunning || mFinished)
        return;
    mStopAsked = true;
    finishWith(false);
}

bool AutoSessionTask::showGui() const
{
    // A null session means no user interface.
    return mShowGui && mSession && mSession->showGui();
}

void AutoSessionTask::setSubTaskOk(bool ok, const QString& subTaskName)
{
    // mSubTaskResult follows the last call, while mTaskResult stays false once any sub-task has
    // failed.
    mSubTaskResult = ok;
    if (!ok)
        mTaskResult = false;
    if (!subTaskName.isEmpty()) {
        log(QStringLiteral("%1: %2 SUCCEEDED").arg(mCaption, subTaskName),
            QStringLiteral("%1: %2 FAILED").arg(mCaption, subTaskName), ok);
    }
}

void AutoSessionTask::logFinishedSubTask() const
{
    log(mCaption + QStringLiteral(" finished: ") + QStringLiteral("SUCCESS"),
        mCaption + QStringLiteral(" finished: ") + QStringLiteral("FAILED"), mSubTaskResult);
}

void AutoSessionTask::log(const QString& okText, const QString& failText, bool ok) const
{
    // The head uses the raw field rather than caption(), so an empty caption prints ":" alone.
    const QString head = QStringLiteral("%1:").arg(mCaption);
    if (ok) {
        if (!okText.isEmpty()) {
            // An empty success text writes nothing at all, while a failure is always written as
            // WARN.
            QLOG_TRACE() << head << okText;
        }
    } else if (failText.isEmpty()) {
        QLOG_WARN() << head << "FAILED";
    } else {
        QLOG_WARN() << head << failText;
    }
}

// Linear search with a case-sensitive compare. The pointer refers into mParameters and is valid
// only while that list is unchanged.
const AutoSessionTaskParameter* AutoSessionTask::findParameter(const QString& name, bool* found) const
{
    for (const AutoSessionTaskParameter& parameter : mParameters) {
        if (parameter.name() == name) {
            if (found)
                *found = true;
            return &parameter;
        }
    }
    if (found)
        *found = false;
    return nullptr;
}

AutoSessionTaskParameter AutoSessionTask::parameter(const QString& name) const
{
    const AutoSessionTaskParameter* found = findParameter(name, nullptr);
    return found ? *found : AutoSessionTaskParameter();
}

QString AutoSessionTask::parameterValue(const QString& name, bool* found) const
{
    const AutoSessionTaskParameter* parameter = findParameter(name, found);
    return parameter ? parameter->value() : QString();
}

QString AutoSessionTask::parameterPath(const QString& name, bool* found) const
{
    const QString value = parameterValue(name, found);
    // An empty or missing value stays empty instead of reaching absolutePath's error line.
    return value.isEmpty() ? value : absolutePath(value);
}

bool AutoSessionTask::parameterValueBoolean(const QString& name, bool defaultValue, bool* found) const
{
    const AutoSessionTaskParameter* parameter = findParameter(name, found);
    return parameter ? parameter->valueBoolean(defaultValue) : defaultValue;
}

int AutoSessionTask::parameterValueInteger(const QString& name, int defaultValue, bool* found) const
{
    const AutoSessionTaskParameter* parameter = findParameter(name, found);
    return parameter ? parameter->valueInteger(defaultValue) : defaultValue;
}

qint64 AutoSessionTask::parameterValueLong(const QString& name, qint64 defaultValue, bool* found) const
{
    const AutoSessionTaskParameter* parameter = findParameter(name, found);
    return parameter ? parameter->valueLong(defaultValue) : defaultValue;
}

QList<QFileInfo> AutoSessionTask::parameterFileInfoList(const QString& name, const QStringList& nameFilters,
                                                        bool* found) const
{
    QString path = parameterPath(name, found);
    // Falls back to the data folder when the name is empty, the parameter is missing or empty, or
    // its relative path could not be resolved.
    if ((name.isEmpty() || path.isEmpty()) && mSession)
        path = mSession->dataDirPath();
    if (path.isEmpty()) {
        QLOG_ERROR() << "AutoSessionTask::parameterFileInfoList(): missing path";
        return {};
    }
    const QFileInfo info(path);
    if (info.isDir())
        return QDir(path).entryInfoList(nameFilters, QDir::Files, QDir::Name);
    // A path that is not a folder is returned as a single entry, even when no such file exists.
    return {info};
}

VObject* AutoSessionTask::libraryMovie(const QString& name)
{
    // Any missing link (no application, store or movie list) yields null.
    VObjectStoreModule* store = app ? app->objectStoreModule() : nullptr;
    VMovieList* movies = store ? store->movies() : nullptr;
    return movies ? movies->objectByFileName(name) : nullptr;
}

bool AutoSessionTask::makeFolderFor(const QString& filePath)
{
    // For "/data/out/a.mov" this creates "/data/out"; a folder that already exists also counts as
    // success.
    return !filePath.isEmpty() && QDir().mkpath(QFileInfo(filePath).absolutePath());
}

QString AutoSessionTask::absolutePath(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    if (QFileInfo(path).isAbsolute())
        return path;
    const QString dataDir = mSession ? mSession->dataDirPath() : QString();
    if (!dataDir.isEmpty())
        return QDir(dataDir).absoluteFilePath(path);
    QLOG_ERROR() << qPrintable(
        QStringLiteral("Error handling path \"%1\": relative path given, but no data root dir specified.").arg(path));
    return QString();
}

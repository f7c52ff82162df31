/*
 * Loads a generic session file and runs its tasks one at a time in file order. Loading checks the
 * root, asks the module's factory for the session of the file's type, then builds each "task"
 * child through the same factory and counts the tasks that fail to load. After start(), each
 * task's finished signal reaches onTaskFinished(), which records failures and calls
 * startNextTask() for the next enabled, non-empty task. stop() and a task that stops the session
 * mark the remaining tasks as not run. end() logs the result, then asks to quit or emits ended.
 */
#include "GenericAutoSession.h"

#include "AutoSessionAbstractFactory.h"
#include "AutoSessionModule.h"
#include "AutoSessionTask.h"

#include <QsLog.h>
#include <VMessageBox.h>
#include <VXmlDocumentReader.h>

#include <QDomDocument>
#include <QFile>
#include <QMessageBox>

namespace
{
// The root's "showGui": a base-10 integer, non-zero for on; current when absent.
bool showGuiOf(const QDomElement& root, bool current)
{
    if (!root.hasAttribute(QStringLiteral("showGui")))
        return current;
    // Non-zero means on: "0" is off and "2" is on. Text that is not a number converts to 0, so
    // "yes" turns the user interface off.
    return root.attribute(QStringLiteral("showGui")).toInt(nullptr, 10) != 0;
}
} // namespace

// Reads the file only to look at its root. It is true for an "autosession" root whose showGui is
// present and off; an empty path, an unreadable file or another root gives false.
bool GenericAutoSession::fileRunsUnattended(const QString& path)
{
    QDomDocument document;
    VXmlDocumentReader reader;
    if (path.isEmpty() || !reader.readFile(path, &document))
        return false;
    const QDomElement root = document.documentElement();
    return root.tagName() == QLatin1String("autosession") && !showGuiOf(root, true);
}

GenericAutoSession::GenericAutoSession(AutoSessionModule* module, QObject* parent)
    : AutoSession(QString(), module, parent)
{
}

AutoSession* GenericAutoSession::instantiateFromFile(const QString& path, QObject* parent)
{
    // The base call records the path on this loader, so its caption and errors refer to the file.
    AutoSession::instantiateFromFile(path, parent);
    // No namespace processing; no entity declarations, no external entities.
    QDomDocument document;
    VXmlDocumentReader reader;
    if (!reader.readFile(path, &document)) {
        // An open failure and a parse failure give different messages, and the parse message
        // carries the reader's text, line and column.
        if (reader.failure() == VXmlDocumentReader::kCannotOpen)
            setLatestError(QStringLiteral("Error opening the XML file"));
        else
            setLatestError(QStringLiteral("Unable to read configuration file. Error:%1, line=%2, column=%3")
                               .arg(reader.errorString())
                               .arg(reader.errorLine())
                               .arg(reader.errorColumn()));
        return nullptr;
    }

    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("autosession")) {
        setLatestError(QStringLiteral("The file is not a valid autosession configuration file."));
        return nullptr;
    }
    // The version must equal "1.0" exactly; "1" or "1.00" fail.
    if (!root.hasAttribute(QStringLiteral("version")) || root.attribute(QStringLiteral("version")) != QLatin1String("1.0")) {
        setLatestError(QStringLiteral("The file doesn't have the right version."));
        return nullptr;
    }
    const QString type = root.attribute(QStringLiteral("type"));
    const AutoSessionAbstractFactory* factory = mModule ? mModule->factory() : nullptr;
    // An absent type reads as empty, which AutoSessionFactory turns into a generic session. The
    // new session gets the caller's parent, not this loader.
    AutoSession* session = factory ? factory->instantantiateAutoSession(type, mModule, parent) : nullptr;
    if (!session) {
        setLatestError(QStringLiteral("Unknown auto session type \"%1\"").arg(type));
        return nullptr;
    }
    // Set before loadFromXml, so the new session already knows its file while it reads.
    session->setPath(path);
    // A session that rejects the root is deleted here, so the caller never owns it.
    if (!session->loadFromXml(root)) {
        delete session;
        return nullptr;
    }
    return session;
}

bool GenericAutoSession::loadFromXml(const QDomElement& root)
{
    // The base flags come first. Its result is ignored because the base read always returns true.
    AutoSession::loadFromXml(root);
    // data-dir-mac wins, and data-dir is read only when that is absent or blank after trimming:
    // data-dir-mac="  " with data-dir="/d" gives "/d".
    if (root.hasAttribute(QStringLiteral("data-dir-mac")))
        mDataDirPath = root.attribute(QStringLiteral("data-dir-mac")).trimmed();
    if (mDataDirPath.isEmpty() && root.hasAttribute(QStringLiteral("data-dir")))
        mDataDirPath = root.attribute(QStringLiteral("data-dir")).trimmed();
    mShowGui = showGuiOf(root, mShowGui);

    // Only the first "parameters" element counts, and each of its child elements, whatever its
    // tag, becomes a parameter.
    const QDomElement parameters = root.firstChildElement(QStringLiteral("parameters"));
    for (QDomElement child = parameters.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        AutoSessionParameter parameter;
        if (parameter.loadFromXml(child))
            mSessionParameters.append(parameter);
    }

    const AutoSessionAbstractFactory* factory = mModule ? mModule->factory() : nullptr;
    for (QDomElement element = root.firstChildElement(QStringLiteral("task")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("task"))) {
        // Without a "type" attribute the task takes defaultTaskType(). A type the factory does not
        // know yields no task.
        const QString type = element.hasAttribute(QStringLiteral("type")) ? element.attribute(QStringLiteral("type"))
                                                                           : defaultTaskType();
        // The session is both the task's session and its Qt parent, so its tasks are deleted with
        // it.
        AutoSessionTask* task = factory ? factory->instantantiateAutoSessionTask(type, this, this) : nullptr;
        if (task && task->loadFromXml(element)) {
            mTasks.append(task);
        } else {
            // Deleting a null task does nothing; a task that was made but rejected its element is
            // deleted here.
            delete task;
            // Left out, the session still runs; it has not done that task.
            ++mUnloadedTasks;
            QLOG_ERROR() << qPrintable(QStringLiteral("Auto session task failed to load. type=\"%1\", caption=\"%2\"")
                                           .arg(type, element.attribute(QStringLiteral("caption"))));
        }
    }
    // Always true: tasks that fail to load do not stop the session from loading.
    return true;
}

bool GenericAutoSession::isEnabled() const
{
    // An enabled session needs the session flag and at least one enabled task. An enabled session
    // with no tasks also logs the error.
    if (!mEnabled)
        return false;
    for (const AutoSessionTask* task : mTasks) {
        if (task->isEnabled())
            return true;
    }
    QLOG_ERROR() << "GenericAutoSession::isEnabled(): The auto session is enabled, but none of the tasks are!";
    return false;
}

bool GenericAutoSession::start()
{
    // A run counts the tasks it could not load among its failures.
    if (mEnabled)
        mFailedTasks = mUnloadedTasks;
    // Per-run state is reset, so a second start reports only its own run.
    mStartedTasks = 0;
    mFailedCaptions.clear();
    mNotRunCaptions.clear();
    // In this branch start returns false without calling end(), so ended is not emitted.
    if (isEmpty() || !mEnabled || mTasks.isEmpty()) {
        // A session without tasks has nothing left to run: it quits at once
        // when asked to quit after its last task.
        if (mEnabled && mTasks.isEmpty() && mQuitAppAfterFinished)
            emit quitApp();
        return false;
    }
    // Held until end() releases it or the session is deleted.
    if (!mShowGui)
        mUnattended = std::make_unique<VModalResponder::Unattended>();
    if (mAskToRun && !mShowGui) {
        // Nobody is there to say yes: none of its tasks runs.
        QLOG_WARN() << "GenericAutoSession::start(): the session asks before it runs, but it shows no user "
                       "interface: it is not run.";
        // Every enabled, non-empty task is listed as not run and counted as failed. start still
        // returns true because the session did end.
        mFailedTasks += markNotRun(0);
        end();
        return true;
    }
    if (mAskToRun) {
        const int answer = VMessageBox::showYesNoMessageBox(
            tr("Do you want to run this Auto Session:<br>\n<br>\n%1").arg(caption()));
        // A "No" answer returns true with no task run and without end(), so ended is not emitted.
        if (answer != QMessageBox::Yes)
            return true;
    }
    // -1 makes the next scan begin at the first task.
    mCurrentIndex = -1;
    mStopped = false;
    startNextTask();
    return true;
}

void GenericAutoSession::end()
{
    // The failure count includes tasks that failed, did not load or did not run.
    if (mFailedTasks > 0) {
        QLOG_WARN() << "GenericAutoSession: the session has ended;" << mFailedTasks
                    << "of its tasks failed, did not load or did not run:" << qPrintable(outcome());
    } else {
        QLOG_INFO() << "GenericAutoSession: the session has ended; every task succeeded.";
    }
    // Only one branch applies. A quit already under way adds nothing, quitAppAfterFinished asks to
    // quit and keeps the unattended responder, and otherwise the responder is released when the
    // user interface shows or no task failed. Example: with showGui="0", one failed task and no
    // quit, the responder stays.
    if (mQuitStopped) {
        // The program is quitting already.
    } else if (mQuitAppAfterFinished) {
        // Unattended to the program's end: what the last tasks left running
        // (an import) finishes before the quit with nobody to click.
        emit quitApp();
    } else if (mShowGui || mFailedTasks == 0) {
        mUnattended.reset();
    }
    // A run without its user interface that ends with a failure stays
    // unattended: the program ends it.
    emit ended();
}

int GenericAutoSession::markNotRun(int index)
{
    int count = 0;
    // Negative indexes clamp to 0. Tasks [A enabled, B disabled, C enabled] from index 0 list A
    // and C and return 2.
    for (int i = qMax(0, index); i < mTasks.size(); ++i) {
        const AutoSessionTask* task = mTasks.at(i);
        if (task->isEmpty() || !task->isEnabled())
            continue;
        mNotRunCaptions << task->caption();
        ++count;
    }
    return count;
}

QString GenericAutoSession::outcome() const
{
    // Wraps each caption in double quotes and joins them with commas.
    auto quoted = [](const QStringList& captions) {
        QStringList list;
        for (const QString& caption : captions)
            list << QStringLiteral("\"%1\"").arg(caption);
        return list.join(QStringLiteral(", "));
    };
    QStringList parts;
    if (!mFailedCaptions.isEmpty())
        parts << QStringLiteral("%1 failed (%2)").arg(mFailedCaptions.size()).arg(quoted(mFailedCaptions));
    if (!mNotRunCaptions.isEmpty())
        parts << QStringLiteral("%1 did not run (%2)").arg(mNotRunCaptions.size()).arg(quoted(mNotRunCaptions));
    // Unloaded tasks appear only for an enabled session, as in start(), which counts them only
    // then.
    if (mUnloadedTasks > 0 && mEnabled)
        parts << QStringLiteral("%1 did not load").arg(mUnloadedTasks);
    // qMax keeps the count from going below zero. Example: 3 started, B failed, C not run and 1
    // unloaded give "2 of its tasks succeeded, 1 failed ("B"), 1 did not run ("C"), 1 did not
    // load". With no parts the result is empty.
    const int succeeded = mStartedTasks - mFailedCaptions.size();
    if (!parts.isEmpty())
        parts.prepend(QStringLiteral("%1 of its tasks succeeded").arg(qMax(0, succeeded)));
    return parts.join(QStringLiteral(", "));
}

void GenericAutoSession::stop()
{
    // Runs only once. The flag is set even when no task runs, so startNextTask starts nothing
    // more.
    if (mQuitStopped)
        return;
    mQuitStopped = true;
    AutoSessionTask* task = mCurrentTask;
    if (!task || !task->isRunning())
        return;
    QLOG_WARN() << qPrintable(QStringLiteral("GenericAutoSession: the program quits while the task \"%1\" runs: the "
                                             "task is stopped, and no task after it starts.")
                                  .arg(task->caption()));
    // Its work stops where it can; the task then tells what was done. A
    // task whose work was complete by now succeeds.
    task->askToStop();
}

void GenericAutoSession::endStopped()
{
    AutoSessionTask* task = mCurrentTask;
    // Acts only after stop() and only while the current task still runs.
    if (mQuitStopped && task && task->isRunning())
        task->endStopped();
}

void GenericAutoSession::startNextTask()
{
    for (;;) {
        QLOG_TRACE() << "GenericAutoSession::startNextTask() called.";
        const int oldIndex = mCurrentIndex;
        // Cleared before the scan, so reaching end() leaves no current task.
        mCurrentTask = nullptr;
        mCurrentIndex = -1;

        AutoSessionTask* next = nullptr;
        // The scan starts after the task that just ran and skips empty and disabled tasks.
        for (int i = oldIndex + 1; i < mTasks.size(); ++i) {
            AutoSessionTask* task = mTasks.at(i);
            if (task->isEmpty() || !task->isEnabled())
                continue;
            next = task;
            mCurrentIndex = i;
            break;
        }
        if (!next) {
            // The end of the list, or only tasks that may not run after it.
            end();
            return;
        }
        if (mStopped || mQuitStopped) {
            // What the tasks left would work on is not there, or the program
            // quits: none runs.
            const int left = markNotRun(mCurrentIndex);
            // Tasks left unrun are counted as failures.
            mFailedTasks += left;
            mCurrentIndex = -1;
            if (mQuitStopped)
                QLOG_WARN() << "GenericAutoSession: the program quits;" << left << "tasks are not run.";
            else
                QLOG_WARN() << "GenericAutoSession: the session does not go on after the failed task;" << left
                            << "tasks after it are not run.";
            end();
            return;
        }

        mCurrentTask = next;
        // The direct connection makes onTaskFinished run inside the task's emit. The unique flag
        // keeps a task that is started again from being connected twice.
        connect(next, &AutoSessionTask::finished, this, &GenericAutoSession::onTaskFinished,
                Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
        QLOG_INFO() << "GenericAutoSession::startNextTask() starting task" << next->caption();
        // Counted before start(), so a task that declines to start still counts as started.
        ++mStartedTasks;

        // The outer values are saved and restored, so a nested startNextTask reached through
        // onTaskFinished leaves this frame's record intact.
        AutoSessionTask* const outerStarting = mStartingTask;
        const bool outerFinished = mStartingTaskFinished;
        mStartingTask = next;
        mStartingTaskFinished = false;
        // A task that finishes inside start() only sets mStartingTaskFinished. The loop then
        // starts the next task here, so a chain of tasks that finish at once runs without growing
        // the stack.
        const bool started = next->start();
        const bool finishedInStart = mStartingTaskFinished;
        mStartingTask = outerStarting;
        mStartingTaskFinished = outerFinished;
        // Declined, or still running: the session waits here.
        if (!started || !finishedInStart)
            return;
    }
}

void GenericAutoSession::onTaskFinished()
{
    AutoSessionTask* task = mCurrentTask;
    // A finish with no current task, such as a second one after the first was handled, is ignored.
    if (!task)
        return;
    // Disconnected so the same task cannot be counted twice.
    disconnect(task, &AutoSessionTask::finished, this, &GenericAutoSession::onTaskFinished);
    if (!task->taskResult()) {
        ++mFailedTasks;
        mFailedCaptions << task->caption();
        // A task that stops the session makes the next startNextTask mark every later task as not
        // run.
        if (task->stopsSession())
            mStopped = true;
    }
    if (task == mStartingTask) {
        // Its start() is still on the stack: the loop there goes on.
        mCurrentTask = nullptr;
        mStartingTaskFinished = true;
        return;
    }
    // The task finished after its start() had returned, so the next task starts from here.
    startNextTask();
}

void GenericAutoSession::finishCurrentTask()
{
    // Does nothing when no task is current.
    if (AutoSessionTask* task = currentTask())
        task->finish();
}

QString GenericAutoSession::currentTaskParameterValue(const QString& name, bool* found) const
{
    // Each lookup goes to the current task. With no current task, the base reports not found and
    // returns the default.
    if (mCurrentTask)
        return mCurrentTask->parameterValue(name, found);
    return AutoSession::currentTaskParameterValue(name, found);
}

QString GenericAutoSession::currentTaskParameterPath(const QString& name, bool* found) const
{
    if (mCurrentTask)
        return mCurrentTask->parameterPath(name, found);
    return AutoSession::currentTaskParameterPath(name, found);
}

bool GenericAutoSession::currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* found) const
{
    if (mCurrentTask)
        return mCurrentTask->parameterValueBoolean(name, defaultValue, found);
    return AutoSession::currentTaskParameterValueBoolean(name, defaultValue, found);
}

int GenericAutoSession::currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* found) const
{
    if (mCurrentTask)
        return mCurrentTask->parameterValueInteger(name, defaultValue, found);
    return AutoSession::currentTaskParameterValueInteger(name, defaultValue, found);
}

qint64 GenericAutoSession::currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* found) const
{
    if (mCurrentTask)
        return mCurrentTask->parameterValueLong(name, defaultValue, found);
    return AutoSession::currentTaskParameterValueLong(name, defaultValue, found);
}

bool GenericAutoSession::isRunning(const QString& taskType) const
{
    // An empty taskType matches any task. Otherwise the compare is case-sensitive against the text
    // the task was made with, so a task made from "filecopy" does not match "FileCopy".
    return !isEmpty() && mEnabled && mCurrentTask && (taskType.isEmpty() || mCurrentTask->type() == taskType)
        && mCurrentTask->isRunning();
}

QString GenericAutoSession::logLevel() const
{
    // Empty between tasks.
    return mCurrentTask ? mCurrentTask->logLevel() : QString();
}

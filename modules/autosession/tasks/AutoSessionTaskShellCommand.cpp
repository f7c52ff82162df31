#include "AutoSessionTaskShellCommand.h"

#include "AutoSession.h"

#include <QsLog.h>
#include <VApplication.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
const int kDefaultTimeoutMs = 60000;
// How long a killed program may take to be gone.
const int kKillWaitMs = 5000;

// A program the task starts ends with the program, whatever ends it (a
// crash, a kill): the kernel kills it when the program's process is gone.
class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override
    {
        // In the child, between its fork and its exec. A group of its own,
        // so that what it starts in turn is ended with it.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program ended before the line above took effect.
        if (::getppid() != mParent)
            ::_exit(127);
    }

private:
    const pid_t mParent = ::getpid();
};
} // namespace

QStringList AutoSessionTaskShellCommand::arguments() const
{
    QStringList result;
    for (const AutoSessionTaskParameter& parameter : parameters()) {
        if (parameter.name().compare(QLatin1String("param"), Qt::CaseInsensitive) != 0)
            continue;
        result << (parameter.isPath() ? absolutePath(parameter.value()) : parameter.value());
    }
    return result;
}

QString AutoSessionTaskShellCommand::program() const
{
    const QString executable = parameterValue(QStringLiteral("executable"), nullptr);
    if (executable.isEmpty() || QFileInfo(executable).isAbsolute())
        return executable;
    // Like every other path of a session, a relative program is first looked
    // for below the data folder; the process looks up anything else.
    const QString dataDir = session() ? session()->dataDirPath() : QString();
    if (!dataDir.isEmpty()) {
        const QFileInfo inData(QDir(dataDir).absoluteFilePath(executable));
        if (inData.isFile() && inData.isExecutable())
            return inData.absoluteFilePath();
    }
    return executable;
}

AutoSessionTaskShellCommand::WaitEnd AutoSessionTaskShellCommand::waitForEnd(QProcess& process, int timeoutMs)
{
    // The program's events run meanwhile: the window repaints, and a quit
    // asked now stops the session, which ends this task from outside.
    QEventLoop loop;
    connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    connect(this, &AutoSessionTask::finished, &loop, &QEventLoop::quit);
    connect(this, &AutoSessionTask::stopAsked, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    // Not a moment before the time-out.
    bound.setTimerType(Qt::PreciseTimer);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        bound.start(timeoutMs);
    for (;;) {
        if (process.state() == QProcess::NotRunning)
            return WaitEnd::Ended;
        if (isStopAsked())
            return WaitEnd::Stopped;
        if (timeoutMs >= 0 && !bound.isActive())
            return WaitEnd::TimedOut;
        // Once the program has been told to quit, a local loop returns at
        // once: the program is ending, and so is the wait.
        if (loop.exec() == -1 && process.state() != QProcess::NotRunning)
            return WaitEnd::Stopped;
    }
}

bool AutoSessionTaskShellCommand::exec()
{
    const QString command = program();
    const int timeoutMs = parameterValueInteger(QStringLiteral("timeout"), kDefaultTimeoutMs, nullptr);
    if (!mainWidget) {
        QLOG_ERROR() << "AutoSessionTaskShellCommand: Error finding the main window";
        return finishWith(false);
    }
    if (command.isEmpty()) {
        QLOG_ERROR() << "AutoSessionTaskShellCommand: no executable specified.";
        return finishWith(false);
    }

    bool succeeded = false;
    bool stopped = false;
    {
        // The program is started directly with its argument list, never
        // through a shell, in the program's working directory and
        // environment. Nothing reads its output, so it goes to the null
        // device instead of piling up in memory; its input is at its end
        // from the start, so a program that reads it ends rather than
        // waiting for the time-out.
        ChildProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(command, arguments(), QIODevice::ReadWrite);
        if (!process.waitForStarted()) {
            QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" could not be "
                                                      "started: %2")
                                           .arg(command, process.errorString()));
        } else {
            const WaitEnd end = waitForEnd(process, timeoutMs);
            const bool ended = end == WaitEnd::Ended;
            stopped = end == WaitEnd::Stopped;
            // A program that tells a failure (a check that found a fault)
            // or that crashed fails the task.
            succeeded = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
            if (ended && process.exitStatus() != QProcess::NormalExit) {
                QLOG_ERROR() << qPrintable(
                    QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" crashed.").arg(command));
            } else if (ended && !succeeded) {
                QLOG_ERROR() << qPrintable(
                    QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" ended with exit code %2.")
                        .arg(command)
                        .arg(process.exitCode()));
            } else if (stopped) {
                QLOG_WARN() << qPrintable(QStringLiteral("AutoSessionTaskShellCommand: the session was stopped while "
                                                         "the program \"%1\" ran; it is ended.")
                                              .arg(command));
            } else if (!ended) {
                QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" did not end "
                                                          "within %2 ms and was killed.")
                                               .arg(command)
                                               .arg(timeoutMs));
            }
        }
        if (process.state() != QProcess::NotRunning) {
            // The program and whatever it started (a script's own commands).
            if (process.processId() > 0)
                ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
            if (!process.waitForFinished(kKillWaitMs)) {
                QLOG_ERROR() << qPrintable(
                    QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" did not end when killed.")
                        .arg(command));
            }
        }
    }
    return finishWith(succeeded);
}

#include "AutoSessionTaskShellCommand.h"

#include "AutoSession.h"

#include <QsLog.h>
#include <VApplication.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace
{
const int kDefaultTimeoutMs = 60000;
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
    {
        // The program is started directly with its argument list, never
        // through a shell, in the program's working directory and
        // environment. Nothing reads its output, so it goes to the null
        // device instead of piling up in memory; its input is at its end
        // from the start, so a program that reads it ends rather than
        // waiting for the time-out.
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(command, arguments(), QIODevice::ReadWrite);
        if (!process.waitForStarted()) {
            QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" could not be "
                                                      "started: %2")
                                           .arg(command, process.errorString()));
        } else {
            const bool ended = process.waitForFinished(timeoutMs);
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
            }
            if (!ended) {
                QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskShellCommand: the program \"%1\" did not end "
                                                          "within %2 ms and was killed.")
                                               .arg(command)
                                               .arg(timeoutMs));
            }
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    return finishWith(succeeded);
}

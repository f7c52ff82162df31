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
        finish();
        return false;
    }
    if (command.isEmpty()) {
        QLOG_ERROR() << "AutoSessionTaskShellCommand: no executable specified.";
        finish();
        return false;
    }

    bool ended = false;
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
            ended = process.waitForFinished(timeoutMs);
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
    setSubTaskOk(ended, QString());
    finish();
    return ended;
}

#include "AutoSessionTaskShellCommand.h"

#include <QsLog.h>
#include <VApplication.h>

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

bool AutoSessionTaskShellCommand::exec()
{
    const QString program = parameterValue(QStringLiteral("executable"), nullptr);
    const int timeoutMs = parameterValueInteger(QStringLiteral("timeout"), kDefaultTimeoutMs, nullptr);
    if (!mainWidget) {
        QLOG_ERROR() << "AutoSessionTaskShellCommand: Error finding the main window";
        finish();
        return false;
    }
    if (program.isEmpty()) {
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
        process.start(program, arguments(), QIODevice::ReadWrite);
        ended = process.waitForFinished(timeoutMs);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    finish();
    return ended;
}

/*
 * Runs a volume tool, found by findProgram, as a child process with bounded waits: ten seconds to
 * start and the runner's time-out to finish, after which the process is killed. Its merged output
 * goes to the debug log. The answer is its exit code, or -1 when it is not found, cannot start,
 * overruns or does not exit normally.
 */
#include "VolumeCommandRunner.h"

#include <QProcess>
#include <QStandardPaths>
#include <QsLog.h>

QString ProcessCommandRunner::findProgram(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    // PATH is searched first; the sbin and bin folders are searched only when PATH has no such
    // program.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                   QStringLiteral("/bin")});
    return path;
}

int ProcessCommandRunner::run(const QString& program, const QStringList& arguments)
{
    const QString path = findProgram(program);
    if (path.isEmpty())
    {
        QLOG_WARN() << "Volume command not found:" << program;
        return -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    // A fixed ten-second limit for starting, separate from the finishing time-out given to the
    // constructor.
    if (!process.waitForStarted(10000))
    {
        QLOG_WARN() << "Volume command did not start:" << program << process.errorString();
        return -1;
    }
    if (!process.waitForFinished(mTimeoutMs))
    {
        QLOG_WARN() << "Volume command timed out:" << program;
        process.kill();
        // After the kill, a short wait lets the child end before the QProcess is destroyed.
        process.waitForFinished(2000);
        return -1;
    }
    const QByteArray output = process.readAll().trimmed();
    if (!output.isEmpty())
    {
        QLOG_DEBUG() << program << "said:" << QString::fromLocal8Bit(output);
    }
    // A crash answers -1 even when output was logged, so a caller never mistakes a crashed tool's
    // exit code for a result.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

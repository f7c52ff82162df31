#include "MovieFixtures.h"

#include <QProcess>
#include <QtTest>

namespace MovieFixtures
{

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning() << "ffmpeg did not finish:" << arguments;
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << arguments << process.readAll();
        return false;
    }
    return true;
}

bool makeCounterMovie(const QString& path, int seconds, const QStringList& extraOutputArguments)
{
    const QString source = QStringLiteral("nullsrc=s=320x180:r=2:d=%1,format=gray,"
                                          "geq=lum='if(lt(Y\\,H/2)\\,N*8\\,255-N*8)'")
                               .arg(seconds);
    return ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10",
                              "-pix_fmt", "yuv420p"}
                  + extraOutputArguments + QStringList{path});
}

bool makePatternMovie(const QString& path, const QString& size, int rate, const QString& seconds,
                      const QString& extraFilter)
{
    QString source = QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds);
    if (!extraFilter.isEmpty())
        source += QLatin1Char(',') + extraFilter;
    return ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                              "yuv420p", path});
}

} // namespace MovieFixtures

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

namespace
{
bool secondsMovie(const QString& path, double seconds, double soundSeconds, int keyFrameSeconds)
{
    const QString video = QStringLiteral("nullsrc=s=320x180:r=10:d=%1,format=gray,"
                                         "geq=lum='if(lt(Y\\,H/2)\\,trunc(T)*8\\,255-trunc(T)*8)'")
                              .arg(seconds);
    const QString gop = QString::number(10 * keyFrameSeconds);
    QStringList arguments{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=440:duration=%1").arg(soundSeconds), "-c:v", "libx264",
                          "-preset", "ultrafast", "-crf", "10", "-g", gop, "-keyint_min", gop, "-sc_threshold",
                          "0", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    if (soundSeconds <= seconds)
        arguments << QStringLiteral("-shortest");
    return ffmpeg(arguments << path);
}
} // namespace

bool makeSecondsMovie(const QString& path, double seconds, int keyFrameSeconds)
{
    return secondsMovie(path, seconds, seconds, keyFrameSeconds);
}

bool makeLongSoundMovie(const QString& path, double seconds, double soundSeconds)
{
    return secondsMovie(path, seconds, soundSeconds, 1);
}

bool makeBeepMovie(const QString& path, double seconds, const QString& size, int rate, int keyFrameSeconds)
{
    const QString video = QStringLiteral("nullsrc=s=%1:r=%2:d=%3,format=gray,"
                                         "geq=lum='if(lt(Y\\,H/2)\\,trunc(T)*8\\,255-trunc(T)*8)'")
                              .arg(size)
                              .arg(rate)
                              .arg(seconds);
    // 1 kHz for the first 50 ms of every second, silence otherwise.
    const QString beep = QStringLiteral("aevalsrc='if(lt(mod(t\\,1)\\,0.05)\\,0.8*sin(2*PI*1000*t)\\,0)':"
                                        "s=48000:d=%1")
                             .arg(seconds);
    const QString gop = QString::number(rate * keyFrameSeconds);
    return ffmpeg(QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", beep, "-c:v", "libx264", "-preset",
                              "ultrafast", "-crf", "18", "-g", gop, "-keyint_min", gop, "-sc_threshold", "0",
                              "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

QByteArray run(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(120000);
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    const bool good = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!good)
        qWarning() << program << arguments << process.readAllStandardError();
    if (ok)
        *ok = good;
    return process.readAllStandardOutput();
}

double probeDuration(const QString& path)
{
    bool ok = false;
    const QByteArray out = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path},
                               &ok);
    return ok ? out.trimmed().toDouble() : -1.0;
}

int probeStreamCount(const QString& path)
{
    bool ok = false;
    const QByteArray out = run("ffprobe", {"-v", "error", "-show_entries", "stream=index", "-of", "csv=p=0", path},
                               &ok);
    return ok ? out.trimmed().split('\n').size() : -1;
}

int upperLevelAt(const QString& path, double seconds)
{
    bool ok = false;
    const QByteArray gray = run("ffmpeg", {"-nostdin", "-v", "error", "-ss", QString::number(seconds), "-i", path,
                                           "-frames:v", "1", "-s", "32x18", "-pix_fmt", "gray", "-f", "rawvideo", "-"},
                                &ok);
    return ok && gray.size() == 32 * 18 ? static_cast<unsigned char>(gray.at(2 * 32 + 16)) : -1;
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

/*
 * Builds small test movies and inspects them by running the ffmpeg and ffprobe programs as child
 * processes. The movie makers compose lavfi filter sources into argument lists and hand them to
 * ffmpeg(), which adds quiet and overwrite flags and reports any failure in the test log. run()
 * does the same for any program and returns its standard output, which the probe functions parse.
 * makeDamagedMovie encodes a raw Annex B stream and splits it into NAL units. It then cuts the two
 * middle slices out of the first key frame and remuxes the stream without re-encoding.
 */
#include "MovieFixtures.h"

#include <QFile>
#include <QProcess>
#include <QVector>
#include <QtTest>

namespace MovieFixtures
{

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -nostdin keeps ffmpeg from reading the terminal, and -y overwrites an existing output
    // instead of stopping at a prompt.
    process.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    // On timeout the process is killed and given five more seconds to end before false is
    // returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        qWarning() << "ffmpeg did not finish:" << arguments;
        return false;
    }
    // A crash counts as failure even when the exit code reads 0; with merged channels, readAll
    // includes ffmpeg's error messages.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << arguments << process.readAll();
        return false;
    }
    return true;
}

bool makeCounterMovie(const QString& path, int seconds, const QStringList& extraOutputArguments)
{
    // Backslashes escape the commas so the filter parser does not split the geq expression. At 2
    // fps, frame N=3 gives upper level 24 and lower level 231.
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
    // trunc(T) is the whole second, so at 10 fps frames 0..9 get level 0 and frames 10..19 get
    // level 8.
    const QString video = QStringLiteral("nullsrc=s=320x180:r=10:d=%1,format=gray,"
                                         "geq=lum='if(lt(Y\\,H/2)\\,trunc(T)*8\\,255-trunc(T)*8)'")
                              .arg(seconds);
    // The key-frame distance is counted in frames: 10 fps times 4 s gives 40. Setting keyint_min
    // to the same value and sc_threshold to 0 keeps key frames at exactly that spacing.
    const QString gop = QString::number(10 * keyFrameSeconds);
    QStringList arguments{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                          QStringLiteral("sine=frequency=440:duration=%1").arg(soundSeconds), "-c:v", "libx264",
                          "-preset", "ultrafast", "-crf", "10", "-g", gop, "-keyint_min", gop, "-sc_threshold",
                          "0", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    // When the sound is no longer than the pictures, -shortest ends the output with the shorter
    // stream; otherwise the sound runs past the last picture.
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
    // The distance is in frames, as rate times seconds: 25 fps with 2 s gives 50.
    const QString gop = QString::number(rate * keyFrameSeconds);
    return ffmpeg(QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", beep, "-c:v", "libx264", "-preset",
                              "ultrafast", "-crf", "18", "-g", gop, "-keyint_min", gop, "-sc_threshold", "0",
                              "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

QByteArray run(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    // Standard output and standard error stay separate, so the returned bytes hold no diagnostics;
    // only standard error goes to the warning.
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
    // Output is returned even on failure, so callers must check ok.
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
    // ffprobe prints one line per stream index, so the line count is the stream count.
    return ok ? out.trimmed().split('\n').size() : -1;
}

int upperLevelAt(const QString& path, double seconds)
{
    bool ok = false;
    // -ss before -i seeks in the input. The frame is scaled to 32x18 grey, one byte per pixel,
    // which gives 576 bytes.
    const QByteArray gray = run("ffmpeg", {"-nostdin", "-v", "error", "-ss", QString::number(seconds), "-i", path,
                                           "-frames:v", "1", "-s", "32x18", "-pix_fmt", "gray", "-f", "rawvideo", "-"},
                                &ok);
    // Byte 2*32+16 = 80 is row 2, column 16: inside the upper half and well away from its border
    // at row 9. The size check rejects short output.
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

namespace
{
// Byte offsets into the stream. end is the next unit's start, or the stream size for the last
// unit.
struct NalUnit
{
    int start; // its start code
    int header; // its first byte after the start code
    int end;
};

// The NAL units of an Annex B stream, split at their start codes.
QVector<NalUnit> nalUnits(const QByteArray& stream)
{
    QVector<NalUnit> units;
    const QByteArray startCode("\x00\x00\x01", 3);
    for (int at = stream.indexOf(startCode); at >= 0; at = stream.indexOf(startCode, at + 3)) {
        // A zero byte before the match marks a four-byte start code; starting one byte earlier
        // lets a removal take the whole code.
        const int start = at > 0 && stream[at - 1] == 0 ? at - 1 : at;
        if (!units.isEmpty())
            units.last().end = start;
        // end is provisional; the next start code found overwrites it.
        units.append({start, at + 3, int(stream.size())});
    }
    return units;
}

bool isKeySlice(const QByteArray& stream, const NalUnit& unit, bool hevc)
{
    // H.264 keeps the unit type in the low five bits; HEVC keeps it in six bits after the first
    // bit.
    const int header = static_cast<unsigned char>(stream.at(unit.header));
    if (hevc) {
        const int type = (header >> 1) & 0x3f;
        return type >= 16 && type <= 21; // BLA, IDR and CRA pictures
    }
    return (header & 0x1f) == 5; // IDR slice
}
} // namespace

bool makeDamagedMovie(const QString& path, const QString& codec, double seconds, int keyFrameFrames)
{
    const bool hevc = codec == QLatin1String("hevc");
    const QString raw = path + QStringLiteral(".") + codec;
    const QString gop = QString::number(keyFrameFrames);
    QStringList encode{"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=320x240:r=10:d=%1").arg(seconds),
                       "-pix_fmt", "yuv420p", "-g", gop};
    // slices=4 gives each picture four slices, and scenecut=0 stops extra key frames.
    if (hevc)
        encode << "-c:v" << "libx265" << "-x265-params" << "slices=4:scenecut=0:log-level=error" << "-f" << "hevc";
    else
        encode << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-x264-params" << "slices=4:scenecut=0"
               << "-f" << "h264";
    if (!ffmpeg(encode << raw))
        return false;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray stream = file.readAll();
    file.close();
    // The slices of the first key frame: the units of that kind before any
    // other picture's.
    QVector<NalUnit> keySlices;
    // Units before the first key slice are skipped; the first other unit after it ends the run.
    for (const NalUnit& unit : nalUnits(stream)) {
        if (isKeySlice(stream, unit, hevc))
            keySlices.append(unit);
        else if (!keySlices.isEmpty())
            break;
    }
    if (keySlices.size() != 4) {
        qWarning() << "the first key frame of" << raw << "has" << keySlices.size() << "slices, not 4";
        return false;
    }
    // Removes from the start of slice 1 to the end of slice 2, keeping slices 0 and 3.
    stream.remove(keySlices[1].start, keySlices[2].end - keySlices[1].start);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(stream) != stream.size())
        return false;
    file.close();
    // An Annex B stream carries no timestamps, so -r 10 supplies the rate; -c copy keeps the
    // damaged bitstream as it is.
    return ffmpeg({"-r", "10", "-f", hevc ? "hevc" : "h264", "-i", raw, "-c", "copy", path});
}

} // namespace MovieFixtures

/*
 * Thin builders over MovieFixtures: they assemble ffmpeg arguments for synthetic movies, then run
 * ffprobe or ffmpeg to read back durations, stream counts and single decoded frames. Tool results
 * become plain values, with an empty string, -1 or an empty array when a tool fails.
 */
#include "ComposeFixtures.h"

#include "../engine/MovieFixtures.h"

namespace ComposeFixtures
{

bool makeCounterMovie(const QString& path, double seconds, int rate, int step, int gop, bool sound,
                      const QString& size, const QStringList& extra)
{
    // The upper half gets grey N × step and the lower half 255 − N × step; e.g. step 4 at frame 10
    // gives 40 above and 215 below. Commas are escaped so the filter graph keeps the expression
    // whole.
    const QString video = QStringLiteral("nullsrc=s=%1:r=%2:d=%3,format=gray,"
                                         "geq=lum='if(lt(Y\\,H/2)\\,N*%4\\,255-N*%4)'")
                              .arg(size)
                              .arg(rate)
                              .arg(seconds)
                              .arg(step);
    QStringList args{"-f", "lavfi", "-i", video};
    if (sound)
        args += QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)};
    // Setting -g and -keyint_min both to gop, with scene-cut detection off, places key frames
    // every gop frames; -bf 2 allows B-frames, so decode and display order differ.
    args += QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", "-g", QString::number(gop),
                        "-keyint_min", QString::number(gop), "-sc_threshold", "0", "-bf", "2", "-pix_fmt", "yuv420p"};
    // -shortest ends the output with the shorter of the video and the tone.
    if (sound)
        args += QStringList{"-c:a", "aac", "-shortest"};
    return MovieFixtures::ffmpeg(args + extra + QStringList{path});
}

bool makeColourMovie(const QString& path, const QString& size, double seconds, int rate, const QString& colour,
                     const QStringList& extra)
{
    return MovieFixtures::ffmpeg(
        QStringList{"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=%2:r=%3:d=%4").arg(colour, size).arg(rate).arg(seconds),
                    "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"}
        + extra + QStringList{path});
}

QString probe(const QString& path, const QString& entries, const QString& streams)
{
    QStringList args{"-v", "error"};
    if (!streams.isEmpty())
        args += QStringList{"-select_streams", streams};
    // nw=1:nk=1 prints bare values, one per line, without section wrappers or keys.
    args += QStringList{"-show_entries", entries, "-of", "default=nw=1:nk=1", path};
    bool ok = false;
    const QByteArray out = MovieFixtures::run("ffprobe", args, &ok);
    return ok ? QString::fromUtf8(out).trimmed() : QString();
}

double probeDuration(const QString& path)
{
    bool ok = false;
    const double value = probe(path, "format=duration").toDouble(&ok);
    return ok ? value : -1.0;
}

int probeStreamCount(const QString& path, const QString& kind)
{
    const QString out = probe(path, "stream=index", kind);
    // One index per line, so the line count is the stream count; empty output, including a failed
    // probe, gives 0.
    return out.isEmpty() ? 0 : out.split('\n').size();
}

QByteArray frameAt(const QString& path, double seconds, int width, int height)
{
    bool ok = false;
    const QByteArray rgb =
        MovieFixtures::run("ffmpeg", {"-nostdin", "-v", "error", "-ss", QString::number(seconds), "-i", path,
                                      "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"},
                           &ok);
    // Only a full frame is accepted: a 320x180 frame needs 172800 bytes.
    return ok && rgb.size() == width * height * 3 ? rgb : QByteArray();
}

QColor pixel(const QByteArray& rgb, int width, int x, int y)
{
    // Example: width 4, x 2, y 1 gives (1 × 4 + 2) × 3 = 18, and the blue byte at 20 must still
    // lie inside the array.
    const int at = (y * width + x) * 3;
    if (at < 0 || at + 2 >= rgb.size())
        return QColor();
    return QColor(quint8(rgb.at(at)), quint8(rgb.at(at + 1)), quint8(rgb.at(at + 2)));
}

int upperLevelAt(const QString& path, double seconds)
{
    return MovieFixtures::upperLevelAt(path, seconds);
}

} // namespace ComposeFixtures

// Opens a movie as the program does, lists its tracks with their classes and
// looks up its GPS track, printing the time of each step and the process's
// peak memory; the whole process is timed from outside.
// Usage: media_lookup <movie>
//        media_lookup --damage <movie> <megabytes>
// The second form damages the movie in place as MwTest::claimRestOfFile()
// does (every text sample's size claims the rest of a file of that size).
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MwClaimedSampleSizes.h>

#include <QsLog.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <memory>

namespace
{
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::FatalLevel);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() == 4 && args.at(1) == QLatin1String("--damage")) {
        const bool damaged = MwTest::claimRestOfFile(args.at(2), args.at(3).toLongLong() * 1024 * 1024);
        out << (damaged ? "damaged\n" : "cannot damage the movie\n");
        return damaged ? 0 : 1;
    }
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: media_lookup <movie> | media_lookup --damage <movie> <megabytes>\n";
        return 2;
    }
    const QString path = args.at(1);
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    QElapsedTimer timer;
    timer.start();
    if (!media || !media->open(path, false)) {
        out << "cannot open " << path << "\n";
        return 1;
    }
    const qint64 openMs = timer.restart();
    QStringList classes;
    for (const MovieTrack& track : media->tracks())
        classes << (track.type() == TrackTypeText ? QString::number(int(track.textTrackType())) : QStringLiteral("-"));
    const bool gps = media->containsTextTrack(TextTrackTypeNmea);
    const qint64 lookupMs = timer.elapsed();
    media->close();
    out << "open " << openMs << " ms (text classes " << classes.join(QLatin1Char(' ')) << "), GPS track look-up "
        << lookupMs << " ms (" << (gps ? "found" : "none") << "), peak " << peakKb() / 1024 << " MB\n";
    return 0;
}

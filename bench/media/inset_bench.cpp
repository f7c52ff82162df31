// inset_bench movie <source movie> <length ms>
// inset_bench package <source movie>
// inset_bench track <source movie> <length ms> <hertz>
// Runs the inset movie generator's movie or package step on the pictures
// already in its map picture folder (under XDG_DATA_HOME; the movie step
// shows picture n for the n-th second), or the whole inset movie of a track
// of the given rate with the default picture rate ("track": pictures drawn and
// pasted, text tracks copied), and prints the result code, the result path
// and the milliseconds the step took.
#include <InsetMovieGenerator.h>
#include <VAppSettings.h>
#include <VMovie.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>

namespace
{
// A track of the length at the rate, moving north-east, its read-outs
// changing with each fix.
void makeTrack(VGpsTrack& track, qint64 lengthMs, double hertz)
{
    const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    const int count = int(std::floor(lengthMs / 1000.0 * hertz)) + 1;
    for (int i = 0; i < count; ++i) {
        VGpsData fix;
        const qint64 ms = qint64(std::llround(i * 1000.0 / hertz));
        fix.setDateTime(start.addMSecs(ms));
        fix.setMediaTime(VMediaTime(ms * 9, 0, 9000));
        fix.setLatitude(48.0 + i * 0.0001);
        fix.setLongitude(11.0 + i * 0.0002 + 0.00005 * std::sin(i / 7.0));
        fix.setAltitude(500 + i * 0.5);
        fix.setSpeed(10 + i * 0.1);
        fix.setDistanceTravelled(i * 12.0);
        fix.setStatusValid(true);
        track.append(fix);
    }
    track.setValidDataCounts();
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirrowscape-bench"));
    const QStringList args = app.arguments();
    const bool movie = args.size() == 4 && args.at(1) == QLatin1String("movie");
    const bool package = args.size() == 3 && args.at(1) == QLatin1String("package");
    const bool withTrack = args.size() == 5 && args.at(1) == QLatin1String("track");
    if (!movie && !package && !withTrack) {
        std::fprintf(stderr, "usage: %s movie <source> <length ms> | package <source> | track <source> <length ms> "
                             "<hertz>\n",
                     argv[0]);
        return 2;
    }
    QString source = args.at(2);
    const qint64 length = package ? 0 : args.at(3).toLongLong();
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), &app);
    VMovie library;
    if (withTrack) {
        VGpsTrack track;
        makeTrack(track, length, args.at(4).toDouble());
        library.setGpsTrack(track, false);
    }
    InsetMovieGenerator generator(source, length, withTrack ? &library : nullptr);
    if (movie) {
        VGpsTrack seconds;
        for (qint64 ms = 0; ms < length; ms += 1000) {
            VGpsData fix;
            fix.setMediaTime(VMediaTime(ms, 0, 1000));
            fix.setLatitude(48.0);
            fix.setLongitude(11.0);
            fix.setStatusValid(true);
            seconds.append(fix);
        }
        generator.setGpsTrack(seconds);
    }
    generator.readInsetBounds();
    QString result;
    QElapsedTimer timer;
    timer.start();
    const int rc = withTrack ? generator.createInsetMovie(InsetMovieGenerator::InsetMov, result)
                   : movie   ? generator.createInsetMov(result)
                             : generator.createInsetZip(result);
    const qint64 ms = timer.elapsed();
    std::printf("%d %s %lld\n", rc, qPrintable(result), static_cast<long long>(ms));
    return rc == 0 ? 0 : 1;
}

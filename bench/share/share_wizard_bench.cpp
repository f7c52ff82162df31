// Opening the share wizard for a long movie: a 2-hour fixture movie (64 x 48,
// one frame a second) with a 7,200-fix GPS text track, a 50,000-line tag
// list, the map pointed at loopback map services. Times the wizard from its
// construction until its page has been shown and painted, as the share road
// runs it (construct, init, show).
//
//   QT_QPA_PLATFORM=offscreen share_wizard_bench [runs]     (default 5)
//
// A first wizard for a short movie takes the process's one-time set-up.
// Then two series: a fresh copy of the movie whose track is only in the
// movie file (the wizard reads it and copies it into the side-car), and the
// same movie opened again with its track in the side-car. Times are wall-clock; the thread's processor time follows in
// brackets, as a busy machine stretches the wall clock. Goal: under 1 s.
#include <MapTestSupport.h>
#include <MediaFixtures.h>

#include <DescriptionPage.h>
#include <MirrowscapeApplication.h>
#include <ProgramModules.h>
#include <ShareDialog.h>
#include <VGpsTrack.h>
#include <VMovie.h>

#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{
double cpuNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool makeLongMovie(const QString& path, int seconds)
{
    if (!MediaFixtures::makeVideo(path, seconds, QStringLiteral("1")))
        return false;
    const QDateTime start(QDate(2013, 7, 14), QTime(6, 0, 0), Qt::UTC);
    QVector<MediaFixtures::Sample> samples;
    samples.reserve(seconds);
    for (int i = 0; i < seconds; ++i)
        samples.append({MediaFixtures::rmc(start.addSecs(i), 45.0 + 0.0001 * i, 6.0 + 0.00015 * i) + "\n", 1000});
    return MediaFixtures::addTextTrack(path, samples, 1000);
}

bool writeTagList(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < lines; ++i)
        file.write(QStringLiteral("%1tag%2\n").arg(QChar('a' + (i * 7) % 26)).arg(i * 7919 % 100000).toLatin1());
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    ProgramModules::registerWith(&application);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    MapTest::Services map;
    if (!dir.isValid() || !map.ok()) {
        std::fprintf(stderr, "no folder or map services\n");
        return 1;
    }
    const QString moviePath = dir.filePath(QStringLiteral("TwoHours.mp4"));
    const QString tagPath = dir.filePath(QStringLiteral("hashtags.txt"));
    if (!makeLongMovie(moviePath, 7200) || !writeTagList(tagPath, 50000)) {
        std::fprintf(stderr, "the fixtures could not be made\n");
        return 1;
    }
    MirrowscapeApplication::mTagListFilePath = tagPath;

    // One wizard first, for a short movie without a track: the process's
    // one-time set-up (engine library, web view, fonts) is not the page's.
    const QString warmPath = dir.filePath(QStringLiteral("Warm.mp4"));
    if (MediaFixtures::makeVideo(warmPath, 5, QStringLiteral("1"))) {
        std::unique_ptr<VMovie> warm(new VMovie);
        if (warm->load(warmPath)) {
            QElapsedTimer wall;
            wall.start();
            std::unique_ptr<ShareDialog> wizard(new ShareDialog(warm.get()));
            wizard->init(QStringLiteral("YouTube"));
            wizard->show();
            wizard->repaint();
            QCoreApplication::processEvents();
            std::printf("first wizard of the process (5 s movie, no track): %.1f ms\n", wall.nsecsElapsed() / 1e6);
        }
    }

    double worst = 0;
    // Series 1: each run a fresh copy of the movie file, whose track is only
    // in the file (the wizard reads it and keeps it in the side-car).
    // Series 2: the same movie again, its track read from its side-car.
    for (int series = 1; series <= 2; ++series) {
        for (int run = 1; run <= runs; ++run) {
            QString path = moviePath;
            if (series == 1) {
                path = dir.filePath(QStringLiteral("Copy%1.mp4").arg(run));
                if (!QFile::copy(moviePath, path)) {
                    std::fprintf(stderr, "the movie could not be copied\n");
                    return 1;
                }
            }
            std::unique_ptr<VMovie> movie(new VMovie);
            if (!movie->load(path)) {
                std::fprintf(stderr, "the movie could not be opened\n");
                return 1;
            }
            movie->setLength(7200000, false);
            QElapsedTimer wall;
            wall.start();
            const double cpu = cpuNowMs();
            std::unique_ptr<ShareDialog> wizard(new ShareDialog(movie.get()));
            wizard->init(QStringLiteral("YouTube"));
            wizard->show();
            wizard->repaint();
            QCoreApplication::processEvents();
            const double ms = wall.nsecsElapsed() / 1e6;
            const double cpuMs = cpuNowMs() - cpu;
            const VGpsTrack* track = movie->gpsTrack();
            std::printf("%s run %d: %.1f ms (%.1f ms processor), track of %d fixes, %d tags, preview %s\n",
                        series == 1 ? "track in the movie file" : "track in the side-car", run, ms, cpuMs,
                        track ? track->count() : 0, wizard->descriptionPage()->completer()->model()->rowCount(),
                        wizard->descriptionPage()->insetImage().isNull() ? "none" : "rendered");
            worst = qMax(worst, ms);
            wizard.reset();
            QCoreApplication::processEvents();
        }
        // The side-car series opens the file the first series did not copy.
        if (series == 1) {
            std::unique_ptr<VMovie> first(new VMovie);
            if (first->load(moviePath)) {
                DescriptionPage::loadMarkedGpsTrack(first.get());
                first->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
                first->saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
            }
        }
    }
    std::printf("slowest of %d: %.1f ms (goal: under 1000 ms) %s\n", 2 * runs, worst, worst < 1000 ? "MET" : "MISSED");
    return 0;
}

// The tasks "ImportGpsTrack", "ExportGpsTrack" and "DeleteGpsTrack" on
// ffmpeg-made MOV and MP4 movies.

#include "../app/AppTestMain.h"
#include "GpsMovieFixture.h"
#include "LibraryTaskFixture.h"

#include <AutoSessionRunner.h>
#include <ExportSvg.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <VGpsTrack.h>
#include <VObjectMetadata.h>

#include <QDirIterator>

#include <memory>

#include <unistd.h>

using SessionTest::SessionWindow;
using SessionTest::TaskOutcome;
using SessionTest::fileBytes;
using SessionTest::gpsFixes;
using SessionTest::writeText;
using SessionTest::runTask;
using SessionTest::xml;

namespace
{
// The GPX and NMEA fixtures both take their times from this one instant: the first point is at
// kStart and each next point is a second later.
const QDateTime kStart = SessionTest::gpsFixtureStart();

// Eleven fixes a second apart, going north by 0.001 degrees a second. With
// a first media time, the fixes carry their media times in the program's GPX
// extensions, as a track exported from a movie does.
QByteArray gpx(int firstMediaMs = -1)
{
    // The header and the closing tags never change; only the points between them do.
    // trackWithoutPositionsReplacesNothing builds its own text with the same header and closing
    // tags.
    QByteArray text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    // i runs from 0 to 10 inclusive, so there are eleven points: latitudes 47.000000 to 47.010000
    // and times kStart to kStart plus ten seconds. With firstMediaMs 3000 the media times are
    // 3000, 4000, up to 13000, with a scale element of 1000 to match the step.
    for (int i = 0; i <= 10; ++i) {
        // A negative firstMediaMs (the default) gives an empty extensions string. The point is
        // then plain GPX: position, elevation and time only, with nothing that places it in a
        // movie.
        const QString extensions =
            firstMediaMs < 0 ? QString()
                             : QStringLiteral("<extensions><qtmediatimescale>1000</qtmediatimescale>"
                                              "<qtmediatimevalue>%1</qtmediatimevalue><valid>1</valid></extensions>")
                                   .arg(firstMediaMs + i * 1000);
        // arg(value, 0, 'f', 6) writes the latitude with six decimals, so i = 3 appears as
        // 47.003000 rather than a long binary fraction. Every character is ASCII (digits, the ISO
        // date, fixed tags), so toLatin1 loses nothing.
        text += QStringLiteral("<trkpt lat=\"%1\" lon=\"8.000000\"><ele>400</ele><time>%2</time>%3</trkpt>\n")
                    .arg(47.0 + 0.001 * i, 0, 'f', 6)
                    .arg(kStart.addSecs(i).toString(Qt::ISODate))
                    .arg(extensions)
                    .toLatin1();
    }
    return text + "</trkseg></trk></gpx>\n";
}

// The GPS track of the movie file as the movie media reads it back, with
// the movie's length; an empty track when none is there.
QVector<double> latitudesInMovie(const QString& path, qint64* lengthMs = nullptr)
{
    // The unique_ptr owns the movie media, so it is deleted on every return, the early one after a
    // failed open included.
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    VGpsTrack track;
    QVector<double> latitudes;
    // A movie that does not open yields an empty list and leaves *lengthMs as the caller set it,
    // so a check on the latitudes fails before the length is looked at.
    if (!media->open(path, false))
        return latitudes;
    // The import test compares this length against 4000 to 5000 for the four-second movie and 6000
    // to 7000 for the six-second one.
    if (lengthMs)
        *lengthMs = media->length();
    // When loadGpsTrack reports false the list stays empty. This is how the delete tests see that
    // a movie has no track left, and how a movie without GPS reads back.
    if (media->loadGpsTrack(&track)) {
        for (int i = 0; i < track.count(); ++i)
            latitudes.append(std::round(track.at(i).latitude() * 1e5) / 1e5);
    }
    media->close();
    return latitudes;
}

// Builds one session task element. type and attributes go in as given, and parameters is raw XML,
// so callers pass every path through xml() first. The caption is always "gps", which is why the
// tests search the log for lines that begin with "gps:".
QByteArray gpsTask(const char* type, const QByteArray& attributes, const QByteArray& parameters)
{
    return QByteArray("<task type=\"") + type + "\" caption=\"gps\" " + attributes + "><parameters>" + parameters
        + "</parameters></task>";
}

// A write gate that refuses every file, whatever its path. Handed to ExportSvg, it keeps each
// inset picture from being written, so the export has to report the failure.
bool failingWrite(const QString&)
{
    return false;
}

// Closes every library the program has open when it goes (before the
// library's temporary folder does).
struct ClosesLibrary
{
    // Closes every open store, not one in particular, so it serves whichever library a test
    // opened. C++ destroys locals in reverse order of declaration, so a ClosesLibrary declared
    // after a QTemporaryDir runs before that folder is removed.
    ~ClosesLibrary()
    {
        VObjectStoreModule* store = app->objectStoreModule();
        for (VObjectStore* open : store->objectStores())
            store->closeObjectStore(open);
    }
};

// Every file below the folder with its bytes.
QMap<QString, QByteArray> filesWithBytes(const QString& folder)
{
    // QMap keeps the paths sorted, so two maps compare equal only when they hold the same set of
    // files with the same bytes. A file that a task adds, removes or changes shows up as a
    // difference.
    QMap<QString, QByteArray> files;
    // QDir::Hidden takes dot-files in too, and Subdirectories walks the whole tree, so the
    // side-cars below the library's data folder are part of the snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(file, fileBytes(file));
    }
    return files;
}

// The task that writes the track of movie, or a copy of it, at target.
QByteArray writingTask(const QByteArray& type, const QString& movie, const QString& target)
{
    // A FileCopy copies movie itself to target. Any other type becomes an ExportGpsTrack that
    // writes the movie's track as GPX at target. Either way the task ends by writing a file at
    // target, which is all the library-protection tests need.
    if (type == "FileCopy")
        return "<task type=\"FileCopy\" caption=\"gps\"><parameters><src>" + xml(movie) + "</src><dest>"
            + xml(target) + "</dest></parameters></task>";
    // The export takes no attributes, so the empty QByteArray leaves the task tag with only its
    // type and caption.
    return gpsTask("ExportGpsTrack", QByteArray(),
                   "<movie-path>" + xml(movie) + "</movie-path><gps-track>" + xml(target)
                       + "</gps-track><format>gpx</format>");
}
} // namespace

class TestGpsTasks : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    // The window handed to the application in initTestCase. It records calls such as onImportGPS
    // in its log, and its gpsEditorOpens flag decides whether an editor opens when the import is
    // handed to it.
    SessionWindow mWindow;
    // Each test gets a fresh temporary data folder in init. Assigning the new one deletes the
    // previous test's folder and everything in it, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> mData;

    // The fixtures are made once in initTestCase and only serve as sources that tests copy from or
    // add to a library.
    QString fixture(const QString& name) const { return mFixtures.filePath(name); }
    // runTask gets mData->path(), so relative task paths such as "movies" and "track.gpx" name the
    // same files that data() gives here. Log lines show the absolute form that data() returns.
    QString data(const QString& name) const { return mData->filePath(name); }
    bool copyFixture(const QString& name, const QString& target) const
    {
        // QFile::copy makes no missing folders, so the target's parent (movies/ for movies/a.mov)
        // is made first. The copy still fails, and the caller's QVERIFY with it, when the target
        // already exists.
        QDir().mkpath(QFileInfo(data(target)).absolutePath());
        return QFile::copy(fixture(name), data(target));
    }
    // Opens the folder as the program's only library, holding kept.mov (a
    // copy of south.mov) with its side-car.
    bool openLibraryHoldingKept(const QString& folder) const
    {
        // && stops at the first false, so the movie is added only once the library has opened. The
        // description passed is empty.
        return SessionTest::openOnlyLibrary(folder)
            && SessionTest::addLibraryMovie(fixture("south.mov"), folder + QStringLiteral("/kept.mov"),
                                            QStringLiteral("Kept"), QString());
    }

private slots:
    void initTestCase()
    {
        // Every fixture is made once here and then copied into each test's data folder, so ffmpeg
        // runs once per run rather than once per test. In QtTest a failure in initTestCase skips
        // every test of the class.
        QVERIFY(mFixtures.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        // mWindow is handed to the application here, which is how later tests can read the
        // window's log and set its flag.
        QVERIFY(SessionTest::initializeLibraryApplication(&mWindow));
        // Four and six seconds of picture.
        QVERIFY(MediaFixtures::makeVideo(fixture("four.mov"), 40));
        QVERIFY(MediaFixtures::makeVideo(fixture("six.mp4"), 60));
        // Movies with a GPS track each, told apart by their latitudes.
        for (const auto& [name, latitude] : {std::make_pair("north.mov", 50.0), std::make_pair("middle.mp4", 40.0),
                                             std::make_pair("south.mov", 30.0)}) {
            // The latitude tells these movies apart. north.mov reads back as 50.0, 50.001 and
            // 50.002; the export tests look for 40 in middle.mp4 and 30 in south.mov.
            QVERIFY(MediaFixtures::makeVideo(fixture(name), 30));
            QVERIFY(MediaFixtures::addTextTrack(fixture(name), gpsFixes(latitude, 3), 1000));
        }
        // sound.mov is the delete tests' movie: probed before the delete it shows three codec
        // tags, one of them "text", and only that one must go.
        QVERIFY(SessionTest::makeSoundGpsMovie(fixture("sound.mov"), 45.0));
        // track.gpx carries no media times, so where its first fix lands in a movie depends on the
        // offset alone.
        QVERIFY(writeText(fixture("track.gpx"), gpx()));
        // Two RMC sentences a second apart, the second 0.001 degrees further north.
        // nmeaFileFailsTheLoad expects the import to refuse this file as a track.
        QVERIFY(writeText(fixture("track.nmea"), MediaFixtures::rmc(kStart, 47.0, 8.0) + "\n"
                                                     + MediaFixtures::rmc(kStart.addSecs(1), 47.001, 8.0) + "\n"));
        // 4096 bytes of 'x' under a movie's name. The movie media does not open it, which lets
        // tests check that one bad movie does not stop the others.
        QVERIFY(writeText(fixture("broken.mov"), QByteArray(4096, 'x')));
    }

    void init()
    {
        mData = std::make_unique<QTemporaryDir>();
        QVERIFY(mData->isValid());
        // The window's log lasts the whole run, so it is emptied before each test; the
        // user-interface tests compare it as a whole.
        mWindow.log()->clear();
    }

    void importShiftsAndFitsTheTrack()
    {
        // a.mov and b.MP4 differ in length and in the case of their extension, and notes.txt
        // checks that a file that is no movie is passed over. Its name appears in no expected log
        // line and no FAILED line.
        QVERIFY(copyFixture("four.mov", "movies/a.mov"));
        QVERIFY(copyFixture("six.mp4", "movies/b.MP4"));
        QVERIFY(writeText(data("movies/notes.txt"), "not a movie"));
        QVERIFY(copyFixture("track.gpx", "track.gpx"));

        // As the expected latitudes show, -2000 moves the track two seconds later in each movie:
        // fix 0 lands at 2 s, fix 1 at 3 s, and so on.
        const TaskOutcome run = runTask(
            mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                   "<movie-path>movies</movie-path><gps-track>track.gpx</gps-track>"
                                   "<offset-milliseconds>-2000</offset-milliseconds>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        // Two seconds before the track's first fix are filled with that fix;
        // each movie gets as much of the track as its own length holds.
        qint64 length = 0;
        // The four-second movie reads 47.0 three times (the two filled seconds, then fix 0 itself
        // at 2 s) and then 47.001 for fix 1 at 3 s. Fixes past the movie's end are dropped.
        QCOMPARE(latitudesInMovie(data("movies/a.mov"), &length), (QVector<double>{47.0, 47.0, 47.0, 47.001}));
        // The length stays in its four-second range, so writing the track did not stretch or cut
        // the movie.
        QVERIFY2(length >= 4000 && length < 5000, qPrintable(QString::number(length)));
        // The six-second movie starts the same way and runs two fixes further, to 47.003 at 5 s.
        QCOMPARE(latitudesInMovie(data("movies/b.MP4"), &length),
                 (QVector<double>{47.0, 47.0, 47.0, 47.001, 47.002, 47.003}));
        QVERIFY2(length >= 6000 && length < 7000, qPrintable(QString::number(length)));
        QVERIFY(MediaFixtures::peerErrors(data("movies/a.mov")).isEmpty());
        QVERIFY(MediaFixtures::peerErrors(data("movies/b.MP4")).isEmpty());

        // The track's load line names the path as the task resolved it, data("track.gpx"), not the
        // relative text written in the task.
        const QString load = QStringLiteral("Loading GPS track %1").arg(data("track.gpx"));
        // matching keeps the captured order, so this list pins the sequence. The track is loaded
        // once; a.mov is opened, closed, saved into its file and finished; b.MP4 goes the same
        // way. The last line, under b.MP4's name, closes the whole task.
        QCOMPARE(run.matching(QStringLiteral("SUCCE")),
                 (QStringList{QStringLiteral("TRACE \"%1:\" \"%1: VGpsTrack::load() SUCCEEDED\"").arg(load),
                              QStringLiteral("TRACE \"Import GPS into movie a.mov:\" \"Import GPS into movie a.mov: "
                                             "MovieMedia::open() SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie a.mov:\" \"Import GPS into movie a.mov: "
                                             "MovieMedia::close() SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie a.mov:\" \"Import GPS into movie a.mov: "
                                             "VMovie::saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded) "
                                             "SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie a.mov:\" \"Import GPS into movie a.mov "
                                             "finished: SUCCESS\""),
                              QStringLiteral("TRACE \"Import GPS into movie b.MP4:\" \"Import GPS into movie b.MP4: "
                                             "MovieMedia::open() SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie b.MP4:\" \"Import GPS into movie b.MP4: "
                                             "MovieMedia::close() SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie b.MP4:\" \"Import GPS into movie b.MP4: "
                                             "VMovie::saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded) "
                                             "SUCCEEDED\""),
                              QStringLiteral("TRACE \"Import GPS into movie b.MP4:\" \"Import GPS into movie b.MP4 "
                                             "finished: SUCCESS\""),
                              QStringLiteral("TRACE \"Import GPS into movie b.MP4:\" \"Import GPS into movie b.MP4: "
                                             "SUCCEEDED\"")}));
        QVERIFY(run.matching(QStringLiteral("FAILED")).isEmpty());
    }

    // A track exported from a movie whose GPS began 3 s in (a cold start)
    // goes back to its place: without an offset its first fix shows 3 s into
    // the movie, as it did (it used to be put at the movie's start).
    void importKeepsTheMediaTimesOfAnExportedTrack()
    {
        // Only the six-second movie, so six latitudes are expected.
        QVERIFY(copyFixture("six.mp4", "movies/b.mp4"));
        // gpx(3000) gives fix 0 a media time of 3 s, fix 1 of 4 s, and so on up to 13 s.
        QVERIFY(writeText(data("exported.gpx"), gpx(3000)));
        const TaskOutcome run = runTask(mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                                               "<movie-path>movies</movie-path>"
                                                               "<gps-track>exported.gpx</gps-track>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        // Without an offset the media times place the fixes. Seconds 0 to 2 repeat fix 0, fix 0
        // itself sits at 3 s, then 47.001 at 4 s and 47.002 at 5 s: six samples.
        QCOMPARE(latitudesInMovie(data("movies/b.mp4")), (QVector<double>{47.0, 47.0, 47.0, 47.0, 47.001, 47.002}));
    }

    void nmeaFileFailsTheLoad()
    {
        QVERIFY(copyFixture("four.mov", "movies/a.mov"));
        // b.mov already has a track (north's 50.0 to 50.002), so the check covers a movie with a
        // track as well as one without: neither file changes by a byte.
        QVERIFY(copyFixture("north.mov", "movies/b.mov"));
        QVERIFY(copyFixture("track.nmea", "track.nmea"));
        const QByteArray before = fileBytes(data("movies/a.mov"));
        const QByteArray beforeTrack = fileBytes(data("movies/b.mov"));

        const TaskOutcome run = runTask(mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                                               "<movie-path>movies</movie-path>"
                                                               "<gps-track>track.nmea</gps-track>"));
        QVERIFY(run.loaded);
        QCOMPARE(fileBytes(data("movies/a.mov")), before);
        QCOMPARE(fileBytes(data("movies/b.mov")), beforeTrack);
        const QString load = QStringLiteral("Loading GPS track %1").arg(data("track.nmea"));
        // The refusal gives exactly two warnings under the track's loading caption: the VGpsTrack
        // load, then the task's own finish line.
        QCOMPARE(run.matching(QStringLiteral("FAILED")),
                 (QStringList{QStringLiteral("WARN \"%1:\" \"%1: VGpsTrack::load() FAILED\"").arg(load),
                              QStringLiteral("WARN \"%1:\" \"%1: FAILED\"").arg(load)}));
        // No movie line at all: a failed track load ends the task before any movie is opened.
        QVERIFY(run.matching(QStringLiteral("Import GPS into movie")).isEmpty());
    }

    // Movies that do not open are skipped: no side-car is written for them,
    // and the finish line names each of them.
    void movieThatDoesNotOpenIsSkipped()
    {
        // Two broken movies around a good one check that the import goes on past a failure, and
        // that the closing line gathers the names of the failed movies.
        QVERIFY(copyFixture("broken.mov", "movies/a.mov"));
        QVERIFY(copyFixture("six.mp4", "movies/b.mp4"));
        QVERIFY(copyFixture("broken.mov", "movies/c.mov"));
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        // The type is written in lower case here and still runs as the import, so the task type is
        // matched without regard to letter case.
        const TaskOutcome run = runTask(mData->path(), gpsTask("importgpstrack", "showGui=\"0\"",
                                                               "<movie-path>movies</movie-path>"
                                                               "<gps-track>track.gpx</gps-track>"));
        QVERIFY(run.loaded);
        QStringList failures;
        // Each broken movie gives two lines in folder order: its open failure, then its own finish
        // line, a.mov before c.mov.
        for (const char* name : {"a.mov", "c.mov"}) {
            failures << QStringLiteral("WARN \"Import GPS into movie %1:\" \"Import GPS into movie %1: "
                                       "MovieMedia::open() FAILED\"").arg(QLatin1String(name))
                     << QStringLiteral("WARN \"Import GPS into movie %1:\" \"Import GPS into movie %1 "
                                       "finished: FAILED\"").arg(QLatin1String(name));
        }
        // The closing caption joins the failed names with ", ". b.mp4 succeeded, so it is left
        // out.
        failures << QStringLiteral("WARN \"Import GPS into movie a.mov, c.mov:\" \"Import GPS into movie a.mov, c.mov: "
                                   "FAILED\"");
        QCOMPARE(run.matching(QStringLiteral("FAILED")), failures);
        QVERIFY(run.has(QStringLiteral("TRACE \"Import GPS into movie b.mp4:\" \"Import GPS into movie b.mp4 "
                                       "finished: SUCCESS\"")));
        // Without an offset the track begins with its first fix.
        QCOMPARE(latitudesInMovie(data("movies/b.mp4")).mid(0, 3), (QVector<double>{47.0, 47.001, 47.002}));
        // A side-car for the movie that was imported only.
        QByteArray sideCars;
        // Side-cars are found by their .xmp suffix anywhere below movies. Their texts are joined
        // so that one contains() check per movie name is enough.
        QDirIterator it(data("movies"), {QStringLiteral("*.xmp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            sideCars += fileBytes(it.next());
        QVERIFY(sideCars.contains("b.mp4"));
        QVERIFY(!sideCars.contains("a.mov"));
        QVERIFY(!sideCars.contains("c.mov"));
    }

    // An offset that leaves fewer than two fixes of the track for the movie
    // writes nothing into it, not the whole track unaligned either: the
    // movie's own track stays.
    void offsetPastTheTrackWritesNothing()
    {
        // north.mov has a track of its own (50.0 to 50.002), so leaving it alone can be told apart
        // from writing nothing and from writing the whole track unaligned.
        QVERIFY(copyFixture("north.mov", "movies/a.mov"));
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        const QByteArray before = fileBytes(data("movies/a.mov"));
        // +10000 moves the track ten seconds earlier: only fix 10, the last, lands at 0 s. That is
        // one fix in the movie, short of the two needed.
        const TaskOutcome run = runTask(mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                                               "<movie-path>movies</movie-path>"
                                                               "<gps-track>track.gpx</gps-track>"
                                                               "<offset-milliseconds>10000</offset-milliseconds>"));
        QVERIFY(run.loaded);
        QCOMPARE(fileBytes(data("movies/a.mov")), before);
        // setGpsTrack refuses the track, no saveMetadata line follows, and the file keeps its
        // bytes and its three fixes.
        QVERIFY(run.has(QStringLiteral("WARN \"Import GPS into movie a.mov:\" \"Import GPS into movie a.mov: "
                                       "VMovie::setGpsTrack() FAILED\"")));
        QVERIFY(run.matching(QStringLiteral("saveMetadata")).isEmpty());
        QCOMPARE(latitudesInMovie(data("movies/a.mov")), (QVector<double>{50.0, 50.001, 50.002}));
    }

    // A track without two real positions (every point at 0,0, or without a
    // fix) never replaces the movie's track: the task fails with the reason,
    // and the movie, in its file and in the library's side-car read after a
    // restart, keeps the track it had.
    void trackWithoutPositionsReplacesNothing_data()
    {
        // The three rows: every point at 0,0 with no fix element; every point at 47,8 marked
        // <fix>none</fix>; and the same, but with point 5 alone left unmarked, giving a single
        // position.
        QTest::addColumn<QString>("points");
        QTest::newRow("all at 0,0") << QStringLiteral("zero");
        QTest::newRow("no fix") << QStringLiteral("nofix");
        QTest::newRow("one position among points without a fix") << QStringLiteral("one");
    }

    void trackWithoutPositionsReplacesNothing()
    {
        QFETCH(QString, points);
        // The movie sits in an open library, so both the movie file and the library's side-car
        // have to keep the old track.
        QVERIFY(SessionTest::openOnlyLibrary(mData->path()));
        // The guard closes every open store when the test returns, also when a QVERIFY returns
        // early.
        auto closeLibrary = qScopeGuard([] {
            VObjectStoreModule* store = app->objectStoreModule();
            for (VObjectStore* open : store->objectStores())
                store->closeObjectStore(open);
        });
        VMovie* listed = SessionTest::addLibraryMovie(fixture("north.mov"), data("listed.mov"), QStringLiteral("Named"),
                                                      QStringLiteral("Described"));
        QVERIFY(listed);
        // The movie's own three-fix track is read from the file and saved, so the side-car read
        // after the restart below holds a track that must survive.
        QVERIFY(listed->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(listed->save());
        // movieBefore is taken after save(), so the comparison sees only what the import does.
        const QByteArray movieBefore = fileBytes(data("listed.mov"));
        QByteArray text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
        // The same eleven times and points as gpx(), without elevation. Only the position and the
        // fix element change with the row.
        for (int i = 0; i <= 10; ++i) {
            const bool zero = points == QLatin1String("zero");
            const bool positioned = points == QLatin1String("one") && i == 5;
            // In the "one" row only point 5 lacks <fix>none</fix>, so one point carries a
            // position, one fewer than the two the import needs. In the "zero" row no point is
            // marked, but all sit at 0,0.
            const QString fix = zero || positioned ? QString() : QStringLiteral("<fix>none</fix>");
            // arg with two strings fills %3 with the time and %4 with the fix element in one call.
            text += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><time>%3</time>%4</trkpt>\n")
                        .arg(zero ? 0.0 : 47.0, 0, 'f', 6)
                        .arg(zero ? 0.0 : 8.0, 0, 'f', 6)
                        .arg(kStart.addSecs(i).toString(Qt::ISODate), fix)
                        .toLatin1();
        }
        QVERIFY(writeText(data("void.gpx"), text + "</trkseg></trk></gpx>\n"));

        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                           "<movie-path>listed.mov</movie-path><gps-track>void.gpx</gps-track>"));
        QVERIFY(run.loaded);
        // result is false: the whole task fails, not just this movie's step.
        QVERIFY(!run.result);
        QVERIFY(run.has(QStringLiteral("WARN \"Import GPS into movie listed.mov:\" \"Import GPS into movie "
                                       "listed.mov: VMovie::setGpsTrack() FAILED\"")));
        // The reason is found by its words. When it is missing, every log line about listed.mov is
        // printed to show what was said instead.
        QVERIFY2(!run.matching(QStringLiteral("fewer than two positions")).isEmpty(),
                 qPrintable(run.matching(QStringLiteral("listed.mov")).join(QLatin1Char('\n'))));
        QVERIFY(run.matching(QStringLiteral("finished: SUCCESS")).isEmpty());
        // File bytes, the read-back latitudes and the library object's count of three all show
        // that nothing was replaced.
        QCOMPARE(fileBytes(data("listed.mov")), movieBefore);
        QCOMPARE(latitudesInMovie(data("listed.mov")), (QVector<double>{50.0, 50.001, 50.002}));
        QVERIFY(listed->gpsTrack());
        QCOMPARE(listed->gpsTrack()->count(), 3);

        // What a restart reads: the track side-car as it was.
        VMovie reread;
        // A fresh VMovie knows only what is on disk. Loading its GPS metadata from the side-car
        // reads what a restart would.
        QVERIFY(reread.load(data("listed.mov")));
        reread.instantiateMetadata(true);
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(reread.gpsTrack());
        QCOMPARE(reread.gpsTrack()->count(), 3);
        QVERIFY(qAbs(reread.gpsTrack()->at(0).latitude() - 50.0) < 1e-5);
    }

    void importIntoLibraryMovieKeepsItsInformation()
    {
        // four.mov has no track of its own, so after the import the file holds only the track
        // taken from track.gpx.
        QVERIFY(SessionTest::openOnlyLibrary(mData->path()));
        VMovie* listed = SessionTest::addLibraryMovie(fixture("four.mov"), data("listed.mov"), QStringLiteral("Named"),
                                                      QStringLiteral("Described"));
        QVERIFY(listed);
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ImportGpsTrack", "showGui=\"0\"",
                                           "<movie-path>listed.mov</movie-path><gps-track>track.gpx</gps-track>"));
        QVERIFY(run.loaded);
        QVERIFY(run.matching(QStringLiteral("FAILED")).isEmpty());
        // Without an offset the four-second movie holds fixes 0 to 3, 47.0 to 47.003.
        QCOMPARE(latitudesInMovie(data("listed.mov")), (QVector<double>{47.0, 47.001, 47.002, 47.003}));
        // The library's own object took the track; its side-car still holds
        // what the library knows of the movie.
        QVERIFY(listed->gpsTrack());
        QCOMPARE(listed->gpsTrack()->count(), 4);
        // A fresh object read from the file gets back the name, description and uid that
        // addLibraryMovie gave, so the import kept the library's information.
        VMovie reread;
        QVERIFY(reread.load(data("listed.mov")));
        QCOMPARE(reread.name(), QStringLiteral("Named"));
        QCOMPARE(reread.description(), QStringLiteral("Described"));
        QCOMPARE(reread.uid(), listed->uid());
        // Every store is closed at the end, so the next test starts with no library open.
        VObjectStoreModule* store = app->objectStoreModule();
        for (VObjectStore* open : store->objectStores())
            store->closeObjectStore(open);
    }

    // The window's editor finishes the task while the task is still handing
    // over to it: the task finishes once, and the next task runs once.
    void importWithUserInterfaceGoesToTheWindow()
    {
        // No showGui attribute here, unlike the tasks that import themselves; the task hands the
        // import to the window, and the window's log records the hand-over.
        QVERIFY(copyFixture("four.mov", "movies/a.mov"));
        const QByteArray before = fileBytes(data("movies/a.mov"));
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        // The session is built from a session file with a FileCopy after the import, so the log
        // shows whether the session carries on to the next task exactly once.
        AutoSessionModule module(nullptr, nullptr);
        const QString path = data("session.xml");
        QVERIFY(writeText(path, SessionTest::sessionXml(
                                    mData->path(), gpsTask("ImportGpsTrack", QByteArray(),
                                                           "<movie>movies/a.mov</movie><movie-path>movies</movie-path>"
                                                           "<gps-track>track.gpx</gps-track>")
                                                       + "<task type=\"FileCopy\" caption=\"copy\"><parameters>"
                                                         "<src>track.gpx</src><dest>copy.gpx</dest></parameters></task>")));
        AutoSession* session = module.autoSessionFromFile(path, nullptr);
        QVERIFY(session);
        // The runner takes the session, and startAutoSession runs both tasks before it returns,
        // since every check follows at once.
        app->setAutoSession(new AutoSessionRunner(session, app));
        SessionTest::LogCapture log;
        QVERIFY(app->startAutoSession());
        // Exactly one onImportGPS call, with the movie's absolute path, so the window was asked
        // once.
        QCOMPARE(*mWindow.log(), QStringList{QStringLiteral("onImportGPS %1 1").arg(data("movies/a.mov"))});
        // No current task is left: both tasks reached their end.
        QVERIFY(!app->autoSession()->hasCurrentTask());
        // One SUCCEEDED line for gps and one start line per task show that the import neither
        // finished twice nor started the copy twice.
        QCOMPARE(log.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("TRACE \"gps:\" \"gps: SUCCEEDED\"")});
        QCOMPARE(log.matching(QStringLiteral("starting task")),
                 (QStringList{QStringLiteral("INFO GenericAutoSession::startNextTask() starting task \"gps\""),
                              QStringLiteral("INFO GenericAutoSession::startNextTask() starting task \"copy\"")}));
        QCOMPARE(log.matching(QStringLiteral("\"copy: ")), QStringList{QStringLiteral("TRACE \"copy:\" \"copy: SUCCEEDED\"")});
        // The movie keeps its bytes: handing the import to the window writes nothing into the
        // file.
        QCOMPARE(fileBytes(data("movies/a.mov")), before);
        // The runner is deleted and unset, so later tests start from no session.
        delete app->autoSession();
        app->setAutoSession(nullptr);
    }

    // The window finds no library movie of that name (or none is named)
    // and opens no editor: nothing was imported, the task fails, and the
    // session goes on with the next task.
    void importWithUserInterfaceWithoutTheMovieFails()
    {
        QVERIFY(copyFixture("four.mov", "movies/a.mov"));
        const QByteArray before = fileBytes(data("movies/a.mov"));
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        AutoSessionModule module(nullptr, nullptr);
        const QString path = data("session.xml");
        // This task has no movie-path, and gpsEditorOpens is false for the run, so the window
        // opens no editor.
        QVERIFY(writeText(path, SessionTest::sessionXml(
                                    mData->path(), gpsTask("ImportGpsTrack", QByteArray(),
                                                           "<movie>movies/a.mov</movie><gps-track>track.gpx</gps-track>")
                                                       + "<task type=\"FileCopy\" caption=\"copy\"><parameters>"
                                                         "<src>track.gpx</src><dest>copy.gpx</dest></parameters></task>")));
        AutoSession* session = module.autoSessionFromFile(path, nullptr);
        QVERIFY(session);
        app->setAutoSession(new AutoSessionRunner(session, app));
        mWindow.gpsEditorOpens = false;
        SessionTest::LogCapture log;
        QVERIFY(app->startAutoSession());
        mWindow.gpsEditorOpens = true;
        // The window is still asked once with the movie's path; the failure comes after that.
        QCOMPARE(*mWindow.log(), QStringList{QStringLiteral("onImportGPS %1 1").arg(data("movies/a.mov"))});
        QCOMPARE(log.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
        // The reason is logged once.
        QCOMPARE(log.matching(QStringLiteral("the library holds no such movie")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("\"copy: ")), QStringList{QStringLiteral("TRACE \"copy:\" \"copy: SUCCEEDED\"")});
        // The session remembers the failed task even though the copy after it succeeded.
        QVERIFY(app->autoSession()->hasFailed());
        QCOMPARE(fileBytes(data("movies/a.mov")), before);
        delete app->autoSession();
        app->setAutoSession(nullptr);
    }

    void exportWritesTheFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        // The output ends in .txt, so the written format comes from <format> and not from the file
        // name.
        QTest::newRow("gpx") << QStringLiteral("gpx") << QStringLiteral("track.txt");
        QTest::newRow("csv") << QStringLiteral("csv") << QStringLiteral("track.txt");
        // The folder of the output is made first.
        QTest::newRow("gpx into a new folder") << QStringLiteral("gpx") << QStringLiteral("new/deeper/track.txt");
        QTest::newRow("csv into a new folder") << QStringLiteral("csv") << QStringLiteral("new/deeper/track.txt");
    }

    void exportWritesTheFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, output);
        QVERIFY(copyFixture("north.mov", "north.mov"));
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>north.mov</movie-path><gps-track>" + xml(output) + "</gps-track>"
                                           "<format>" + format.toUtf8() + "</format>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        const QByteArray written = fileBytes(data(output));
        if (format == QLatin1String("gpx")) {
            // The GPX carries a description line naming north.mov and the movie's three fixes, the
            // last at 50.002.
            QVERIFY(written.contains("Track exported from Travlen camera movie: north.mov.mov"));
            QCOMPARE(written.count("<trkpt"), 3);
            QVERIFY(written.contains("lat=\"50.002"));
        } else if (format == QLatin1String("csv")) {
            // CSV is checked by line count: four newlines for the movie's three fixes.
            QCOMPARE(written.count('\n'), 4);
        }
        QVERIFY(run.matching(QStringLiteral("ERROR")).isEmpty());
        // The log names the movie by its absolute path.
        QVERIFY(run.has(QStringLiteral("INFO Successfully loaded GPS track from movie \"%1\"").arg(data("north.mov"))));
        QVERIFY(run.has(QStringLiteral("INFO AutoSessionTaskGpsOperations::exportGpsTrack() succeeded.")));
        QVERIFY(run.has(QStringLiteral("TRACE \"gps:\" \"gps: SUCCEEDED\"")));
    }

    // A format that is no track file format and no picture format: said so,
    // nothing is written, and the task fails.
    void exportOfAnUnknownFormatWritesNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("kml") << QStringLiteral("kml");
        // Letter case counts.
        QTest::newRow("GPX") << QStringLiteral("GPX");
        QTest::newRow("none") << QString();
    }

    void exportOfAnUnknownFormatWritesNothing()
    {
        QFETCH(QString, format);
        QVERIFY(copyFixture("north.mov", "north.mov"));
        // The "none" row leaves the format element out entirely; the error line then shows empty
        // quotes.
        const QByteArray formatElement = format.isEmpty() ? QByteArray() : "<format>" + format.toUtf8() + "</format>";
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>north.mov</movie-path><gps-track>out/track.kml</gps-track>"
                                               + formatElement));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Not even out/ is made: the format is refused before the output's folder would be
        // created.
        QVERIFY(!QFileInfo::exists(data("out")));
        QCOMPARE(run.matching(QStringLiteral("ERROR")),
                 QStringList{QStringLiteral("ERROR AutoSessionTaskGpsOperations: invalid export format: \"%1\"").arg(format)});
        QVERIFY(run.matching(QStringLiteral("succeeded")).isEmpty());
        QCOMPARE(run.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
    }

    // A track file named as one of the movies it is read from, however the
    // path is written: refused before anything is written, so every movie
    // of a folder stays whole, also one that comes after a movie whose
    // track would be written first.
    void exportOntoAMovieOfItsOwnWritesNothing_data()
    {
        QTest::addColumn<QString>("moviePath");
        QTest::addColumn<QString>("output");
        // The rows: the same file; the same file reached through ".."; and a folder export whose
        // target is the folder's second movie.
        QTest::newRow("the movie itself") << QStringLiteral("movies/a.mov") << QStringLiteral("movies/a.mov");
        QTest::newRow("through ..") << QStringLiteral("movies/a.mov") << QStringLiteral("movies/../movies/a.mov");
        QTest::newRow("the folder's second movie") << QStringLiteral("movies") << QStringLiteral("movies/b.mov");
    }

    void exportOntoAMovieOfItsOwnWritesNothing()
    {
        QFETCH(QString, moviePath);
        QFETCH(QString, output);
        // Two copies of the same fixture, so a single `before` serves for both files.
        QVERIFY(copyFixture("north.mov", "movies/a.mov"));
        QVERIFY(copyFixture("north.mov", "movies/b.mov"));
        const QByteArray before = fileBytes(data("movies/a.mov"));
        QVERIFY(!before.isEmpty());
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>" + xml(moviePath) + "</movie-path><gps-track>" + xml(output)
                                               + "</gps-track><format>gpx</format>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        QCOMPARE(fileBytes(data("movies/a.mov")), before);
        QCOMPARE(fileBytes(data("movies/b.mov")), before);
        // The refusal is logged once, also in the folder row where both movies would be read.
        QCOMPARE(run.matching(QStringLiteral("is the movie's own file")).size(), 1);
        QVERIFY(run.matching(QStringLiteral("succeeded")).isEmpty());
        QCOMPARE(run.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
    }

    // A session's task that writes to a path it names (the track of
    // ExportGpsTrack, the copy of FileCopy) never writes over a file that
    // the open library holds, however the path reaches it: the task fails
    // and says why, and every file of the library keeps its bytes.
    void sessionWritesNothingOverALibraryFile_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("target"); // below the data folder; @ the library
        QTest::addColumn<QString>("link");   // a link made at target to this file of the library
        QTest::newRow("track onto a library movie") << QByteArray("ExportGpsTrack") << "@/kept.mov" << "";
        QTest::newRow("track onto a side-car") << QByteArray("ExportGpsTrack") << "@/Mirrowscape-Data/XMP/kept.xmp"
                                               << "";
        QTest::newRow("track through a link to a library movie")
            << QByteArray("ExportGpsTrack") << "out/link.gpx" << "kept.mov";
        QTest::newRow("copy onto a library movie, with ..") << QByteArray("FileCopy") << "@/sub/../kept.mov" << "";
        QTest::newRow("copy into the data folder") << QByteArray("FileCopy") << "@/Mirrowscape-Data/new.mov" << "";
    }

    void sessionWritesNothingOverALibraryFile()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, target);
        QFETCH(QString, link);
        QTemporaryDir libraryDir;
        // The library goes with its folder.
        ClosesLibrary closeLibrary;
        // The library holds kept.mov and its side-car in the data folder below the library folder.
        QVERIFY(openLibraryHoldingKept(libraryDir.path()));
        // sub exists, so "sub/../kept.mov" goes through a real folder before coming back to
        // kept.mov.
        QVERIFY(QDir().mkpath(libraryDir.filePath("sub")));
        QVERIFY(copyFixture("north.mov", "north.mov"));
        target.replace(QLatin1Char('@'), libraryDir.path());
        // In the link row, a link at out/link.gpx points at the library's kept.mov, so the path
        // text lies outside the library while the file it reaches is inside.
        if (!link.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(data(target)).absolutePath()));
            QVERIFY(QFile::link(libraryDir.filePath(link), data(target)));
        }
        const QMap<QString, QByteArray> before = filesWithBytes(libraryDir.path());
        // The snapshot must include kept.xmp, so the comparison after the run covers the side-car
        // too.
        QVERIFY(before.contains(libraryDir.filePath("Mirrowscape-Data/XMP/kept.xmp")));

        const TaskOutcome run = runTask(mData->path(), writingTask(type, QStringLiteral("north.mov"), target));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Exactly one refusal, naming the library.
        QCOMPARE(run.matching(QStringLiteral("is a file of the movie library; it is not written over.")).size(), 1);
        QVERIFY(run.matching(QStringLiteral("succeeded")).isEmpty());
        QCOMPARE(filesWithBytes(libraryDir.path()), before);
    }

    // A target that a session writes through a link to a folder and "..":
    // the system follows the link before it takes the "..", so
    // out/datalink/../kept.mov, where datalink is a link to the library's
    // data folder, is the library's movie kept.mov, and so is a target
    // whose name is a link that reads datalink/../kept.mov. FileCopy and
    // ExportGpsTrack refuse it (the movie's own file too) and say why; every
    // file of the library keeps its bytes. A target that the same reading
    // puts outside the library is written there, and nothing at the place
    // the text names once its ".." is removed.
    void targetThroughALinkAndDotDot_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("movie");    // below the data folder; @ the library
        QTest::addColumn<QString>("target");   // below the data folder
        QTest::addColumn<QString>("nameLink"); // what a link made at target reads; empty: none
        QTest::addColumn<QString>("refusal");  // empty: written
        const QString library = QStringLiteral("is a file of the movie library; it is not written over.");
        const QString ownFile = QStringLiteral("is the movie's own file; it is not written over.");
        // Read as text with its ".." removed, throughLink would be out/kept.mov. Read as the
        // system does, datalink leads into the library's data folder, its ".." is the library
        // folder, and the path ends at the library's kept.mov.
        const QString throughLink = QStringLiteral("out/datalink/../kept.mov");
        QTest::newRow("copy onto a library movie") << QByteArray("FileCopy") << "north.mov" << throughLink << ""
                                                   << library;
        QTest::newRow("copy of a library movie onto its own file")
            << QByteArray("FileCopy") << "@/kept.mov" << throughLink << "" << library;
        QTest::newRow("copy onto a link that reads so")
            << QByteArray("FileCopy") << "north.mov" << "out/link.mov" << "datalink/../kept.mov" << library;
        QTest::newRow("track onto a library movie")
            << QByteArray("ExportGpsTrack") << "north.mov" << throughLink << "" << library;
        // The export of kept.mov's own track onto kept.mov is refused as the movie's own file,
        // while the copy of kept.mov onto itself is refused as a library file.
        QTest::newRow("track of a library movie onto its own file")
            << QByteArray("ExportGpsTrack") << "@/kept.mov" << throughLink << "" << ownFile;
        QTest::newRow("track onto a link that reads so")
            << QByteArray("ExportGpsTrack") << "north.mov" << "out/link.gpx" << "datalink/../kept.mov" << library;
        // otherlink points at elsewhere/inner, so otherlink/.. is elsewhere: the file belongs at
        // elsewhere/free.mov, and out/free.mov must stay absent.
        QTest::newRow("copy outside the library")
            << QByteArray("FileCopy") << "north.mov" << "out/otherlink/../free.mov" << "" << "";
        QTest::newRow("track outside the library")
            << QByteArray("ExportGpsTrack") << "north.mov" << "out/otherlink/../free.gpx" << "" << "";
    }

    void targetThroughALinkAndDotDot()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, movie);
        QFETCH(QString, target);
        QFETCH(QString, nameLink);
        QFETCH(QString, refusal);
        QTemporaryDir libraryDir;
        ClosesLibrary closeLibrary;
        QVERIFY(openLibraryHoldingKept(libraryDir.path()));
        QVERIFY(copyFixture("north.mov", "north.mov"));
        QVERIFY(QDir().mkpath(data("out")));
        QVERIFY(QDir().mkpath(data("elsewhere/inner")));
        // datalink leads into the library's data folder and otherlink into a folder outside the
        // library. Both are made before the tasks run.
        QVERIFY(QFile::link(libraryDir.filePath("Mirrowscape-Data"), data("out/datalink")));
        QVERIFY(QFile::link(data("elsewhere/inner"), data("out/otherlink")));
        // POSIX symlink stores the text unresolved, and a relative link is read from its own
        // folder, out/. A link at out/link.mov reading datalink/../kept.mov therefore reaches the
        // library's kept.mov.
        if (!nameLink.isEmpty())
            QCOMPARE(::symlink(QFile::encodeName(nameLink).constData(), QFile::encodeName(data(target)).constData()),
                     0);
        movie.replace(QLatin1Char('@'), libraryDir.path());
        const QMap<QString, QByteArray> before = filesWithBytes(libraryDir.path());
        QVERIFY(before.contains(libraryDir.filePath("kept.mov")));
        QVERIFY(before.contains(libraryDir.filePath("Mirrowscape-Data/XMP/kept.xmp")));

        const TaskOutcome run = runTask(mData->path(), writingTask(type, movie, target));
        QVERIFY(run.loaded);
        QCOMPARE(filesWithBytes(libraryDir.path()), before);
        // The text's own reading, with its ".." removed first, is written neither.
        QVERIFY(!QFileInfo::exists(data("out/kept.mov")));
        QVERIFY(!QFileInfo::exists(data("out/free.mov")) && !QFileInfo::exists(data("out/free.gpx")));
        if (!refusal.isEmpty()) {
            QVERIFY(!run.result);
            QCOMPARE(run.matching(refusal).size(), 1);
            QVERIFY(run.matching(QStringLiteral("succeeded")).isEmpty());
            return;
        }
        QVERIFY(run.result);
        // The outside rows write at elsewhere/ plus the target's file name, where the system's
        // reading of otherlink/.. puts them.
        const QString written = data(QStringLiteral("elsewhere/") + QFileInfo(target).fileName());
        if (type == "FileCopy")
            QCOMPARE(fileBytes(written), fileBytes(data("north.mov")));
        else
            QVERIFY2(fileBytes(written).contains("<trkpt"), qPrintable(written));
    }

    // Inset pictures written into a folder named through one not made yet,
    // a link to the library's data folder and "..": the writer makes the
    // missing folder as a plain one and the system still follows the link
    // after it, so the pictures would land in the data folder. Refused, and
    // no file of the library is touched.
    void insetPicturesThroughANewFolderAndALink()
    {
        QTemporaryDir libraryDir;
        ClosesLibrary closeLibrary;
        QVERIFY(openLibraryHoldingKept(libraryDir.path()));
        QVERIFY(copyFixture("north.mov", "north.mov"));
        QVERIFY(QDir().mkpath(data("out")));
        QVERIFY(QFile::link(libraryDir.filePath("Mirrowscape-Data"), data("out/datalink")));
        const QMap<QString, QByteArray> before = filesWithBytes(libraryDir.path());
        // Read as the system does once out/new is made, out/new/.. is out, datalink leads into the
        // library's data folder, its ".." is the library folder, and the last part names the data
        // folder itself.
        const TaskOutcome run = runTask(
            mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                   "<movie-path>north.mov</movie-path><gps-track>out/new/../datalink/../"
                                   "Mirrowscape-Data</gps-track><format>svg</format>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        QCOMPARE(run.matching(QStringLiteral("is a file of the movie library; it is not written over.")).size(), 1);
        // Every file of the library keeps its bytes; no picture landed in the data folder.
        QCOMPARE(filesWithBytes(libraryDir.path()), before);
    }

    void exportRendersInsetPictures()
    {
        QVERIFY(copyFixture("north.mov", "north.mov"));
        // The svg format writes PNG inset pictures into the folder that gps-track names, not a
        // track file.
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>north.mov</movie-path><gps-track>insets</gps-track>"
                                           "<format>svg</format>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QVERIFY(run.has(QStringLiteral("ERROR AutoSessionTaskGpsOperations: invalid export format: \"svg\"")));
        // Sorting by name puts the lowest-numbered picture first. There are three pictures, as
        // many as north.mov has fixes.
        const QStringList pictures = QDir(data("insets")).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(pictures.size(), 3);
        QCOMPARE(pictures.first(), QStringLiteral("insetImage000000.png"));
        // Loading with QImage checks that the first picture decodes as an image, not only that the
        // file exists.
        QImage picture(data("insets/insetImage000000.png"));
        QVERIFY(!picture.isNull());
    }

    void exportOfAFolderLeavesTheLastMovie()
    {
        // Four movies: north, broken, middle and south, in that order. Each movie whose track
        // loads is written to the same track.gpx in turn, so the file ends with d.mov's track
        // (30), not c.mp4's (40).
        QVERIFY(copyFixture("north.mov", "movies/a.mov"));
        QVERIFY(copyFixture("broken.mov", "movies/b.mov"));
        QVERIFY(copyFixture("middle.mp4", "movies/c.mp4"));
        QVERIFY(copyFixture("south.mov", "movies/d.mov"));
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>movies</movie-path><gps-track>track.gpx</gps-track>"
                                           "<format>gpx</format>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        const QByteArray written = fileBytes(data("track.gpx"));
        QVERIFY(written.contains("movie: d.mov.mov"));
        QVERIFY(written.contains("lat=\"30.00"));
        QVERIFY(!written.contains("lat=\"40.00"));
        // Three loads and a single open error: the broken b.mov is skipped and the export goes on.
        QCOMPARE(run.matching(QStringLiteral("Successfully loaded GPS track")).size(), 3);
        QCOMPARE(run.matching(QStringLiteral("ERROR AutoSessionTaskGpsOperations")),
                 QStringList{QStringLiteral("ERROR AutoSessionTaskGpsOperations::exportGpsTrack(): MovieMedia::open() "
                                            "returned false.")});
    }

    // Nothing to write is a failed export, not a finished one: no file is
    // left behind.
    void exportWithoutAGpsTrackFails_data()
    {
        QTest::addColumn<QString>("moviePath");
        QTest::addColumn<QString>("format");
        QTest::newRow("movie without GPS, gpx") << QStringLiteral("four.mov") << QStringLiteral("gpx");
        QTest::newRow("movie without GPS, csv") << QStringLiteral("four.mov") << QStringLiteral("csv");
        QTest::newRow("folder without a movie") << QStringLiteral("empty") << QStringLiteral("gpx");
    }

    void exportWithoutAGpsTrackFails()
    {
        QFETCH(QString, moviePath);
        QFETCH(QString, format);
        // four.mov has no track, and the empty folder holds no movie; both cases end in the same
        // error line.
        QVERIFY(copyFixture("four.mov", "four.mov"));
        QVERIFY(QDir().mkpath(data("empty")));
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>" + xml(moviePath) + "</movie-path><gps-track>out/track.txt"
                                           "</gps-track><format>" + format.toUtf8() + "</format>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // The output file is not left behind, and out/ holds no partial track.
        QVERIFY(!QFileInfo::exists(data("out/track.txt")));
        QVERIFY(run.has(QStringLiteral("ERROR AutoSessionTaskGpsOperations::exportGpsTrack(): no movie gave a GPS "
                                       "track to write.")));
        QVERIFY(!run.has(QStringLiteral("INFO AutoSessionTaskGpsOperations::exportGpsTrack() succeeded.")));
        QCOMPARE(run.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
    }

    void exportThatCannotWriteStops_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("gate");
        // file.txt is a plain file, so file.txt/track.gpx cannot be made. The svg row has a folder
        // it could write to, but the gate refuses each picture.
        QTest::newRow("below a file") << QStringLiteral("file.txt/track.gpx") << QStringLiteral("gpx") << false;
        QTest::newRow("pictures not written") << QStringLiteral("insets") << QStringLiteral("svg") << true;
    }

    void exportThatCannotWriteStops()
    {
        QFETCH(QString, output);
        QFETCH(QString, format);
        QFETCH(bool, gate);
        QVERIFY(writeText(data("file.txt"), "a file"));
        QVERIFY(copyFixture("north.mov", "movies/a.mov"));
        QVERIFY(copyFixture("south.mov", "movies/b.mov"));
        // The gate is set only for the svg row and unset right after the run, so later tests write
        // pictures again.
        if (gate)
            ExportSvg::setWriteGateForTests(&failingWrite);
        const TaskOutcome run =
            runTask(mData->path(), gpsTask("ExportGpsTrack", QByteArray(),
                                           "<movie-path>movies</movie-path><gps-track>" + xml(output) + "</gps-track>"
                                           "<format>" + format.toUtf8() + "</format>"));
        ExportSvg::setWriteGateForTests(nullptr);
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Only a.mov is loaded: the export stops at the first write that fails, and b.mov is never
        // read.
        QCOMPARE(run.matching(QStringLiteral("Successfully loaded GPS track")),
                 QStringList{QStringLiteral("INFO Successfully loaded GPS track from movie \"%1\"").arg(data("movies/a.mov"))});
        QVERIFY(run.has(QStringLiteral("ERROR AutoSessionTaskGpsOperations::exportGpsTrack(): VGpsTrack::save() "
                                       "returned false.)")));
        QVERIFY(!run.has(QStringLiteral("INFO AutoSessionTaskGpsOperations::exportGpsTrack() succeeded.")));
        QCOMPARE(run.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
    }

    void deleteRemovesTheGpsTrack_data()
    {
        QTest::addColumn<QByteArray>("parameters");
        QTest::newRow("one movie") << QByteArray("<movie-path>sound.mov</movie-path>");
        // Without "movie-path": the movies of the data folder.
        QTest::newRow("data folder") << QByteArray();
    }

    void deleteRemovesTheGpsTrack()
    {
        QFETCH(QByteArray, parameters);
        QVERIFY(copyFixture("sound.mov", "sound.mov"));
        // Before the delete, sound.mov probes as three codec tags, one of them "text".
        const QStringList before = MediaFixtures::probeCodecTags(data("sound.mov"));
        QCOMPARE(before.size(), 3);
        QVERIFY(before.contains(QStringLiteral("text")));

        const TaskOutcome run = runTask(mData->path(), gpsTask("DeleteGpsTrack", QByteArray(), parameters));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QStringList expected = before;
        expected.removeAll(QStringLiteral("text"));
        // Afterwards only the text tag is gone; the other tags stay, in the same order.
        QCOMPARE(MediaFixtures::probeCodecTags(data("sound.mov")), expected);
        QVERIFY(MediaFixtures::peerErrors(data("sound.mov")).isEmpty());
        QVERIFY(latitudesInMovie(data("sound.mov")).isEmpty());
        // Joining the two searches pins exactly one line for the movie and one summary line, in
        // that order.
        QCOMPARE(run.matching(QStringLiteral("the GPS track from movie")) + run.matching(QStringLiteral("INFO AutoSessionTaskGpsOperations")),
                 (QStringList{QStringLiteral("INFO Successfully deleted the GPS track from movie \"%1\"").arg(data("sound.mov")),
                              QStringLiteral("INFO AutoSessionTaskGpsOperations::deleteGpsTrack() succeeded.")}));
    }

    void deleteGoesOnAfterAFailure()
    {
        // The broken movie comes first, so the delete has to carry on past a failure to reach
        // b.mov.
        QVERIFY(copyFixture("broken.mov", "movies/a.mov"));
        QVERIFY(copyFixture("north.mov", "movies/b.mov"));
        const TaskOutcome run = runTask(mData->path(), gpsTask("DeleteGpsTrack", QByteArray(),
                                                               "<movie-path>movies</movie-path>"));
        QVERIFY(run.loaded);
        // b.mov loses its track even though a.mov failed before it.
        QVERIFY(latitudesInMovie(data("movies/b.mov")).isEmpty());
        QVERIFY(run.has(QStringLiteral("ERROR AutoSessionTaskGpsOperations::deleteGpsTrack(): MovieMedia::open() "
                                       "returned false.")));
        // a.mov gets the "error was reported" wording, b.mov the success line, and the summary
        // says the task finished with errors.
        QCOMPARE(run.matching(QStringLiteral("the GPS track from movie")) + run.matching(QStringLiteral("INFO AutoSessionTaskGpsOperations")),
                 (QStringList{QStringLiteral("INFO Deleted the GPS track from movie \"%1\", but an error was reported.")
                                  .arg(data("movies/a.mov")),
                              QStringLiteral("INFO Successfully deleted the GPS track from movie \"%1\"")
                                  .arg(data("movies/b.mov")),
                              QStringLiteral("INFO AutoSessionTaskGpsOperations::deleteGpsTrack() finished with "
                                             "error(s).")}));
        // A movie whose track could not be removed fails the task.
        QVERIFY(!run.result);
        QCOMPARE(run.matching(QStringLiteral("\"gps: ")), QStringList{QStringLiteral("WARN \"gps:\" \"gps: FAILED\"")});
    }

    // A movie of the open library loses its track in its file and in its
    // side-cars together: a restart reads neither a track nor the position
    // taken from it. Also when the library has not read the track (it was
    // opened afresh since).
    void deleteKeepsTheLibrarysSideCarsInStep_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("track read") << false;
        QTest::newRow("library opened afresh") << true;
    }

    void deleteKeepsTheLibrarysSideCarsInStep()
    {
        QFETCH(bool, reopened);
        QVERIFY(SessionTest::openOnlyLibrary(mData->path()));
        auto closeLibrary = qScopeGuard([] {
            VObjectStoreModule* store = app->objectStoreModule();
            for (VObjectStore* open : store->objectStores())
                store->closeObjectStore(open);
        });
        // north.mov's track is read into the library movie, written to a track side-car, and
        // recorded in the movie's side-car XML, so the delete has side-cars to clear.
        VMovie* listed = SessionTest::addLibraryMovie(fixture("north.mov"), data("listed.mov"), QStringLiteral("Named"),
                                                      QStringLiteral("Described"));
        QVERIFY(listed);
        QVERIFY(listed->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(listed->saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        // Reading the track writes nothing: the side-car XML that names the
        // track's side-car is saved here.
        QVERIFY(listed->saveXmp());
        // The library movie has a position taken from the track, which the delete must clear as
        // well.
        QVERIFY(listed->haveValidGeoLocation());
        // The track side-car's path is kept before the delete, so its removal can be checked
        // afterwards.
        const QString sideCar = listed->metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(sideCar));
        // Opening the library again gives a fresh object that has not read the track, the second
        // row's case.
        if (reopened)
            QVERIFY(SessionTest::openOnlyLibrary(mData->path()));

        const TaskOutcome run = runTask(mData->path(), gpsTask("DeleteGpsTrack", QByteArray(),
                                                               "<movie-path>listed.mov</movie-path>"));
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QVERIFY(latitudesInMovie(data("listed.mov")).isEmpty());
        // The track side-car file is gone, not just emptied.
        QVERIFY(!QFileInfo::exists(sideCar));
        VMovie reread;
        QVERIFY(reread.load(data("listed.mov")));
        // A fresh object reads no track, no GPS metadata and no position: what a restart sees.
        reread.instantiateMetadata(true);
        QCOMPARE(reread.haveGpsTrack(), BoolFalse);
        QVERIFY(!reread.metadata(kMetadataType_Gps));
        QVERIFY(!reread.haveValidGeoLocation());
    }

    // A session that names a library movie through a link to the library
    // folder (or with "..") finds the library's movie all the same: the
    // track goes from (or into) the movie file and its side-cars together,
    // and the library's own object shows it; the export reads the track the
    // library holds and writes nothing into the library.
    void tasksFindTheLibraryMovieThroughALink_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("named"); // @: the link to the library folder
        QTest::newRow("DeleteGpsTrack through a link") << QByteArray("DeleteGpsTrack") << "@/listed.mov";
        QTest::newRow("DeleteGpsTrack with ..") << QByteArray("DeleteGpsTrack") << "@/Mirrowscape-Data/../listed.mov";
        QTest::newRow("ImportGpsTrack through a link") << QByteArray("ImportGpsTrack") << "@/listed.mov";
        QTest::newRow("ExportGpsTrack through a link") << QByteArray("ExportGpsTrack") << "@/listed.mov";
    }

    void tasksFindTheLibraryMovieThroughALink()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, named);
        QTemporaryDir libraryDir;
        QTemporaryDir elsewhere;
        ClosesLibrary closeLibrary;
        QVERIFY(SessionTest::openOnlyLibrary(libraryDir.path()));
        // The import gets four.mov (no track) so the imported track stands alone. The other tasks
        // get north.mov, with its track read and saved to a side-car so there is something to
        // delete or export.
        const bool import = type == "ImportGpsTrack";
        VMovie* listed = SessionTest::addLibraryMovie(fixture(import ? "four.mov" : "north.mov"),
                                                      libraryDir.filePath("listed.mov"), QStringLiteral("Named"),
                                                      QStringLiteral("Described"));
        QVERIFY(listed);
        if (!import) {
            QVERIFY(listed->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
            QVERIFY(listed->saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        }
        // The link lives in another temporary folder and points at the library folder, so the
        // named paths reach the library only through the link.
        const QString link = elsewhere.filePath(QStringLiteral("library"));
        QVERIFY(QFile::link(libraryDir.path(), link));
        named.replace(QLatin1Char('@'), link);
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        // The snapshot is compared only in the export branch, where nothing in the library may
        // change.
        const QMap<QString, QByteArray> before = filesWithBytes(libraryDir.path());

        QByteArray task;
        if (type == "DeleteGpsTrack")
            task = gpsTask("DeleteGpsTrack", QByteArray(), "<movie-path>" + xml(named) + "</movie-path>");
        else if (import)
            task = gpsTask("ImportGpsTrack", "showGui=\"0\"",
                           "<movie-path>" + xml(named) + "</movie-path><gps-track>track.gpx</gps-track>");
        else
            task = writingTask(type, named, data("out.gpx"));
        const TaskOutcome run = runTask(mData->path(), task);
        QVERIFY(run.loaded);
        QVERIFY(run.result);
        QVERIFY(run.matching(QStringLiteral("FAILED")).isEmpty());

        const QString movieFile = libraryDir.filePath("listed.mov");
        if (type == "ExportGpsTrack") {
            QCOMPARE(filesWithBytes(libraryDir.path()), before);
            VGpsTrack exported;
            // The exported file holds as many fixes as the library object's track, and the first
            // latitude matches.
            QVERIFY(exported.load(data("out.gpx"), QStringLiteral("gpx")));
            QVERIFY(listed->gpsTrack());
            QCOMPARE(exported.count(), listed->gpsTrack()->count());
            QVERIFY(qAbs(exported.at(0).latitude() - listed->gpsTrack()->at(0).latitude()) < 1e-5);
            return;
        }
        // The library's own object, the movie file and the side-cars (read
        // afresh, as a restart does) agree.
        const QVector<double> inFile = latitudesInMovie(movieFile);
        if (import) {
            // The import gives the same four fixes, 47.0 to 47.003, as
            // importIntoLibraryMovieKeepsItsInformation.
            QCOMPARE(inFile, (QVector<double>{47.0, 47.001, 47.002, 47.003}));
            QVERIFY(listed->gpsTrack());
            QCOMPARE(listed->gpsTrack()->count(), 4);
            QCOMPARE(listed->haveGpsTrack(), BoolTrue);
        } else {
            QVERIFY(inFile.isEmpty());
            QCOMPARE(listed->haveGpsTrack(), BoolFalse);
            QVERIFY(!listed->metadata(kMetadataType_Gps));
        }
        VMovie reread;
        QVERIFY(reread.load(movieFile));
        reread.instantiateMetadata(true);
        // The fresh object has the library's uid and name, so the movie was reached as the
        // library's movie and not as a new file.
        QCOMPARE(reread.uid(), listed->uid());
        QCOMPARE(reread.name(), QStringLiteral("Named"));
        QCOMPARE(reread.haveGpsTrack(), import ? BoolTrue : BoolFalse);
        QCOMPARE(reread.metadata(kMetadataType_Gps) != nullptr, import);
        if (import) {
            QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
            QCOMPARE(reread.gpsTrack()->count(), 4);
        }
        // Nothing of the library was written under the link's name.
        for (const QString& file : filesWithBytes(libraryDir.path()).keys())
            QVERIFY2(!fileBytes(file).contains(link.toUtf8()), qPrintable(file));
    }

    // A folder without a movie: the task had nothing to do its work on.
    void taskOnAFolderWithoutMoviesFails_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("error");
        QTest::newRow("DeleteGpsTrack") << QByteArray("DeleteGpsTrack")
                                        << QStringLiteral("ERROR AutoSessionTaskGpsOperations::deleteGpsTrack(): no "
                                                          "movie to delete the GPS track from.");
        QTest::newRow("ImportGpsTrack") << QByteArray("ImportGpsTrack")
                                        << QStringLiteral("ERROR AutoSessionTaskGpsOperations::importGpsTrack(): no "
                                                          "movie to import the GPS track into.");
    }

    void taskOnAFolderWithoutMoviesFails()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, error);
        QVERIFY(copyFixture("track.gpx", "track.gpx"));
        QVERIFY(QDir().mkpath(data("empty")));
        // notes.txt makes the folder not empty yet movie-free, and it must keep its bytes.
        QVERIFY(writeText(data("empty/notes.txt"), "no movie"));
        const TaskOutcome run =
            runTask(mData->path(), gpsTask(type.constData(), "showGui=\"0\"",
                                           "<movie-path>empty</movie-path><gps-track>track.gpx</gps-track>"));
        QVERIFY(run.loaded);
        QVERIFY(!run.result);
        // Exactly one error line, the one the row names.
        QCOMPARE(run.matching(QStringLiteral("ERROR")), QStringList{error});
        // The finish line (the import names the track it loaded).
        const QStringList failed = run.matching(QStringLiteral(" FAILED\""));
        QVERIFY(!failed.isEmpty());
        QVERIFY2(failed.last().startsWith(QLatin1String("WARN ")) && failed.last().endsWith(QLatin1String(": FAILED\"")),
                 qPrintable(failed.last()));
        QCOMPARE(fileBytes(data("empty/notes.txt")), QByteArray("no movie"));
    }
};

MW_APP_TEST_MAIN(TestGpsTasks)
#include "tst_gpstasks.moc"

/*
 * Qt Test cases for the GPS track metadata item of a movie: where its NMEA track file goes, when
 * it is written and read, and how it behaves when the file is empty, missing or outdated. init
 * gives each test a fresh temporary root with a data directory under it, and newMovie places a
 * movie file there whose metadata directory is that data directory. Tests build tracks with
 * fillTrack or sampleTrack, save them through the item or the movie, then read them back with a
 * second movie on the same file. Some tests also check the movie's XMP side-car and the captured
 * log.
 */
#include <QDomDocument>
#include <QTemporaryDir>

#include <QsLog.h>

#include "LibraryTestUtils.h"
#include "MwLogCapture.h"
#include "MwTestSupport.h"
#include "VGpsTrack.h"
#include "VMovie.h"
#include "VObjectAssets.h"
#include "VObjectMetadataGps.h"
#include "VObjectMetadataXmp.h"

using namespace LibraryTest;

namespace
{
// Three RMC/GGA sentence pairs, one pair per fix; their latitude fields step by 0.0010 minutes,
// which is what a reader parsing them sees, not the latitudes fillTrack sets.
const char* const kNmea =
    "$GPRMC,103000.00,A,4630.1000,N,00720.0000,E,10.5,90.0,040326,,,A*57\n"
    "$GPGGA,103000.00,4630.1000,N,00720.0000,E,1,08,0.9,1500.0,M,47.0,M,,*5D\n"
    "$GPRMC,103001.00,A,4630.1010,N,00720.0000,E,10.5,90.0,040326,,,A*57\n"
    "$GPGGA,103001.00,4630.1010,N,00720.0000,E,1,08,0.9,1500.0,M,47.0,M,,*5D\n"
    "$GPRMC,103002.00,A,4630.1020,N,00720.0000,E,10.5,90.0,040326,,,A*57\n"
    "$GPGGA,103002.00,4630.1020,N,00720.0000,E,1,08,0.9,1500.0,M,47.0,M,,*5D\n";

// Reports itself as on camera, which makes a saved track land beside the movie file rather than in
// the data directory (see cardMovieKeepsTrackBesideTheMovie).
class CardMovie : public VMovie
{
public:
    using VMovie::VMovie;
    bool isOnCamera() const override { return true; }
};
} // namespace

// The GPS track item: where the track file lies, when it is written and
// read, and that an outdated track file is skipped but kept.
class TestGpsItem : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and reset in cleanup, which deletes the directory and every file a test
    // wrote.
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    // Metadata directory under mRoot; side-car paths such as GPS/ and XMP/ are built under it.
    QString mData;

    // Backdates the movie file by an hour so side-cars written during a test are newer than it;
    // outdatedTrackIsSkippedButKept reverses this to make the track outdated. Movies are parented
    // to the test object, so they live until the suite ends, not just until the test ends.
    VMovie* newMovie(const QString& name)
    {
        writeFile(mRoot + QLatin1Char('/') + name, "movie-bytes");
        setModified(mRoot + QLatin1Char('/') + name, QDateTime::currentDateTime().addSecs(-3600));
        auto* movie = new VMovie(this);
        movie->setPath(mRoot + QLatin1Char('/') + name, false);
        movie->setMetadataDir(mData);
        movie->setUid(QStringLiteral("movie-uid"));
        return movie;
    }

    static VObjectMetadataGps* gpsItem(VMovie* movie)
    {
        // qobject_cast yields null if the returned item is not a GPS item; layout checks for that.
        return qobject_cast<VObjectMetadataGps*>(movie->metadata(kMetadataType_Gps, true, true));
    }

    // Three fixes one second apart, each with its NMEA sentences.
    static void fillTrack(VGpsTrack* track)
    {
        // kNmea ends with a newline, so skipping empty parts leaves exactly six lines.
        const QStringList lines = QString::fromLatin1(kNmea).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QDateTime start(QDate(2026, 3, 4), QTime(10, 30, 0), Qt::UTC);
        for (int i = 0; i < 3; ++i) {
            VGpsData fix;
            fix.setDateTime(start.addSecs(i));
            fix.setLatitude(46.5 + i * 0.0001);
            fix.setLongitude(7.3333);
            fix.setSpeed(10.5);
            fix.setAltitude(1500.0);
            fix.setRawData(lines.at(2 * i) + QLatin1Char('\n') + lines.at(2 * i + 1) + QLatin1Char('\n'));
            track->append(fix);
        }
    }

    static VGpsTrack* sampleTrack()
    {
        auto* track = new VGpsTrack;
        fillTrack(track);
        return track;
    }

private slots:
    void init()
    {
        mTemp.reset(new QTemporaryDir);
        // A failed QVERIFY returns from init, and the test is then reported as failed.
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        QDir().mkpath(mData);
    }

    void cleanup()
    {
        // traceLevelWritesAReport raises the level to trace; restoring info here keeps the GPS
        // report from being written in later tests.
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        mTemp.reset();
    }

    void layout()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        QVERIFY(item);
        // The extension decides the file name: Ride.MOV gives GPS/Ride.nmea, while Ride.mp4 gives
        // GPS/Ride_mp4.nmea (see trackRoundTrips).
        QCOMPARE(item->path(kMetadataPathType_Resource), mData + QStringLiteral("/GPS/Ride.nmea"));
        QCOMPARE(item->path(kMetadataPathType_SideCar), item->path(kMetadataPathType_Resource));
        // A new item holds no track until one is set or loaded.
        QVERIFY(!item->track());
    }

    // Without a track there is nothing to write: the save is not a failure,
    // and the file stays as it is.
    void saveWithoutTrackKeepsTheFile()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        const QString file = item->path(kMetadataPathType_Resource);
        writeFile(file, "existing track");
        // With no track, the side-car save reports success and leaves the existing bytes
        // untouched.
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        QCOMPARE(readFile(file), QByteArray("existing track"));
        item->setTrack(sampleTrack());
        // The embedded location is refused even with a track present, and the side-car file is
        // still unchanged.
        QVERIFY(!item->save(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), nullptr));
        QCOMPARE(readFile(file), QByteArray("existing track"));
    }

    // A movie without a track (its own file holds none) gets no track
    // side-car, and its side-car XML names none but says it has no track. A
    // track side-car of no bytes, as earlier versions wrote for such a
    // movie, reads as no track without an error, is not handed to the
    // library's loader, and is no longer named by a save.
    void emptyTrackHasNoSideCar_data()
    {
        QTest::addColumn<bool>("earlierEmptyFile");
        QTest::newRow("no track side-car") << false;
        QTest::newRow("track side-car of no bytes from an earlier version") << true;
    }

    void emptyTrackHasNoSideCar()
    {
        QFETCH(bool, earlierEmptyFile);
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        // Creating the XMP item makes movie->save() write the XMP side-car that is inspected
        // below.
        movie->metadata(kMetadataType_Xmp, true, true);
        QVERIFY(movie->gpsTrack(true)->isEmpty());
        movie->setHaveGpsTrack(BoolFalse);
        const QString file = gpsItem(movie)->path(kMetadataPathType_Resource);
        if (earlierEmptyFile)
            QVERIFY(writeFile(file, QByteArray()));
        QVERIFY(movie->save());
        // The empty file from the earlier-version row survives the save; in the other row no file
        // and no GPS directory are created.
        QCOMPARE(QFileInfo::exists(file), earlierEmptyFile);
        if (!earlierEmptyFile)
            QVERIFY(!QFileInfo::exists(mData + QStringLiteral("/GPS")));
        const QByteArray xmp = readFile(mData + QStringLiteral("/XMP/Ride.xmp"));
        QVERIFY2(!xmp.contains("<Gps") && xmp.contains("haveGpsTrack=\"false\""), xmp.constData());

        // Capture starts after the save, so only messages from reading are checked.
        MwTest::LogCapture log;
        VMovie* reader = newMovie(QStringLiteral("Ride.MOV"));
        QVERIFY(reader->load(movie->path()));
        reader->instantiateMetadata(true);
        QCOMPARE(reader->haveGpsTrack(), BoolFalse);
        VObjectMetadataGps* item = gpsItem(reader);
        QVERIFY(!item->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource));
        VObjectAssets assets;
        reader->prepareAssets(assets);
        for (const VAssetFile& asset : assets.files)
            QVERIFY2(asset.type != kMetadataType_Gps, qPrintable(asset.path));
        // Loading through the movie succeeds as a whole, while the item's own side-car load fails
        // with an empty track and Failed status.
        QVERIFY(reader->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(!item->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, reader, true));
        QVERIFY(item->track() && item->track()->isEmpty());
        QCOMPARE(item->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Failed);
        // (The movie bytes are no movie: its camera thumbnail has no path.)
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("ERROR")) || !line.contains(QLatin1String("Gps"), Qt::CaseInsensitive)
                         && !line.contains(QLatin1String(".nmea")),
                     qPrintable(line));
        QCOMPARE(log.count(QStringLiteral("no data loaded from file")), 0);
    }

    void failedLoadsLeaveAnEmptyTrack()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        // The movie file holds placeholder bytes, so the embedded load ends as NotTried rather
        // than Failed, yet a non-null empty track is still left.
        QVERIFY(!item->load(kMetadataLocation_Embedded, kMetadataPathType_Resource, QString(), nullptr, movie, true));
        QVERIFY(item->track());
        QVERIFY(item->track()->isEmpty());
        QCOMPARE(item->loaded(kMetadataLocation_Embedded), kMetadataLoadedStatus_NotTried);

        // No side-car file exists, so this attempt is marked Failed; the track pointer stays
        // non-null.
        QVERIFY(!item->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, movie, true));
        QVERIFY(item->track());
        QCOMPARE(item->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Failed);
    }

    void trackRoundTrips()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.mp4"));
        VObjectMetadataGps* item = gpsItem(movie);
        item->setTrack(sampleTrack());
        QCOMPARE(item->track()->count(), 3);
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        QVERIFY(QFileInfo::exists(mData + QStringLiteral("/GPS/Ride_mp4.nmea")));
        // The HTML report is written only at trace level.
        QVERIFY(!QFileInfo::exists(mData + QStringLiteral("/GPS/Ride_mp4-gps-track-report.html")));

        VMovie* reader = newMovie(QStringLiteral("Ride.mp4"));
        QSignalSpy spy(reader, &VObject::updated);
        // Before instantiateMetadata the reader has no GPS item, so loading finds nothing to
        // update and emits no signal.
        QVERIFY(reader->loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString()));
        QCOMPARE(spy.count(), 0); // no item yet
        QVERIFY(reader->instantiateMetadata(true) >= 1);
        QVERIFY(reader->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(reader->gpsTrack());
        QCOMPARE(reader->gpsTrack()->count(), 3);
        // The reader's latitude comes from the raw NMEA, not from setLatitude: 4630.1020 is 46
        // degrees 30.1020 minutes, and 30.1020 / 60 = 0.5 + 1020/600000. The set value 46.5002
        // would not match.
        QCOMPARE(reader->gpsTrack()->at(2).latitude(), 46.5 + 1020 / 600000.0 + 0.0);
        // The raw sentences are written as given: three fixes give three RMC lines.
        QCOMPARE(readFile(mData + QStringLiteral("/GPS/Ride_mp4.nmea")).count("$GPRMC"), 3);
        QCOMPARE(reader->metadata(kMetadataType_Gps)->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Loaded);
        // Statistics are present after a load without being calculated explicitly.
        QVERIFY(!reader->gpsTrack()->gpsStats().isEmpty());
    }

    // A track read from a movie whose GPS track ffmpeg timed in
    // microseconds, 8 hours long: its media times pass 2^31 units from 35:47
    // on. Written beside the movie and read at the next start, it comes
    // back as written, without a word in the log, and is held as written.
    void microsecondTrackRoundTrips()
    {
        auto* track = new VGpsTrack;
        const QDateTime start(QDate(2026, 3, 4), QTime(8, 0, 0), Qt::UTC);
        // Minutes 0 to 480 inclusive give 481 fixes, matching the count checked below.
        for (qint64 minute = 0; minute <= 8 * 60; ++minute) {
            VGpsData written;
            written.setDateTime(start.addSecs(minute * 60));
            written.setLatitude(46.5 + double(minute) * 0.0001);
            written.setLongitude(7.3333);
            written.setSpeed(10.5);
            written.setStatusValid(true);
            written.setFixQuality(1);
            VGpsData fix;
            // Each fix is rebuilt by parsing the RMC sentence made from written, so it carries
            // sentence text as a track read from a file would.
            QVERIFY(fix.parseNmea(written.toNmeaRmcFirst(false)));
            // minute is qint64, so the product stays 64-bit; at minute 36 it is 2,160,000,000
            // units, past 2^31 (2,147,483,648).
            fix.setMediaTime(VMediaTime(minute * 60 * 1000000, 60 * 1000000, 1000000));
            track->append(fix);
        }
        MwTest::LogCapture log;
        // At info level no report is written; only warnings and errors are examined below.
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        VMovie* movie = newMovie(QStringLiteral("Long.mp4"));
        VObjectMetadataGps* item = gpsItem(movie);
        item->setTrack(track);
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        // After saving, the item's track reports itself compact.
        QVERIFY(item->track()->isCompact());

        VMovie* reader = newMovie(QStringLiteral("Long.mp4"));
        QVERIFY(reader->instantiateMetadata(true) >= 1);
        QVERIFY(reader->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(reader->gpsTrack());
        QCOMPARE(reader->gpsTrack()->count(), 8 * 60 + 1);
        for (int i = 0; i < reader->gpsTrack()->count(); ++i)
            QCOMPARE(reader->gpsTrack()->at(i).mediaTime(), item->track()->at(i).mediaTime());
        // The last fix is at 8 * 3600 * 1000000 = 28,800,000,000 units, far beyond 32 bits.
        QCOMPARE(reader->gpsTrack()->at(8 * 60).mediaTime().timeValue(), qint64(8) * 3600 * 1000000);
        // Nothing about the track (the other items of a movie without
        // their files may say so).
        for (const QString& line : log.lines()) {
            // Log lines begin with the padded level name, hence " WARN" with a leading space.
            const bool problem = line.startsWith(QLatin1String(" WARN")) || line.startsWith(QLatin1String("ERROR"));
            QVERIFY2(!problem || !(line.contains(QLatin1String("GPS"), Qt::CaseInsensitive) || line.contains("NMEA")),
                     qPrintable(line));
        }
    }

    void traceLevelWritesAReport()
    {
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        item->setTrack(sampleTrack());
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        // The report sits beside the track file and is named after the movie's base name.
        QVERIFY(QFileInfo::exists(mData + QStringLiteral("/GPS/Ride-gps-track-report.html")));
    }

    void cloneOwnsItsTrack()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        item->setTrack(sampleTrack());
        // The scoped pointer deletes the clone at the end of the test; clearing its track must not
        // touch the original's three fixes.
        QScopedPointer<VObjectMetadata> copy(item->clone(movie, nullptr));
        auto* gpsCopy = qobject_cast<VObjectMetadataGps*>(copy.data());
        QVERIFY(gpsCopy->track() != item->track());
        gpsCopy->track()->clear();
        QCOMPARE(item->track()->count(), 3);

        // The VMovie copy constructor also gets its own track with the same three fixes.
        VMovie movieCopy(*movie);
        QVERIFY(movieCopy.gpsTrack() != movie->gpsTrack());
        QCOMPARE(movieCopy.gpsTrack()->count(), 3);
    }

    void cardMovieKeepsTrackBesideTheMovie()
    {
        const QString card = mRoot + QStringLiteral("/CARD/DCIM");
        writeFile(card + QStringLiteral("/FILE0001.MOV"), "movie");
        CardMovie movie;
        movie.setPath(card + QStringLiteral("/FILE0001.MOV"), false);
        movie.setMetadataDir(mRoot + QStringLiteral("/CARD/Mirrowscape-Data"));
        // gpsTrack(true) creates the track if needed, so it can be filled directly.
        fillTrack(movie.gpsTrack(true));
        QVERIFY(movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        // The track goes next to the movie in DCIM, not into the card's data directory.
        QVERIFY(QFileInfo::exists(card + QStringLiteral("/FILE0001.nmea")));
    }

    void outdatedTrackIsSkippedButKept()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        VObjectMetadataGps* item = gpsItem(movie);
        item->setTrack(sampleTrack());
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        const QString file = item->path(kMetadataPathType_Resource);
        setModified(movie->path(), QDateTime::currentDateTime());
        // The track file is made 61 seconds older than the movie it belongs to.
        setModified(file, QDateTime::currentDateTime().addSecs(-61));

        VMovie* reader = newMovie(QStringLiteral("Ride.MOV"));
        // Same file as movie->path(); it is set again because newMovie backdated it by an hour.
        setModified(reader->path(), QDateTime::currentDateTime());
        reader->instantiateMetadata(true);
        QVERIFY(reader->metadata(kMetadataType_Gps));
        // The load still reports success, but the outdated track is not taken in, and the file is
        // neither deleted nor rewritten.
        QVERIFY(reader->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(!reader->gpsTrack() || reader->gpsTrack()->isEmpty());
        QVERIFY(QFileInfo::exists(file));
    }

    void statisticsTravelInTheSideCar()
    {
        VMovie* movie = newMovie(QStringLiteral("Ride.MOV"));
        fillTrack(movie->gpsTrack(true));
        // Statistics are calculated on the movie's track before the XMP side-car is saved, so
        // there is something to store.
        movie->gpsTrack(true)->calculateStats(true);
        QVERIFY(!movie->gpsTrack()->gpsStats().isEmpty());
        QVERIFY(movie->saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        QDomDocument document;
        QVERIFY(document.setContent(readFile(mData + QStringLiteral("/XMP/Ride.xmp"))));
        const QDomElement movieElement = document.documentElement().firstChildElement(QStringLiteral("movie"));
        QVERIFY(!movieElement.firstChildElement(QStringLiteral("gps-stats")).isNull());
        // No track side-car was written: none is named.
        QVERIFY(document.documentElement()
                    .firstChildElement(QStringLiteral("object"))
                    .firstChildElement(QStringLiteral("references"))
                    .firstChildElement(QStringLiteral("Gps"))
                    .isNull());

        // Reads only the XMP side-car: the track stays empty, but its statistics come back with
        // the same maximum speed.
        VMovie read;
        QVERIFY(read.load(movie->path()));
        QVERIFY(read.gpsTrack());
        QVERIFY(read.gpsTrack()->isEmpty());
        QCOMPARE(read.gpsTrack()->gpsStats().maxSpeed(), movie->gpsTrack()->gpsStats().maxSpeed());
    }
};

MW_TEST_MAIN(TestGpsItem)
#include "tst_gpsitem.moc"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "LibraryTestUtils.h"
#include "MediaFixtures.h"
#include "MovieInterface.h"
#include "MwOrdinaryUser.h"
#include "MwReadOnlyMount.h"
#include "MwSmallFileSystem.h"
#include "MwTestSupport.h"
#include "VGeoUtils.h"
#include "VGpsTrack.h"
#include "VImageFileWriter.h"
#include "VMovie.h"
#include "VObjectMetadataCameraMovieFrame.h"
#include "VObjectMetadataGps.h"
#include "VObjectMetadataMovieFrame.h"
#include "VObjectMetadataXmp.h"

using namespace LibraryTest;

// A movie that may claim to be still on a camera card, as the device
// browser's movies do.
class CardMovie : public VMovie
{
public:
    explicit CardMovie(bool onCamera) : mOnCamera(onCamera) {}
    bool isOnCamera() const override { return mOnCamera; }

private:
    bool mOnCamera;
};

namespace
{
// The movie file's GPS track as it is stored: its samples, their
// durations and its time scale.
struct StoredTrack
{
    QVector<QByteArray> samples;
    QVector<quint32> durations;
    quint32 timeScale = 0;
    bool operator==(const StoredTrack& other) const
    {
        return samples == other.samples && durations == other.durations && timeScale == other.timeScale;
    }
};
StoredTrack storedTrack(const QString& path)
{
    return StoredTrack{MediaFixtures::textTrackSamples(path, 0), MediaFixtures::textTrackDurations(path, 0),
                       MediaFixtures::textTrackTimeScale(path, 0)};
}
} // namespace

// The movie's media operations over ffmpeg-made movies and the engine built
// with the program: making a movie from a file, its length, its GPS track in
// the file and in the side-car, and where its thumbnail comes from.
class TestMovieFile : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    int mCase = 0;

    QString fixture(const QString& name) const { return mDir.filePath(QStringLiteral("fixtures/") + name); }

    // A fresh folder for one test case, holding a copy of the fixture.
    QString copyOf(const QString& fixtureName, const QString& name)
    {
        const QString folder = mDir.filePath(QStringLiteral("case%1").arg(++mCase));
        QDir().mkpath(folder);
        const QString target = folder + QLatin1Char('/') + name;
        if (!QFile::copy(fixture(fixtureName), target))
            return QString();
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    // A track side-car and its report written at the movie's track place,
    // as an older library left them: the side-car XML names neither.
    static bool writeTrackAtItsPlace(const QString& moviePath, QString* track, QString* report)
    {
        {
            VMovie first;
            if (!first.load(moviePath))
                return false;
            *track = first.metadataPath(kMetadataType_Gps, QString());
        }
        if (track->isEmpty())
            return false;
        *report = VObjectMetadataGps::reportPathFor(*track);
        return writeFile(*track, "$GPRMC,120000.00,A,4630.000,N,00724.000,E,0.0,0.0,170524,,,A*00\r\n")
               && writeFile(*report, "<html></html>");
    }

    static QByteArray fix(int tenths, double latitude, double longitude)
    {
        const QDateTime start(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
        return MediaFixtures::rmc(start.addMSecs(tenths * 100), latitude, longitude);
    }

    // points fixes, stepMs apart, moving north from latitude.
    static VGpsTrack* makeTrack(int points, int stepMs, double latitude, double longitude, QObject* parent)
    {
        QByteArray text;
        for (int i = 0; i < points; ++i)
            text += fix(i * stepMs / 100, latitude + 0.0001 * i, longitude) + "\r\n";
        auto* track = new VGpsTrack(parent);
        track->parseNmea(text);
        return track;
    }

    static int centreGrey(const QImage& image) { return qGray(image.pixel(image.width() / 2, image.height() / 2)); }

    // Deletes the movie's GPS track, or replaces it by a track of ten fixes,
    // while every side-car XML write fails; the change must be refused and
    // say that the movie did not change.
    static void refuseTrackChange(VMovie& movie, bool deletion)
    {
        QScopedPointer<VGpsTrack> track(makeTrack(10, 1000, 47.0, 8.0, nullptr));
        bool changed = true;
        bool result = true;
        {
            VObjectMetadataXmp::setFailWritesForTesting(true);
            auto back = qScopeGuard([] { VObjectMetadataXmp::setFailWritesForTesting(false); });
            if (deletion) {
                result = movie.deleteGpsTrack(&changed);
            } else {
                QVERIFY(movie.setGpsTrack(*track, false));
                result = movie.saveEmbeddedGpsTrack(&changed);
            }
        }
        QVERIFY(!result);
        QVERIFY(!changed);
    }

    static bool writePicture(const QString& path, int width, int height, Qt::GlobalColor colour, const char* format)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        return picture.save(path, format);
    }

    static QString framePath(VMovie* movie)
    {
        VObjectMetadata* item = movie->metadata(kMetadataType_MovieFrame, true, true);
        return item ? item->path(kMetadataPathType_Resource) : QString();
    }

    // The movie of 6,001 s whose GPS track ffmpeg muxed from 60,000 fixes
    // at 10 Hz (with an empty sample of no duration after each; a tiny
    // picture, no sound), made once.
    static constexpr int kLongFixes = 60000;
    QString longTrackFixture()
    {
        const QString path = fixture(QStringLiteral("long-track.mov"));
        if (QFile::exists(path))
            return path;
        QVector<QByteArray> fixes;
        fixes.reserve(kLongFixes);
        for (int i = 0; i < kLongFixes; ++i)
            fixes.append(fix(i, 46.5 + 0.00001 * i, 7.4));
        MediaFixtures::SubtitleMovie how;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        return MediaFixtures::makeSubtitleMovie(path, fixes, how) ? path : QString();
    }

    // Fixes i of the track are those of the fixture, every tenth of a second
    // from the start.
    static bool holdsLongTrack(const VGpsTrack* track)
    {
        if (!track || track->count() != kLongFixes)
            return false;
        for (int i : {0, 1, 49999, 50000, kLongFixes - 1}) {
            if (track->at(i).dateTime() != QDateTime(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC).addMSecs(i * 100LL)
                || track->at(i).mediaTime().timeInMilliSeconds() != i * 100LL
                || qAbs(track->at(i).latitude() - (46.5 + 0.00001 * i)) > 1e-6)
                return false;
        }
        return true;
    }

    // The movie file's track as each road reads it passes the check: the
    // import (the movie file's track, then kept in the track side-car), the
    // player after a restart (the side-car) and a movie made from its file.
    static void checkEveryRoad(const QString& path, const std::function<bool(const VGpsTrack*)>& check)
    {
        {
            VMovie imported;
            QVERIFY(imported.load(path));
            QVERIFY(imported.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
            QVERIFY(check(imported.gpsTrack()));
            QCOMPARE(imported.haveGpsTrack(), BoolTrue);
            QVERIFY(imported.save());
        }
        VMovie restarted;
        QVERIFY(restarted.load(path));
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(check(restarted.gpsTrack()));
        QScopedPointer<VMovie> fromFile(VMovie::fromFilePath(path, false));
        QVERIFY(fromFile);
        QVERIFY(check(fromFile->gpsTrack()));
    }

private slots:
    void initTestCase()
    {
        // Before any thread starts: read-only folders need a mount
        // namespace of this process's own.
        MwTest::privateMounts();
        QVERIFY(mDir.isValid());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QDir().mkpath(fixture(QString()));
        // Ten seconds; the brightness steps up every second.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i",
                                       "color=c=black:s=64x48:r=10,geq=lum='16+20*floor(T)':cb=128:cr=128",
                                       "-frames:v", "100", "-vf", "format=yuv420p", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-bf", "0", "-g", "10", fixture("steps.mp4")}));
        QVERIFY(QFile::copy(fixture("steps.mp4"), fixture("gps.mp4")));
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 10; ++i)
            samples.append({fix(i * 10, 46.5 + 0.0001 * i, 7.4), 1000});
        QVERIFY(MediaFixtures::addTextTrack(fixture("gps.mp4"), samples, 1000));
        QVERIFY(writeFile(fixture("broken.mp4"), "this is not a movie"));
        // A camera's track whose first 3 s have no fix (no time, no
        // position), in a time scale of its own.
        QVERIFY(QFile::copy(fixture("steps.mp4"), fixture("nofix.mp4")));
        QVector<MediaFixtures::Sample> late;
        for (int i = 0; i < 3; ++i)
            late.append({"$" + MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N") + "\r\n", 600});
        for (int i = 3; i < 10; ++i)
            late.append({fix(i * 10, 46.5 + 0.0001 * i, 7.4) + "\r\n", 600});
        QVERIFY(MediaFixtures::addTextTrack(fixture("nofix.mp4"), late, 600));
        // Tracks that ffmpeg muxed from subtitles following one another at
        // once, 200 fixes 100 ms apart: with an empty sample of no duration
        // before each fix after the first (a millisecond time base), and
        // without; and a movie with two such GPS tracks.
        QVector<QByteArray> fixes;
        QVector<QByteArray> others;
        for (int i = 0; i < 200; ++i) {
            fixes.append(fix(i, 46.5 + 0.0001 * i, 7.4));
            others.append(fix(i, 47.5 + 0.0001 * i, 8.4));
        }
        QVERIFY(MediaFixtures::makeBackToBackSubtitleMovie(fixture("ffmpeg.mov"), fixes, 100, true));
        QVERIFY(MediaFixtures::makeBackToBackSubtitleMovie(fixture("ffmpeg-plain.mov"), fixes, 100, false));
        QVERIFY(MediaFixtures::makeBackToBackSubtitleMovie(fixture("twogps.mov"), fixes, 100, true, others));
    }

    // ---- making a movie from a file ------------------------------------

    void fromFilePathReadsEverything()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Alps ride.mp4"));
        QScopedPointer<VMovie> movie(VMovie::fromFilePath(path, true));
        QVERIFY(movie);
        QCOMPARE(movie->name(), QStringLiteral("Alps ride"));
        QCOMPARE(movie->originalPath(), path);
        QCOMPARE(movie->lengthInMilliSeconds(), qint64(10000));
        QCOMPARE(movie->md5().size(), 32);
        QVERIFY(movie->importedOn().isValid());
        QVERIFY(movie->gpsTrack());
        QCOMPARE(movie->gpsTrack()->count(), 10);
        QVERIFY(qAbs(movie->latitude() - 46.5) < 1e-6);
        QVERIFY(qAbs(movie->longitude() - 7.4) < 1e-6);

        const QString data = QFileInfo(path).absolutePath() + QStringLiteral("/Mirrowscape-Data");
        VObjectMetadata* xmp = movie->metadata(kMetadataType_Xmp);
        QVERIFY(xmp);
        QVERIFY(xmp->path(kMetadataPathType_Resource).startsWith(data));
        QVERIFY(QFileInfo::exists(xmp->path(kMetadataPathType_Resource)));
        const QString thumbnail = framePath(movie.data());
        QVERIFY(thumbnail.startsWith(data + QStringLiteral("/Thumbnails/")));
        QImage picture;
        QVERIFY(picture.load(thumbnail, "JPG"));
        QCOMPARE(picture.size(), QSize(64, 48));
    }

    void fromFilePathWithoutSaving()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Outside.mp4"));
        QScopedPointer<VMovie> movie(VMovie::fromFilePath(path, false));
        QVERIFY(movie);
        QCOMPARE(movie->gpsTrack()->count(), 10);
        QCOMPARE(movie->lengthInMilliSeconds(), qint64(10000));
        QVERIFY(movie->frame().isNull());
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/Mirrowscape-Data")));
    }

    void fromFilePathRefusals()
    {
        QVERIFY(!VMovie::fromFilePath(mDir.filePath(QStringLiteral("missing.mp4")), false));
    }

    // ---- length ----------------------------------------------------------

    void lengthFromFileIsNotStored()
    {
        VMovie movie;
        movie.setPath(copyOf("steps.mp4", QStringLiteral("Len.mp4")), false);
        QCOMPARE(movie.length(), -1.0f);
        LogCapture log;
        QCOMPARE(movie.lengthInMilliSeconds(false), qint64(10000));
        QVERIFY(log.contains(QStringLiteral("VMovie::lengthInMilliSeconds(): movie wasn't yet loaded.")));
        QCOMPARE(movie.lengthInMilliSeconds(), qint64(0));

        movie.setLength(12000, false);
        QCOMPARE(movie.length(), 12.0f);
        log.clear();
        QCOMPARE(movie.lengthInMilliSeconds(true), qint64(12000));
        QVERIFY(!log.contains(QStringLiteral("wasn't yet loaded")));
    }

    void lengthFromTheEngine()
    {
        QuickTime::MovieInterface engineMovie;
        QVERIFY(engineMovie.openWindowLess(fixture("steps.mp4"), QSize(-1, -1), false));
        VMovie movie;
        movie.setPath(mDir.filePath(QStringLiteral("not-there.mp4")), false);
        movie.setQtId(engineMovie.movieId());
        LogCapture log;
        QCOMPARE(movie.length(), 10.0f);
        QCOMPARE(movie.lengthInMilliSeconds(false), qint64(10000));
        QVERIFY(!log.contains(QStringLiteral("wasn't yet loaded")));
        QCOMPARE(movie.lengthInMilliSeconds(), qint64(0));

        // Neither the engine nor the file: the stored value.
        VMovie lost;
        lost.setPath(mDir.filePath(QStringLiteral("not-there.mp4")), false);
        QCOMPARE(lost.lengthInMilliSeconds(false), qint64(0));
        QVERIFY(log.contains(QStringLiteral("VMovie::lengthInMilliSeconds(): MovieMedia::open() returned false.")));
    }

    // ---- GPS ---------------------------------------------------------------

    void setGpsTrackTakesPosition()
    {
        VMovie movie;
        movie.load(copyOf("steps.mp4", QStringLiteral("Pos.mp4")));
        movie.setLatitude(0.0);
        movie.setLongitude(0.0);
        movie.setLocation(QStringLiteral("Somewhere"));
        QScopedPointer<VGpsTrack> track(makeTrack(5, 1000, 46.5, 7.4, nullptr));
        movie.setGpsTrack(*track, false);
        QVERIFY(qAbs(movie.latitude() - 46.5) < 1e-6);
        QVERIFY(qAbs(movie.longitude() - 7.4) < 1e-6);
        QVERIFY(movie.location().isEmpty());
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(movie.gpsTrack() != track.data());
        QCOMPARE(movie.gpsTrack()->count(), 5);
        QVERIFY(movie.haveValidGpsData(GeoPosition));
    }

    void setGpsTrackWithoutValidFix()
    {
        VMovie movie;
        movie.load(copyOf("steps.mp4", QStringLiteral("NoFix.mp4")));
        VGpsTrack track;
        track.parseNmea(MediaFixtures::withChecksum("GPRMC,120000.00,V,,,,,,,170524,,,N") + "\r\n");
        // A track without a position of its own replaces nothing: the movie
        // keeps what it had.
        const BoolIfSet_t hadTrack = movie.haveGpsTrack();
        QVERIFY(!movie.setGpsTrack(track, false));
        QVERIFY(!movie.latestError().isEmpty());
        QCOMPARE(movie.latitude(), -9999.0);
        QCOMPARE(movie.longitude(), -9999.0);
        QCOMPARE(movie.haveGpsTrack(), hadTrack);
    }

    void loadEmbeddedTrack()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("gps.mp4", QStringLiteral("Embedded.mp4"))));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(movie.gpsTrack()->count(), 10);
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(movie.haveValidGeoLocation());
    }

    void loadEmbeddedTrackOfMovieWithoutOne()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Plain.mp4"))));
        const QString sideCar = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(QFile::remove(sideCar));
        LogCapture log;
        QVERIFY(!movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(log.contains(QStringLiteral("VMovie::loadMetadata(): Movie does not seem to contain a GPS track.")));
        QCOMPARE(movie.haveGpsTrack(), BoolFalse);
        // The read writes nothing; the next save keeps what it found.
        QVERIFY(!QFileInfo::exists(sideCar));
        QVERIFY(movie.save());
        QVERIFY(readFile(sideCar).contains("false"));
    }

    void saveEmbeddedTrack_data()
    {
        // A track of ten fixes a second apart lasts 10 s in the movie; the
        // stored movie length sets the difference.
        QTest::addColumn<qint64>("storedLength");
        QTest::addColumn<bool>("mismatch");
        QTest::newRow("as long as the movie") << qint64(10000) << false;
        QTest::newRow("1.5 s longer") << qint64(8500) << false;
        QTest::newRow("2.0 s longer") << qint64(8000) << false;
        QTest::newRow("2.001 s longer") << qint64(7999) << true;
        QTest::newRow("2.5 s longer") << qint64(7500) << true;
        QTest::newRow("2.5 s shorter") << qint64(12500) << true;
    }
    void saveEmbeddedTrack()
    {
        QFETCH(qint64, storedLength);
        QFETCH(bool, mismatch);
        const int points = 10;
        const QString path = copyOf("steps.mp4", QStringLiteral("Save.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.setLength(storedLength, false);
        QScopedPointer<VGpsTrack> track(makeTrack(points, 1000, 47.0, 8.0, nullptr));
        movie.setGpsTrack(*track, false);

        LogCapture log;
        QVERIFY(movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(movie.gpsTrack()->count(), points);
        QCOMPARE(movie.gpsTrack()->durationInMilliSeconds(), qint64(10000));
        QCOMPARE(movie.latestError(),
                 mismatch ? QStringLiteral("Length of GPS track does not match movie length.") : QString());
        QCOMPARE(log.contains(QStringLiteral("VMovie::saveMetadata(): Length of GPS track does not match movie "
                                             "length. Diff=%1")
                                  .arg(qAbs(10000 - storedLength))),
                 mismatch);
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        // The side-car holds the track as well.
        VObjectMetadata* gps = movie.metadata(kMetadataType_Gps);
        QVERIFY(QFileInfo::exists(gps->path(kMetadataPathType_Resource)));

        // Read back from the file by another movie object.
        VMovie reread;
        QVERIFY(reread.load(path));
        reread.removeMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, false);
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(reread.gpsTrack()->count(), points);
    }

    void saveEmbeddedTrackWithoutTrack()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Empty.mp4"))));
        QVERIFY(!movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(MediaFixtures::textTrackCount(movie.path()), 0);
    }

    void deleteGpsTrackClearsFileAndSideCar()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Delete.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        const QString sideCar = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(sideCar));
        // The track's report, written beside it at the trace level, goes
        // with the track.
        const QString report = VObjectMetadataGps::reportPathFor(sideCar);
        QVERIFY(writeFile(report, "<html/>"));

        LogCapture log;
        QVERIFY(movie.deleteGpsTrack());
        QVERIFY(log.contains(QStringLiteral("Successfully deleted the GPS track from movie \"%1\"").arg(path)));
        QCOMPARE(MediaFixtures::textTrackCount(path), 0);
        QVERIFY(!QFileInfo::exists(sideCar));
        QVERIFY(!QFileInfo::exists(report));
        QVERIFY(!movie.metadata(kMetadataType_Gps));
        QCOMPARE(movie.haveGpsTrack(), BoolFalse);
        // The movie still plays: its frames are there.
        QVERIFY(!movie.directlyLoadFrameAtMediaTime(2000).isNull());
    }

    void deleteGpsTrackOfUnreadableMovie()
    {
        const QString path = copyOf("broken.mp4", QStringLiteral("Broken.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        QScopedPointer<VGpsTrack> track(makeTrack(3, 1000, 47.0, 8.0, nullptr));
        movie.setGpsTrack(*track, false);
        QVERIFY(movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        const QString sideCar = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(sideCar));
        QVERIFY(!movie.deleteGpsTrack());
        QVERIFY(!QFileInfo::exists(sideCar));
        QVERIFY(!movie.metadata(kMetadataType_Gps));
    }

    // Every file below a folder, by its path, with its bytes.
    static QMap<QString, QByteArray> filesBelow(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readFile(path));
        }
        return files;
    }

    // Deleting the track changes the movie file and its side-cars together:
    // afterwards the movie file, the side-cars and a restart agree that the
    // movie has no track (nor the position taken from it), or, when any of
    // them cannot be written, nothing changed at all, byte for byte.
    void deleteGpsTrackIsWholeOrNothing_data()
    {
        QTest::addColumn<QString>("readOnly");
        QTest::newRow("writable") << QString();
        QTest::newRow("data folder read-only") << QStringLiteral("Mirrowscape-Data");
        QTest::newRow("track side-cars read-only") << QStringLiteral("Mirrowscape-Data/GPS");
        QTest::newRow("movie file read-only") << QStringLiteral("Delete.mp4");
        QTest::newRow("library read-only") << QStringLiteral(".");
    }

    void deleteGpsTrackIsWholeOrNothing()
    {
        QFETCH(QString, readOnly);
        const QString path = copyOf("gps.mp4", QStringLiteral("Delete.mp4"));
        const QString folder = QFileInfo(path).absolutePath();
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        // The read writes nothing: a save keeps what it found.
        QVERIFY(movie.save());
        QVERIFY(qAbs(movie.latitude() - 46.5) < 1e-6);
        const QByteArray movieBytes = readFile(path);
        const QMap<QString, QByteArray> sideCars = filesBelow(movie.metadataDir());
        QVERIFY(sideCars.contains(movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource)));

        bool deleted = false;
        bool changed = true;
        {
            std::unique_ptr<MwTest::ReadOnlyMount> mount;
            if (!readOnly.isEmpty()) {
                mount.reset(new MwTest::ReadOnlyMount(QDir(folder).absoluteFilePath(readOnly)));
                if (!mount->isReady())
                    QSKIP("no read-only mount here");
            }
            deleted = movie.deleteGpsTrack(&changed);
        }
        QCOMPARE(deleted, readOnly.isEmpty());
        QCOMPARE(changed, readOnly.isEmpty());
        if (!deleted) {
            QCOMPARE(readFile(path), movieBytes);
            QCOMPARE(filesBelow(movie.metadataDir()), sideCars);
            QVERIFY(!movie.latestError().isEmpty());
            QVERIFY(movie.gpsTrack() && movie.gpsTrack()->count() == 10);
            QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        } else {
            QCOMPARE(MediaFixtures::textTrackCount(path), 0);
            QVERIFY(!movie.metadata(kMetadataType_Gps));
            QCOMPARE(movie.haveGpsTrack(), BoolFalse);
            QVERIFY(!VGeoUtils::isValidPosition(movie.latitude(), movie.longitude()));
        }
        // A restart reads what the movie showed.
        VMovie reread;
        QVERIFY(reread.load(path));
        reread.instantiateMetadata(true);
        QCOMPARE(reread.haveGpsTrack(), deleted ? BoolFalse : BoolTrue);
        QCOMPARE(reread.metadata(kMetadataType_Gps) != nullptr, !deleted);
        QCOMPARE(VGeoUtils::isValidPosition(reread.latitude(), reread.longitude()), !deleted);
        QCOMPARE(MediaFixtures::textTrackCount(path), deleted ? 0 : 1);
    }

    // With the library folder away (moved, or its volume gone) nothing is
    // deleted and nothing is made where it was: the movie, once its folder
    // is back, has its track in its file and its side-cars.
    void deleteGpsTrackOfAMovieAwayChangesNothing()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Away.mp4"));
        const QString folder = QFileInfo(path).absolutePath();
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        // The read writes nothing: a save keeps what it found.
        QVERIFY(movie.save());
        const QMap<QString, QByteArray> files = filesBelow(folder);
        const QString away = folder + QStringLiteral(".away");
        QVERIFY(QDir().rename(folder, away));
        auto back = qScopeGuard([&] {
            if (QFileInfo::exists(away))
                QDir().rename(away, folder);
        });

        bool changed = true;
        QVERIFY(!movie.deleteGpsTrack(&changed));
        QVERIFY(!changed);
        QVERIFY(!movie.latestError().isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(VGeoUtils::isValidPosition(movie.latitude(), movie.longitude()));
        QVERIFY(QDir().rename(away, folder));
        QCOMPARE(filesBelow(folder), files);
    }

    // A new track that the track side-cars cannot keep leaves the movie
    // file as it was, byte for byte, and the movie with the track it had.
    void trackTheSideCarsCannotKeepLeavesTheMovieFileAsItWas_data()
    {
        QTest::addColumn<QString>("readOnly");
        QTest::newRow("track side-cars read-only") << QStringLiteral("Mirrowscape-Data/GPS");
        QTest::newRow("data folder read-only") << QStringLiteral("Mirrowscape-Data");
    }

    void trackTheSideCarsCannotKeepLeavesTheMovieFileAsItWas()
    {
        QFETCH(QString, readOnly);
        const QString path = copyOf("gps.mp4", QStringLiteral("Kept.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        // The read writes nothing: a save keeps what it found.
        QVERIFY(movie.save());
        const QByteArray movieBytes = readFile(path);
        const QMap<QString, QByteArray> sideCars = filesBelow(movie.metadataDir());
        QScopedPointer<VGpsTrack> track(makeTrack(10, 1000, 47.0, 8.0, nullptr));
        {
            MwTest::ReadOnlyMount mount(QDir(QFileInfo(path).absolutePath()).absoluteFilePath(readOnly));
            if (!mount.isReady())
                QSKIP("no read-only mount here");
            QVERIFY(movie.setGpsTrack(*track, false));
            QVERIFY(!movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        }
        // The folder of the track side-car is the first that kept it.
        const QString tracks = QFileInfo(movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource)).absolutePath();
        QCOMPARE(movie.latestError(), QStringLiteral("The folder \"%1\" cannot be written.").arg(tracks));
        QCOMPARE(movie.fileThatKeptChange(), tracks);
        QCOMPARE(readFile(path), movieBytes);
        QCOMPARE(filesBelow(movie.metadataDir()), sideCars);
        QVERIFY(movie.gpsTrack() && movie.gpsTrack()->count() == 10);
        QVERIFY(qAbs(movie.gpsTrack()->at(0).latitude() - 46.5) < 1e-6);
        QVERIFY(qAbs(movie.latitude() - 46.5) < 1e-6);
    }

    // Before the track goes, every file the change writes or deletes is
    // judged as the running user meets it (the file itself, not only its
    // folder): one side-car that cannot be written or deleted in a folder
    // that can, or a movie file that cannot be written, keeps the track in
    // the movie file and the side-cars, byte for byte, and says which file
    // kept it. The same change where it can be made deletes the track
    // everywhere; a movie without a track has nothing to lose.
    void deleteGpsTrackJudgesEveryFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("side-car XML mode 444, ordinary user") << "gps.mp4" << "xmp" << "mode 444" << true << false;
        QTest::newRow("side-car XML mode 444, root") << "gps.mp4" << "xmp" << "mode 444" << false << true;
        QTest::newRow("side-car XML mounted read-only") << "gps.mp4" << "xmp" << "mounted" << false << false;
        QTest::newRow("side-car XML immutable") << "gps.mp4" << "xmp" << "immutable" << false << false;
        QTest::newRow("GPS side-car immutable") << "gps.mp4" << "gps" << "immutable" << false << false;
        QTest::newRow("GPS side-car mounted read-only") << "gps.mp4" << "gps" << "mounted" << false << false;
        QTest::newRow("GPS side-car root's in a sticky folder, ordinary user")
            << "gps.mp4" << "gps" << "sticky" << true << false;
        QTest::newRow("movie file mode 444, ordinary user") << "gps.mp4" << "movie" << "mode 444" << true << false;
        QTest::newRow("movie file immutable") << "gps.mp4" << "movie" << "immutable" << false << false;
        QTest::newRow("movie file root's mode 600, ordinary user")
            << "gps.mp4" << "movie" << "unreadable" << true << false;
        QTest::newRow("everything writable, ordinary user") << "gps.mp4" << QString() << QString() << true << true;
        // The change writes no picture: a thumbnail that cannot be written
        // does not keep it, and stays as it was.
        QTest::newRow("thumbnail immutable") << "gps.mp4" << "thumbnail" << "immutable" << false << true;
        QTest::newRow("thumbnail mode 444, ordinary user") << "gps.mp4" << "thumbnail" << "mode 444" << true << true;
        QTest::newRow("no track, side-car XML mode 444, ordinary user")
            << "steps.mp4" << "xmp" << "mode 444" << true << true;
    }

    void deleteGpsTrackJudgesEveryFile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(bool, deleted);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor mount");
        const QString path = copyOf(fixture, QStringLiteral("Judged.mp4"));
        const bool hasTrack = fixture == QLatin1String("gps.mp4");
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
        // The thumbnail the library shows, in memory as well as in its file.
        QVERIFY(!movie.frame(true).isNull());
        // The read writes nothing: a save keeps what it found (a movie
        // without a track gets no track side-car).
        QVERIFY(hasTrack ? movie.save() : movie.saveXmp());
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = hasTrack ? movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource) : QString();
        const QString thumbnail = framePath(&movie);
        const QMap<QString, QString> files{{"xmp", xmp}, {"gps", gps}, {"movie", path}, {"thumbnail", thumbnail}};
        const QString target = files.value(file);
        const QByteArray thumbnailBytes = readFile(thumbnail);
        QVERIFY(!thumbnailBytes.isEmpty());
        const QByteArray movieBytes = readFile(path);
        const QMap<QString, QByteArray> sideCars = filesBelow(movie.metadataDir());

        MwTest::OrdinaryUsersFolder users(QFileInfo(path).absolutePath());
        QVERIFY(users.isReady());
        bool result = false;
        bool changed = false;
        {
            MwTest::MeetingUnchangeableFile meeting(target, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            result = movie.deleteGpsTrack(&changed);
        }
        QCOMPARE(result, deleted);
        QCOMPARE(readFile(thumbnail), thumbnailBytes);
        if (!deleted || !hasTrack) {
            QCOMPARE(changed, false);
            QCOMPARE(readFile(path), movieBytes);
            QCOMPARE(filesBelow(movie.metadataDir()), sideCars);
        }
        if (!deleted) {
            // The movie says which file kept the track.
            const QString told = file == QLatin1String("movie")
                                     ? (how == QLatin1String("unreadable")
                                            ? QStringLiteral("The movie file could not be read.")
                                            : QStringLiteral("The movie file could not be written."))
                                     : (file == QLatin1String("gps") ? QStringLiteral("The file \"%1\" cannot be deleted.")
                                                                     : QStringLiteral("The file \"%1\" cannot be written."))
                                           .arg(target);
            QCOMPARE(movie.latestError(), told);
            QVERIFY(movie.gpsTrack() && movie.gpsTrack()->count() == 10);
            QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        } else if (hasTrack) {
            QCOMPARE(MediaFixtures::textTrackCount(path), 0);
            QVERIFY(!QFileInfo::exists(gps));
        }
        // A reload of the library reads what the movie showed.
        VMovie reread;
        QVERIFY(reread.load(path));
        reread.instantiateMetadata(true);
        const bool kept = hasTrack && !deleted;
        QCOMPARE(reread.haveGpsTrack() == BoolTrue, kept);
        if (hasTrack)
            QCOMPARE(reread.metadata(kMetadataType_Gps) != nullptr, kept);
        QCOMPARE(MediaFixtures::textTrackCount(path), kept ? 1 : 0);
        if (kept) {
            QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
            QVERIFY(reread.gpsTrack() && reread.gpsTrack()->count() == 10);
        }
    }

    // Every file below a folder, hidden ones too, by its path, with its
    // bytes: a temporary file or a probe left behind shows as a new name.
    static QMap<QString, QByteArray> allFilesBelow(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readFile(path));
        }
        return files;
    }

    // A movie with its track in its file and in its side-cars, as the
    // library holds it after a start: read from its side-car XML, its track
    // from its track side-car.
    bool libraryMovie(const QString& path, VMovie& movie)
    {
        {
            VMovie first;
            if (!first.load(path) || !first.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString())
                || !first.save())
                return false;
        }
        return movie.load(path) && movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString())
               && movie.gpsTrack() && movie.gpsTrack()->count() == 10;
    }

    // Delete GPS Track as the window runs it: the track is read from the
    // movie file first, then the change is made. Where the change is
    // refused, the read wrote nothing either: every file of the movie stays
    // byte for byte (no file is added), the movie keeps its track, and so
    // does a reload.
    void refusedDeleteGpsTrackChangesNoFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<QString>("told"); // %1: the folder that kept the track
        QTest::newRow("movie file root's mode 600, ordinary user")
            << "movie" << "unreadable" << true << "The movie file could not be read.";
        QTest::newRow("movie file mode 444, ordinary user")
            << "movie" << "mode 444" << true << "The movie file could not be written.";
        QTest::newRow("track folder mode 555, ordinary user")
            << "track folder" << "mode 555" << true << "The folder \"%1\" cannot be written.";
        QTest::newRow("side-car XML folder append-only")
            << "side-car XML folder" << "append-only" << false << "The folder \"%1\" cannot be written.";
        QTest::newRow("track folder append-only")
            << "track folder" << "append-only" << false << "The folder \"%1\" cannot be written.";
    }

    void refusedDeleteGpsTrackChangesNoFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        QFETCH(QString, told);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor set attributes");
        const QString path = copyOf("gps.mp4", QStringLiteral("Refused.mp4"));
        const QString folder = QFileInfo(path).absolutePath();
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QMap<QString, QString> targets{{"movie", path},
                                             {"track folder", QFileInfo(gps).absolutePath()},
                                             {"side-car XML folder", QFileInfo(xmp).absolutePath()}};
        const QMap<QString, QByteArray> files = allFilesBelow(folder);
        QVERIFY(files.contains(xmp) && files.contains(gps));

        MwTest::OrdinaryUsersFolder users(folder);
        QVERIFY(users.isReady());
        bool result = true;
        bool changed = true;
        {
            MwTest::MeetingUnchangeableFile meeting(targets.value(file), how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
            result = movie.deleteGpsTrack(&changed);
        }
        QVERIFY(!result);
        QVERIFY(!changed);
        const bool folderKept = told.contains(QLatin1String("%1"));
        QCOMPARE(movie.latestError(), folderKept ? told.arg(targets.value(file)) : told);
        // The folder that kept it is named as a file is.
        if (folderKept)
            QCOMPARE(movie.fileThatKeptChange(), targets.value(file));
        QCOMPARE(allFilesBelow(folder), files);
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(movie.gpsTrack() && movie.gpsTrack()->count() == 10);

        VMovie reread;
        QVERIFY(reread.load(path));
        reread.instantiateMetadata(true);
        QCOMPARE(reread.haveGpsTrack(), BoolTrue);
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(reread.gpsTrack() && reread.gpsTrack()->count() == 10);
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
    }

    // A read of the track from the movie file writes nothing, whatever it
    // finds: a movie file that cannot be opened is not taken for one
    // without a track.
    void readingTheTrackWritesNothing_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("haveTrack");
        QTest::newRow("a track") << "gps.mp4" << QString() << true << int(BoolTrue);
        QTest::newRow("no track") << "steps.mp4" << QString() << false << int(BoolFalse);
        QTest::newRow("a track, movie file root's mode 600, ordinary user")
            << "gps.mp4" << "unreadable" << false << int(BoolTrue);
    }

    void readingTheTrackWritesNothing()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, how);
        QFETCH(bool, loaded);
        QFETCH(int, haveTrack);
        if (!how.isEmpty() && !MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it cannot act as another user");
        const QString path = copyOf(fixture, QStringLiteral("Read.mp4"));
        const QString folder = QFileInfo(path).absolutePath();
        {
            VMovie first;
            QVERIFY(first.load(path));
            first.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
            QVERIFY(first.save());
        }
        VMovie movie;
        QVERIFY(movie.load(path));
        const QMap<QString, QByteArray> files = allFilesBelow(folder);
        MwTest::OrdinaryUsersFolder users(folder);
        QVERIFY(users.isReady());
        {
            MwTest::MeetingUnchangeableFile meeting(path, how, !how.isEmpty());
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            QCOMPARE(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()), loaded);
        }
        QCOMPARE(int(movie.haveGpsTrack()), haveTrack);
        QCOMPARE(allFilesBelow(folder), files);
    }

    // Delete GPS Track whose side-car XML cannot be written after the check
    // passed (the write fails): the movie file gets its own track back, the
    // side-car XML and the track side-car stay as they were (no temporary
    // file left), the movie keeps its track, position and item, and says
    // which file kept it; a reload agrees.
    void deleteGpsTrackWhoseSideCarSaveFailsKeepsTheTrack()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Failing.mp4"));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QMap<QString, QByteArray> sideCars = allFilesBelow(movie.metadataDir());
        const double latitude = movie.latitude();
        QVERIFY(VGeoUtils::isValidPosition(latitude, movie.longitude()));

        bool changed = true;
        bool result = true;
        {
            VObjectMetadataXmp::setFailWritesForTesting(true);
            auto back = qScopeGuard([] { VObjectMetadataXmp::setFailWritesForTesting(false); });
            result = movie.deleteGpsTrack(&changed);
        }
        QVERIFY(!result);
        QVERIFY(!changed);
        QCOMPARE(movie.latestError(), QStringLiteral("The file \"%1\" cannot be written.").arg(xmp));
        QCOMPARE(movie.fileThatKeptChange(), xmp);
        QCOMPARE(allFilesBelow(movie.metadataDir()), sideCars);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"Failing.mp4"});
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        QVERIFY(movie.metadata(kMetadataType_Gps) && movie.gpsTrack()->count() == 10);
        QCOMPARE(movie.latitude(), latitude);

        VMovie reread;
        QVERIFY(reread.load(path));
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(reread.gpsTrack()->count(), 10);
        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        QCOMPARE(restarted.haveGpsTrack(), BoolTrue);
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(restarted.gpsTrack()->count(), 10);
        QVERIFY(VGeoUtils::isValidPosition(restarted.latitude(), restarted.longitude()));
    }

    // Delete GPS Track whose side-car XML save fails after the movie file
    // lost its track: the movie file gets its track back; when that cannot
    // be written either (a full disk), the deletion is finished everywhere
    // (track side-car deleted, side-car XML written again), and only when the
    // side-car XML still cannot be written is the library said to hold the
    // track. The files agree with what the movie says, and no temporary file
    // is left.
    void deleteGpsTrackWhoseSaveFailsEndsAgreeing_data()
    {
        QTest::addColumn<int>("failedWrites"); // -1: every write
        QTest::addColumn<bool>("writeBackFails");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("told"); // %1: the side-car XML
        QTest::addColumn<int>("tracksInMovieFile");
        QTest::addColumn<bool>("trackSideCarKept");
        QTest::addColumn<int>("recordedTrack");
        QTest::newRow("side-car XML fails, write-back done")
            << -1 << false << false << false << "The file \"%1\" cannot be written." << 1 << true << int(BoolTrue);
        QTest::newRow("side-car XML fails once, write-back fails")
            << 1 << true << true << true << QString() << 0 << false << int(BoolFalse);
        QTest::newRow("side-car XML fails, write-back fails")
            << -1 << true << false << true
            << "The GPS track was deleted from the movie file, but the library still holds it. The file \"%1\" "
               "cannot be written."
            << 0 << false << int(BoolTrue);
    }

    void deleteGpsTrackWhoseSaveFailsEndsAgreeing()
    {
        QFETCH(int, failedWrites);
        QFETCH(bool, writeBackFails);
        QFETCH(bool, result);
        QFETCH(bool, changed);
        QFETCH(QString, told);
        QFETCH(int, tracksInMovieFile);
        QFETCH(bool, trackSideCarKept);
        QFETCH(int, recordedTrack);
        const QString path = copyOf("gps.mp4", QStringLiteral("FullDisk.mp4"));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QMap<QString, QByteArray> sideCars = allFilesBelow(movie.metadataDir());

        bool movieChanged = !changed;
        bool deleted = !result;
        {
            if (failedWrites < 0)
                VObjectMetadataXmp::setFailWritesForTesting(true);
            else
                VObjectMetadataXmp::setFailNextWritesForTesting(failedWrites);
            VMovie::setTrackWriteBackFailsForTesting(writeBackFails);
            auto back = qScopeGuard([] {
                VObjectMetadataXmp::setFailWritesForTesting(false);
                VObjectMetadataXmp::setFailNextWritesForTesting(0);
                VMovie::setTrackWriteBackFailsForTesting(false);
            });
            deleted = movie.deleteGpsTrack(&movieChanged);
        }
        QCOMPARE(deleted, result);
        QCOMPARE(movieChanged, changed);
        QCOMPARE(movie.latestError(), told.isEmpty() ? told : told.arg(xmp));
        QCOMPARE(MediaFixtures::textTrackCount(path), tracksInMovieFile);
        QCOMPARE(QFileInfo::exists(gps), trackSideCarKept);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"FullDisk.mp4"});
        // Only the side-cars the movie had are there (no temporary file),
        // less the deleted track side-car and its report.
        QStringList expected = sideCars.keys();
        if (!trackSideCarKept) {
            const QString trackFolder = QFileInfo(gps).absolutePath() + QLatin1Char('/');
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&](const QString& file) { return file.startsWith(trackFolder); }),
                           expected.end());
        }
        QCOMPARE(allFilesBelow(movie.metadataDir()).keys(), expected);
        if (recordedTrack == BoolTrue)
            QCOMPARE(allFilesBelow(movie.metadataDir()).value(xmp), sideCars.value(xmp));
        // The movie says what its files say.
        QCOMPARE(movie.haveGpsTrack(), tracksInMovieFile > 0 ? BoolTrue : BoolFalse);

        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        QCOMPARE(int(restarted.haveGpsTrack()), recordedTrack);
    }

    // A change of the track that the library cannot keep (the side-car XML
    // is not written) puts the movie file's own track back as it was: its
    // samples (also those without a fix or a time), their times and bytes,
    // and its time scale; read again, its first fix is at 3 s.
    void refusedTrackChangePutsTheStoredTrackBack_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("Delete GPS Track") << true;
        QTest::newRow("save of a new track") << false;
    }

    void refusedTrackChangePutsTheStoredTrackBack()
    {
        QFETCH(bool, deletion);
        const QString path = copyOf("nofix.mp4", QStringLiteral("NoFix.mp4"));
        {
            VMovie first;
            QVERIFY(first.load(path));
            QVERIFY(first.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
            QVERIFY(first.save());
        }
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        const StoredTrack before = storedTrack(path);
        QCOMPARE(before.samples.size(), 10);
        QCOMPARE(before.timeScale, quint32(600));
        const QMap<QString, QByteArray> sideCars = allFilesBelow(movie.metadataDir());
        refuseTrackChange(movie, deletion);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        QVERIFY(storedTrack(path) == before);
        QCOMPARE(allFilesBelow(movie.metadataDir()), sideCars);
        VMovie reread;
        QVERIFY(reread.load(path));
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(reread.gpsTrack()->count(), 7);
        QCOMPARE(reread.gpsTrack()->at(0).mediaTime().timeInMilliSeconds(), qint64(3000));
        QVERIFY(qAbs(movie.gpsTrack()->at(0).latitude() - 46.5003) < 1e-6);
    }

    // A track that ffmpeg wrote with an empty sample of no duration before
    // each fix: the movie read as the player and an import read it (the
    // movie file's track, then kept in the track side-car) and as a movie
    // made from its file holds every fix, as from the same track without
    // the empty samples.
    void ffmpegTrackWithEmptySamplesGivesEveryFix()
    {
        VMovie plain;
        QVERIFY(plain.load(copyOf("ffmpeg-plain.mov", QStringLiteral("Plain.mov"))));
        QVERIFY(plain.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        const VGpsTrack* expected = plain.gpsTrack();
        QCOMPARE(expected->count(), 200);

        const QString path = copyOf("ffmpeg.mov", QStringLiteral("Ride.mov"));
        auto sameFixes = [&](const VGpsTrack* track) {
            if (!track || track->count() != expected->count())
                return false;
            for (int i = 0; i < track->count(); ++i) {
                if (track->at(i).dateTime() != expected->at(i).dateTime()
                    || track->at(i).latitude() != expected->at(i).latitude()
                    || track->at(i).mediaTime().timeInMilliSeconds() != qint64(i) * 100)
                    return false;
            }
            return true;
        };
        checkEveryRoad(path, sameFixes);
    }

    // ---- long and MP4 tracks that ffmpeg wrote -------------------------

    // Every road reads all 60,000 fixes of the long track: the import (the
    // movie file's track, kept in the track side-car), the player after a
    // restart (the side-car), a movie made from its file; and a change of
    // the track that the library refuses puts it back whole, so that it is
    // read whole again.
    void longFfmpegTrackIsWholeOnEveryRoad_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("refused Delete GPS Track") << true;
        QTest::newRow("refused save of a new track") << false;
    }
    void longFfmpegTrackIsWholeOnEveryRoad()
    {
        QFETCH(bool, deletion);
        const QString source = longTrackFixture();
        QVERIFY(!source.isEmpty());
        const QString path = copyOf(QFileInfo(source).fileName(), QStringLiteral("Long ride.mov"));
        checkEveryRoad(path, holdsLongTrack);
        if (QTest::currentTestFailed())
            return;
        VMovie restarted;
        QVERIFY(restarted.load(path));
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(holdsLongTrack(restarted.gpsTrack()));

        const QVector<MediaFixtures::StoredTrackBytes> before = MediaFixtures::storedTracks(path);
        QCOMPARE(before.size(), 2);
        refuseTrackChange(restarted, deletion);
        if (QTest::currentTestFailed())
            return;
        const QVector<MediaFixtures::StoredTrackBytes> after = MediaFixtures::storedTracks(path);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.at(1).handler, QByteArray("text"));
        QCOMPARE(after.at(1).trackBox, before.at(1).trackBox);
        QCOMPARE(after.at(1).samples.size(), 2 * kLongFixes);
        QVERIFY(after.at(1).samples == before.at(1).samples);
        QCOMPARE(after.at(0).chunkOffsets, before.at(0).chunkOffsets);
        VMovie reread;
        QVERIFY(reread.load(path));
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(holdsLongTrack(reread.gpsTrack()));
    }

    // A GPS track that ffmpeg muxed into an MP4 file (handler 'sbtl',
    // 'tx3g' samples), its fixes back to back or with gaps between them:
    // the import, the player after a restart and a movie made from its file
    // read every fix.
    void ffmpegMp4TrackIsReadOnEveryRoad_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("back to back") << 300 << 100 << 0;
        QTest::newRow("with gaps") << 40 << 1000 << 400;
    }
    void ffmpegMp4TrackIsReadOnEveryRoad()
    {
        QFETCH(int, fixes);
        QFETCH(int, stepMs);
        QFETCH(int, gapMs);
        QVector<QByteArray> texts;
        for (int i = 0; i < fixes; ++i)
            texts.append(fix(i * stepMs / 100, 46.5 + 0.0001 * i, 7.4));
        MediaFixtures::SubtitleMovie how;
        how.stepMs = stepMs;
        how.gapMs = gapMs;
        how.format = QStringLiteral("mp4");
        const QString name = QStringLiteral("ffmpeg-%1.mp4").arg(fixes);
        QVERIFY(MediaFixtures::makeSubtitleMovie(fixture(name), texts, how));
        QCOMPARE(MediaFixtures::storedTracks(fixture(name)).value(2).handler, QByteArray("sbtl"));
        const QString path = copyOf(name, QStringLiteral("Ride.mp4"));
        auto allFixes = [&](const VGpsTrack* track) {
            if (!track || track->count() != fixes)
                return false;
            for (int i = 0; i < fixes; ++i) {
                if (track->at(i).mediaTime().timeInMilliSeconds() != qint64(i) * stepMs
                    || qAbs(track->at(i).latitude() - (46.5 + 0.0001 * i)) > 1e-6)
                    return false;
            }
            return true;
        };
        checkEveryRoad(path, allFixes);
    }

    // A change of the track that the library cannot keep (the side-car XML
    // is not written) puts the movie file's tracks back as they were: every
    // GPS track (a movie may hold two), each whole at its place: its header
    // (size, matrix, enabled flag, alternate group; ffmpeg makes its text
    // track 0x0 in group 3), its sample description and tables, its samples'
    // bytes; the picture and the sound byte for byte where they were.
    void refusedTrackChangePutsEveryTrackBackWhole_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<int>("gpsTracks");
        QTest::addColumn<bool>("deletion");
        QTest::newRow("ffmpeg's track, Delete GPS Track") << "ffmpeg.mov" << 1 << true;
        QTest::newRow("ffmpeg's track, save of a new track") << "ffmpeg.mov" << 1 << false;
        QTest::newRow("two GPS tracks, Delete GPS Track") << "twogps.mov" << 2 << true;
        QTest::newRow("two GPS tracks, save of a new track") << "twogps.mov" << 2 << false;
    }

    void refusedTrackChangePutsEveryTrackBackWhole()
    {
        QFETCH(QString, fixtureName);
        QFETCH(int, gpsTracks);
        QFETCH(bool, deletion);
        const QString path = copyOf(fixtureName, QStringLiteral("Whole.mov"));
        {
            VMovie first;
            QVERIFY(first.load(path));
            QVERIFY(first.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
            QVERIFY(first.save());
        }
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(movie.gpsTrack()->count(), 200);
        const QVector<MediaFixtures::StoredTrackBytes> before = MediaFixtures::storedTracks(path);
        QCOMPARE(before.size(), 2 + gpsTracks);
        QCOMPARE(MediaFixtures::textTrackCount(path), gpsTracks);
        const QMap<QString, QByteArray> sideCars = allFilesBelow(movie.metadataDir());
        refuseTrackChange(movie, deletion);
        if (QTest::currentTestFailed())
            return;
        const QVector<MediaFixtures::StoredTrackBytes> after = MediaFixtures::storedTracks(path);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).handler, before.at(i).handler);
            QCOMPARE(after.at(i).trackBox, before.at(i).trackBox);
            QCOMPARE(after.at(i).samples, before.at(i).samples);
            // The picture and the sound stay where they were.
            if (before.at(i).handler != "text")
                QCOMPARE(after.at(i).chunkOffsets, before.at(i).chunkOffsets);
        }
        QCOMPARE(allFilesBelow(movie.metadataDir()), sideCars);
        QCOMPARE(MediaFixtures::peerErrors(path), QByteArray());
        VMovie reread;
        QVERIFY(reread.load(path));
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(reread.gpsTrack()->count(), 200);
        QVERIFY(qAbs(reread.gpsTrack()->at(199).latitude() - 46.5199) < 1e-6);
    }

    // A new track saved on a disk that fills once the movie file took it:
    // the room the side-cars take was kept before the movie file was
    // written, so they are written and the save is whole. Where the side-car
    // XML still cannot be written and the movie file's own track cannot be
    // written back either, the save is finished everywhere instead (the
    // track side-car of the track the movie had goes), as Delete GPS Track
    // does, and told as the library holding the track the movie had. The
    // movie file, the side-cars, the movie and a restart agree with what is
    // told.
    // A new track (starting at 47.0, 8.0) saved into the movie on a disk
    // that fills once the movie file took it, whose own track cannot be
    // written back; with xmpStaysUnwritable the side-car XML refuses every
    // write as well. The disk has room again afterwards. False when the disk
    // did not fill.
    static bool saveOnADiskThatFills(VMovie& movie, MwTest::SmallFileSystem& disk, bool xmpStaysUnwritable,
                                     bool* result, bool* changed)
    {
        QScopedPointer<VGpsTrack> track(makeTrack(10, 1000, 47.0, 8.0, nullptr));
        bool filled = false;
        {
            VMovie::setAfterMovieFileWriteForTesting([&] { filled = disk.fill(); });
            VMovie::setTrackWriteBackFailsForTesting(true);
            if (xmpStaysUnwritable)
                VObjectMetadataXmp::setFailWritesForTesting(true);
            auto back = qScopeGuard([] {
                VMovie::setAfterMovieFileWriteForTesting({});
                VMovie::setTrackWriteBackFailsForTesting(false);
                VObjectMetadataXmp::setFailWritesForTesting(false);
            });
            *result = movie.setGpsTrack(*track, false) && movie.saveEmbeddedGpsTrack(changed);
        }
        disk.free();
        return filled;
    }

    void saveOnADiskThatFillsEndsAgreeing_data()
    {
        QTest::addColumn<bool>("xmpStaysUnwritable");
        QTest::newRow("side-cars written in the room kept for them") << false;
        QTest::newRow("side-car XML stays unwritable") << true;
    }

    void saveOnADiskThatFillsEndsAgreeing()
    {
        QFETCH(bool, xmpStaysUnwritable);
        const QString folder = mDir.filePath(QStringLiteral("case%1").arg(++mCase));
        MwTest::SmallFileSystem disk(folder, 4 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/Filling.mp4");
        QVERIFY(QFile::copy(fixture("gps.mp4"), path));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QByteArray xmpBefore = readFile(xmp);

        bool changed = false;
        bool result = true;
        QVERIFY(saveOnADiskThatFills(movie, disk, xmpStaysUnwritable, &result, &changed));
        // The movie file keeps the new track either way.
        QVERIFY(changed);
        QCOMPARE(result, !xmpStaysUnwritable);
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        const std::unique_ptr<VGpsTrack> inFile(new VGpsTrack);
        {
            QuickTime::MovieInterface reader;
            reader.setPath(path);
            QVERIFY(reader.fillGpsTrack(inFile.get(), true));
        }
        QVERIFY(qAbs(inFile->at(0).latitude() - 47.0) < 1e-6);
        // The movie shows what its file holds.
        QVERIFY(movie.gpsTrack() && qAbs(movie.gpsTrack()->at(0).latitude() - 47.0) < 1e-6);
        QVERIFY(qAbs(movie.latitude() - 47.0) < 1e-6);
        // No temporary file is left, and no track side-car holds the track
        // the movie had.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Filling.mp4"});
        if (QFileInfo::exists(gps)) {
            VGpsTrack sideCarTrack;
            QVERIFY(sideCarTrack.load(gps, QStringLiteral("nmea-raw")));
            QVERIFY(qAbs(sideCarTrack.at(0).latitude() - 47.0) < 1e-6);
        }
        for (const QString& file : allFilesBelow(folder).keys())
            QVERIFY2(!QFileInfo(file).fileName().contains(QLatin1String(".tmp"))
                         && !QFileInfo(file).fileName().startsWith(QLatin1Char('.')),
                     qPrintable(file));
        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        if (xmpStaysUnwritable) {
            QCOMPARE(movie.latestError(), QStringLiteral("The GPS track was written into the movie file, but the "
                                                         "library still holds the track the movie had. The file "
                                                         "\"%1\" cannot be written.")
                                              .arg(xmp));
            QCOMPARE(readFile(xmp), xmpBefore);
            QVERIFY(!QFileInfo::exists(gps));
            QVERIFY(qAbs(restarted.latitude() - 46.5) < 1e-6);
        } else {
            QVERIFY(qAbs(restarted.latitude() - 47.0) < 1e-6);
            QCOMPARE(restarted.haveGpsTrack(), BoolTrue);
        }
        // The track a restart shows is the movie file's: from the track
        // side-car when there is one, else from the movie file.
        restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
        if (!restarted.gpsTrack() || restarted.gpsTrack()->isEmpty())
            QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(qAbs(restarted.gpsTrack()->at(0).latitude() - 47.0) < 1e-6);
    }

    // A new track the movie file took but could not give back, whose track
    // side-car could not be written when the change was finished everywhere
    // (the side-car XML refused its first two writes): the side-car XML
    // records the movie file's track without a track side-car, and the save
    // is not told as saved, but as the library not keeping its copy of the
    // track. (It was told saved.)
    void aTrackSideCarNotWrittenIsNotToldSaved()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Unkept.mp4"));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QScopedPointer<VGpsTrack> track(makeTrack(10, 1000, 47.0, 8.0, nullptr));
        bool changed = false;
        bool result = true;
        {
            VMovie::setTrackWriteBackFailsForTesting(true);
            VObjectMetadataXmp::setFailNextWritesForTesting(2);
            auto back = qScopeGuard([] {
                VMovie::setTrackWriteBackFailsForTesting(false);
                VObjectMetadataXmp::setFailNextWritesForTesting(0);
            });
            result = movie.setGpsTrack(*track, false) && movie.saveEmbeddedGpsTrack(&changed);
        }
        QVERIFY(!result);
        QVERIFY(changed);
        QVERIFY(!QFileInfo::exists(gps));
        QVERIFY2(!readFile(xmp).contains("<Gps "), readFile(xmp).constData());
        QCOMPARE(movie.latestError(), QStringLiteral("The GPS track was written into the movie file, but the library "
                                                     "could not keep its copy of the track. The file \"%1\" cannot "
                                                     "be written.")
                                          .arg(xmp));
        // A restart shows the movie file's track.
        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        QVERIFY(qAbs(restarted.latitude() - 47.0) < 1e-6);
        restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
        if (!restarted.gpsTrack() || restarted.gpsTrack()->isEmpty())
            QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(qAbs(restarted.gpsTrack()->at(0).latitude() - 47.0) < 1e-6);
    }

    // The files a side-car XML names (its references, resolved as a load
    // resolves them) that are not there.
    static QStringList missingReferences(const QString& xmp)
    {
        QDomDocument document;
        if (!document.setContent(readFile(xmp)))
            return QStringList{QStringLiteral("(unreadable) ") + xmp};
        const QDir folder = QFileInfo(xmp).absoluteDir();
        QStringList missing;
        const QDomElement references = document.documentElement()
                                           .firstChildElement(QStringLiteral("object"))
                                           .firstChildElement(QStringLiteral("references"));
        for (QDomElement entry = references.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
            for (const QString& attribute : {QStringLiteral("sidecar-path"), QStringLiteral("resource-path")}) {
                const QString named = entry.attribute(attribute);
                if (!named.isEmpty() && !QFileInfo::exists(folder.absoluteFilePath(named)))
                    missing << entry.tagName() + QLatin1Char(' ') + named;
            }
        }
        return missing;
    }

    // After a save on a disk that filled (the movie file took the new track,
    // the side-cars could not record it), the side-car XML written later,
    // alone (a trash mark, a flag) or with the other side-cars (a title),
    // names no track side-car that is not there, and a restart shows the
    // movie file's track.
    void aLaterSideCarWriteNamesOnlyFilesThatAreThere_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("side-car XML alone") << true;
        QTest::newRow("with the other side-cars") << false;
    }

    void aLaterSideCarWriteNamesOnlyFilesThatAreThere()
    {
        QFETCH(bool, alone);
        const QString folder = mDir.filePath(QStringLiteral("case%1").arg(++mCase));
        MwTest::SmallFileSystem disk(folder, 4 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        const QString path = folder + QStringLiteral("/Later.mp4");
        QVERIFY(QFile::copy(fixture("gps.mp4"), path));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString xmp = movie.metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        bool changed = false;
        bool result = true;
        QVERIFY(saveOnADiskThatFills(movie, disk, true, &result, &changed));
        QVERIFY(!result);
        QVERIFY(changed);
        QVERIFY(!QFileInfo::exists(gps));

        movie.setCaption(QStringLiteral("Later"));
        QVERIFY(alone ? movie.saveXmp() : movie.save());
        QCOMPARE(missingReferences(xmp), QStringList());
        QCOMPARE(movie.haveGpsTrack(), BoolTrue);
        if (!alone) {
            // The whole save writes the track side-car first: it is named.
            QVERIFY(QFileInfo::exists(gps));
            QVERIFY(readFile(xmp).contains("<Gps "));
        }

        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        QCOMPARE(restarted.caption(), QStringLiteral("Later"));
        QVERIFY(qAbs(restarted.latitude() - 47.0) < 1e-6);
        // As the player reads it: the track side-car, else the movie file.
        restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
        if (!restarted.gpsTrack() || restarted.gpsTrack()->isEmpty())
            QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QCOMPARE(restarted.gpsTrack()->count(), 10);
        QVERIFY(qAbs(restarted.gpsTrack()->at(0).latitude() - 47.0) < 1e-6);
    }

    // Delete GPS Track whose track side-car cannot be deleted after the
    // side-car XML was written (the check passed): the movie file and the
    // side-car XML no longer hold the track, and the movie says so and names
    // the file that stayed; a restart agrees (nothing names the file left),
    // and the movie deleted for good afterwards takes that file along.
    void deleteGpsTrackWhoseTrackSideCarStays()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Stays.mp4"));
        VMovie movie;
        QVERIFY(libraryMovie(path, movie));
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        bool changed = false;
        bool result = true;
        {
            VMovie::setTrackFilesStayForTesting(true);
            auto back = qScopeGuard([] { VMovie::setTrackFilesStayForTesting(false); });
            result = movie.deleteGpsTrack(&changed);
        }
        QVERIFY(!result);
        QVERIFY(changed);
        QCOMPARE(movie.latestError(), QStringLiteral("The file \"%1\" cannot be deleted.").arg(gps));
        QVERIFY(QFileInfo::exists(gps));
        QCOMPARE(MediaFixtures::textTrackCount(path), 0);
        QCOMPARE(movie.haveGpsTrack(), BoolFalse);
        QVERIFY(!movie.metadata(kMetadataType_Gps));
        QVERIFY(!VGeoUtils::isValidPosition(movie.latitude(), movie.longitude()));

        VMovie restarted;
        QVERIFY(restarted.load(path));
        QCOMPARE(restarted.haveGpsTrack(), BoolFalse);
        QVERIFY(!restarted.metadata(kMetadataType_Gps));
        QVERIFY(!VGeoUtils::isValidPosition(restarted.latitude(), restarted.longitude()));
        QVERIFY(restarted.deleteAllObjectFiles());
        QCOMPARE(allFilesBelow(QFileInfo(path).absolutePath()).keys(), QStringList());
    }

    // A movie deleted for good leaves no file behind: also the files its
    // side-car XML does not name, at the places of its items (a track
    // side-car and its report that an older library wrote, a thumbnail),
    // whether or not those items were loaded.
    void deletedMovieLeavesNoFile_data()
    {
        QTest::addColumn<bool>("itemsLoaded");
        QTest::newRow("items not loaded") << false;
        QTest::newRow("items loaded") << true;
    }

    void deletedMovieLeavesNoFile()
    {
        QFETCH(bool, itemsLoaded);
        const QString path = copyOf("gps.mp4", QStringLiteral("Older.mp4"));
        QString track;
        QString report;
        QVERIFY(writeTrackAtItsPlace(path, &track, &report));
        const QString thumbnail = QFileInfo(path).absolutePath() + QStringLiteral("/Mirrowscape-Data/Thumbnails/Older_mp4.jpg");
        QVERIFY(writePicture(thumbnail, 64, 48, Qt::gray, "JPG"));

        VMovie movie;
        QVERIFY(movie.load(path));
        if (itemsLoaded)
            movie.instantiateMetadata(true);
        QCOMPARE(movie.metadata(kMetadataType_Gps) != nullptr, itemsLoaded);
        QVERIFY(movie.undeletableFile().isEmpty());
        QVERIFY(movie.deleteAllObjectFiles());
        QCOMPARE(allFilesBelow(QFileInfo(path).absolutePath()).keys(), QStringList());
    }

    // Delete GPS Track leaves no file of the track behind: also a track
    // side-car and its report at the track's place that the side-car XML of
    // an older library does not name (no track item loaded).
    void deleteGpsTrackLeavesNoTrackFile()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("OlderTrack.mp4"));
        QString track;
        QString report;
        QVERIFY(writeTrackAtItsPlace(path, &track, &report));

        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(!movie.metadata(kMetadataType_Gps));
        bool changed = false;
        QVERIFY2(movie.deleteGpsTrack(&changed), qPrintable(movie.latestError()));
        QVERIFY(changed);
        QCOMPARE(MediaFixtures::textTrackCount(path), 0);
        QVERIFY(!QFileInfo::exists(track));
        QVERIFY(!QFileInfo::exists(report));
    }

    // A load writes nothing, nor does it make the track folder: reading a
    // movie of the library (its side-car XML, the items it names and those
    // at their places, its track from the movie file, its picture) leaves
    // its files as they were. The first save of a track makes the folder.
    void loadingMakesNoTrackFolder()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Loaded.mp4"));
        {
            // A new movie: its side-car XML is written.
            VMovie first;
            QVERIFY(first.load(path));
        }
        const QString data = QFileInfo(path).absolutePath() + QStringLiteral("/Mirrowscape-Data");
        const QMap<QString, QByteArray> before = allFilesBelow(data);
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.instantiateMetadata(true);
        movie.loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString());
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        movie.frame(false);
        QVERIFY(!movie.metadataPath(kMetadataType_Gps, QString()).isEmpty());
        QCOMPARE(allFilesBelow(data), before);
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/GPS")));

        QVERIFY(movie.save());
        QVERIFY(QFileInfo::exists(movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource)));
    }

    // A movie file changed in place is recorded in the side-car XML alone (a
    // new picture is made by its own path): a track side-car that cannot be
    // written does not keep the new size, and stays as it was.
    void changedMovieFileIsRecordedDespiteTheTrackSideCar()
    {
        const QString path = copyOf("gps.mp4", QStringLiteral("Grown.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(movie.save());
        const QString gps = movie.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        const QByteArray gpsBytes = readFile(gps);
        QVERIFY(!gpsBytes.isEmpty());
        {
            QFile grown(path);
            QVERIFY(grown.open(QIODevice::Append));
            QVERIFY(grown.write(QByteArray(64, '\0')) == 64);
        }
        const qint64 size = QFileInfo(path).size();
        QVERIFY(movie.hasAssetChanged(false));
        {
            MwTest::UnchangeableFile locked(gps, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            QVERIFY(movie.onAssetChanged());
        }
        QCOMPARE(readFile(gps), gpsBytes);
        VMovie reread;
        QVERIFY(reread.load(path));
        QCOMPARE(reread.fileSize(), size);
        QVERIFY(!reread.hasAssetChanged(false));
    }

    // A new track is written into the movie file, the track side-car and
    // the side-car XML, nothing else: a thumbnail that cannot be written
    // does not keep it, and stays as it was.
    void trackSaveLeavesTheThumbnail()
    {
        const QString path = copyOf("steps.mp4", QStringLiteral("Pictured.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.setLength(10000, false);
        QVERIFY(!movie.frame(true).isNull());
        QVERIFY(movie.save());
        const QString thumbnail = framePath(&movie);
        const QByteArray bytes = readFile(thumbnail);
        QVERIFY(!bytes.isEmpty());
        QScopedPointer<VGpsTrack> track(makeTrack(10, 1000, 47.0, 8.0, nullptr));
        {
            MwTest::UnchangeableFile locked(thumbnail, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            QVERIFY(movie.setGpsTrack(*track, false));
            QVERIFY2(movie.saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()),
                     qPrintable(movie.latestError()));
        }
        QCOMPARE(readFile(thumbnail), bytes);
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        VMovie reread;
        QVERIFY(reread.load(path));
        QCOMPARE(reread.haveGpsTrack(), BoolTrue);
        QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(reread.gpsTrack()->count(), 10);
    }

    void exportGps()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Export.mp4"))));
        const QString target = mDir.filePath(QStringLiteral("export.gpx"));
        QVERIFY(!movie.exportGps(target, QStringLiteral("gpx"), true, true, true, false, false, false, false, QString()));
        QScopedPointer<VGpsTrack> track(makeTrack(4, 1000, 47.0, 8.0, nullptr));
        movie.setGpsTrack(*track, false);
        QVERIFY(movie.exportGps(target, QStringLiteral("gpx"), true, true, true, false, false, false, false, QString()));
        VGpsTrack back;
        QVERIFY(back.load(target));
        QCOMPARE(back.count(), 4);
    }

    // ---- thumbnails -------------------------------------------------------

    void libraryJpegComesFirst()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Jpeg.mp4"))));
        const QString jpeg = framePath(&movie);
        QVERIFY(writePicture(jpeg, 40, 30, Qt::red, "JPG"));
        const QImage first = movie.frame(false);
        QCOMPARE(first.size(), QSize(40, 30));
        QVERIFY(qRed(first.pixel(20, 15)) > 200);
        QVERIFY(QFile::remove(jpeg));
        QCOMPARE(movie.frame(false).size(), QSize(40, 30)); // from memory
        QCOMPARE(movie.frame().size(), QSize(40, 30));
    }

    void cameraThumbnail_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("onCamera");
        QTest::addColumn<bool>("kept");
        QTest::newRow("160x120 kept") << QSize(160, 120) << false << true;
        QTest::newRow("90x60 shown only") << QSize(90, 60) << false << false;
        QTest::newRow("100x99 shown only") << QSize(100, 99) << false << false;
        QTest::newRow("on the card") << QSize(160, 120) << true << false;
    }
    void cameraThumbnail()
    {
        QFETCH(QSize, size);
        QFETCH(bool, onCamera);
        QFETCH(bool, kept);
        const QString libraryMovie = copyOf("steps.mp4", QStringLiteral("FILE0001.MOV"));
        const QString card = QFileInfo(libraryMovie).absolutePath() + QStringLiteral("/card/DCIM/100MEDIA");
        QDir().mkpath(card);
        QVERIFY(QFile::copy(libraryMovie, card + QStringLiteral("/FILE0001.MOV")));
        QVERIFY(writePicture(card + QStringLiteral("/FILE0001.THM"), size.width(), size.height(), Qt::blue, "JPG"));

        CardMovie movie(onCamera);
        if (onCamera) {
            // A movie still on the card: its data folder lies there too.
            QVERIFY(movie.load(card + QStringLiteral("/FILE0001.MOV")));
        } else {
            QVERIFY(movie.load(libraryMovie));
            movie.setOriginalPath(card + QStringLiteral("/FILE0001.MOV"));
        }
        const QImage picture = movie.frame(false);
        QCOMPARE(picture.size(), size);
        QVERIFY(movie.metadata(kMetadataType_CameraMovieFrame));
        QCOMPARE(QFileInfo::exists(framePath(&movie)), kept);
        QCOMPARE(movie.frame().size(), size);
    }

    void noPictureUntilGenerated()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Gen.mp4"))));
        movie.setOriginalPath(QString());
        QVERIFY(movie.frame(false).isNull());
        QVERIFY(!movie.metadata(kMetadataType_CameraMovieFrame));
        const QImage picture = movie.frame(true);
        QVERIFY(!picture.isNull());
        // Half of ten seconds: the sixth brightness step (16 + 20 * 5).
        const QImage atFive = movie.directlyLoadFrameAtMediaTime(5000);
        QVERIFY(qAbs(centreGrey(picture) - centreGrey(atFive)) <= 4);
        QVERIFY(qAbs(centreGrey(picture) - centreGrey(movie.directlyLoadFrameAtMediaTime(2000))) > 30);
        QImage stored;
        QVERIFY(stored.load(framePath(&movie), "JPG"));
    }

    void failedExtractionIsNotRetried()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Gone.mp4"))));
        movie.setOriginalPath(QString());
        VObjectMetadata* item = movie.metadata(kMetadataType_MovieFrame, true, true);
        QVERIFY(QFile::remove(movie.path()));
        QVERIFY(movie.frame(true).isNull());
        QCOMPARE(item->loaded(kMetadataLocation_Embedded), kMetadataLoadedStatus_Failed);
        QVERIFY(QFile::copy(fixture("steps.mp4"), movie.path()));
        QVERIFY(movie.frame(true).isNull());
    }

    void setFrameMediaTime()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Choose.mp4"))));
        movie.setHaveCustomThumbnail(true);
        QVERIFY(movie.setFrameMediaTime(5000, true));
        QCOMPARE(movie.frameMediaTime(), qint64(5000));
        QVERIFY(!movie.haveCustomThumbnail());
        QImage stored;
        QVERIFY(stored.load(framePath(&movie), "JPG"));
        const int atFive = centreGrey(stored);
        QVERIFY(qAbs(atFive - centreGrey(movie.directlyLoadFrameAtMediaTime(5001))) <= 4);
        // The chosen time answers the picture in memory.
        QCOMPARE(movie.directlyLoadFrameAtMediaTime(5000).size(), stored.size());

        const QByteArray before = readFile(framePath(&movie));
        movie.setHaveCustomThumbnail(true);
        QVERIFY(movie.setFrameMediaTime(1000, false));
        QCOMPARE(movie.frameMediaTime(), qint64(1000));
        QVERIFY(!movie.haveCustomThumbnail());
        QCOMPARE(readFile(framePath(&movie)), before);

        VMovie noFolder;
        QVERIFY(!noFolder.setFrameMediaTime(3000, true));
        QCOMPARE(noFolder.frameMediaTime(), qint64(-1));
    }

    void customThumbnail()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Custom.mp4"))));
        movie.setFrameMediaTime(3000, false);
        const QString png = mDir.filePath(QStringLiteral("chosen.png"));
        QVERIFY(writePicture(png, 50, 40, Qt::green, "PNG"));
        QSignalSpy spy(&movie, &VObject::updated);
        QVERIFY(movie.setCustomThumbnail(png));
        QVERIFY(movie.haveCustomThumbnail());
        QCOMPARE(movie.frameMediaTime(), qint64(3000));
        QVERIFY(readFile(framePath(&movie)).startsWith("\xFF\xD8"));
        QCOMPARE(movie.frame().size(), QSize(50, 40));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<ObjectListUpdateType_t>(), kObjectListUpdate_MetadataLoaded);

        const QString jpg = mDir.filePath(QStringLiteral("chosen.JPG"));
        QVERIFY(writePicture(jpg, 30, 20, Qt::yellow, "JPG"));
        QVERIFY(movie.setCustomThumbnail(jpg));
        QCOMPARE(readFile(framePath(&movie)), readFile(jpg));
        QCOMPARE(movie.frameMediaTime(), qint64(-1));
        QCOMPARE(movie.frame().size(), QSize(30, 20));

        // A file that is not a picture changes nothing.
        const QString bogus = mDir.filePath(QStringLiteral("bogus.jpg"));
        QVERIFY(writeFile(bogus, "not a picture"));
        QVERIFY(!movie.setCustomThumbnail(bogus));
        QVERIFY(!movie.setCustomThumbnail(mDir.filePath(QStringLiteral("missing.png"))));
        QCOMPARE(readFile(framePath(&movie)), readFile(jpg));
    }

    void failedPictureWriteKeepsTheOldFile()
    {
        const QString target = mDir.filePath(QStringLiteral("keep/old.jpg"));
        QVERIFY(writePicture(target, 10, 10, Qt::red, "JPG"));
        const QByteArray before = readFile(target);
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(!VImageFileWriter::writeImage(picture, target, QStringLiteral("no-such-format")));
        QCOMPARE(readFile(target), before);
        QVERIFY(!VImageFileWriter::copyFile(mDir.filePath(QStringLiteral("missing.jpg")), target));
        QCOMPARE(readFile(target), before);
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1);
    }

    // A picture staged on one thread and put in place on another: the file
    // changes only at the commit, and nothing is left beside it.
    void stagedPictureReplacesOnlyAtCommit_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true << true;
        QTest::newRow("dropped") << true << false;
        QTest::newRow("no folder") << false << false;
    }

    void stagedPictureReplacesOnlyAtCommit()
    {
        QFETCH(bool, folderExists);
        QFETCH(bool, commit);
        const QString folder = mDir.filePath(QStringLiteral("staged%1").arg(++mCase));
        const QString target = folder + QStringLiteral("/old.jpg");
        QByteArray before;
        if (folderExists) {
            QVERIFY(writePicture(target, 10, 10, Qt::red, "JPG"));
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
            before = readFile(target);
        }
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QByteArray encoded = VImageFileWriter::encodeImage(picture, QStringLiteral("JPG"));
        QVERIFY(!encoded.isEmpty());
        {
            std::unique_ptr<VStagedImageFile> staged = VStagedImageFile::stage(encoded, target);
            QCOMPARE(bool(staged), folderExists);
            if (!staged) {
                QVERIFY(!QFileInfo::exists(folder));
                return;
            }
            QCOMPARE(staged->targetPath(), target);
            QCOMPARE(readFile(target), before);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
            if (commit) {
                QVERIFY(staged->commit());
                QVERIFY(!staged->commit());
            }
        }
        QCOMPARE(readFile(target), commit ? encoded : before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.jpg")});
        // The replaced picture keeps its permissions.
        const QFile::Permissions kept = QFile::permissions(target);
        QVERIFY(kept.testFlag(QFile::ReadGroup) && !kept.testFlag(QFile::ReadOther) && !kept.testFlag(QFile::WriteGroup));
    }

    void copyFromCamera()
    {
        const QString libraryMovie = copyOf("steps.mp4", QStringLiteral("FILE0002.MOV"));
        const QString card = QFileInfo(libraryMovie).absolutePath() + QStringLiteral("/card");
        QDir().mkpath(card);
        QVERIFY(writePicture(card + QStringLiteral("/FILE0002.THM"), 160, 120, Qt::blue, "JPG"));
        VMovie movie;
        QVERIFY(movie.load(libraryMovie));
        movie.setOriginalPath(card + QStringLiteral("/FILE0002.MOV"));
        QVERIFY(movie.copyOriginalThumbnail());
        auto* item = qobject_cast<VObjectMetadataCameraMovieFrame*>(movie.metadata(kMetadataType_CameraMovieFrame));
        QVERIFY(item);
        QCOMPARE(item->path(kMetadataPathType_OnCamera), card + QStringLiteral("/FILE0002.THM"));
        const QString libraryCopy = item->path(kMetadataPathType_Resource);
        QVERIFY(libraryCopy.endsWith(QStringLiteral("/Thumbnails/FILE0002.THM")));
        QCOMPARE(readFile(libraryCopy), readFile(card + QStringLiteral("/FILE0002.THM")));
        QCOMPARE(readFile(framePath(&movie)), readFile(libraryCopy));
        QCOMPARE(item->image().size(), QSize(160, 120));

        // A library copy is kept without overwrite and replaced with it.
        QVERIFY(writePicture(card + QStringLiteral("/FILE0002.THM"), 120, 100, Qt::red, "JPG"));
        QVERIFY(item->copyFromCamera(false));
        QVERIFY(readFile(libraryCopy) != readFile(card + QStringLiteral("/FILE0002.THM")));
        QVERIFY(item->copyFromCamera(true));
        QCOMPARE(readFile(libraryCopy), readFile(card + QStringLiteral("/FILE0002.THM")));

        VMovie noOriginal;
        QVERIFY(!noOriginal.copyOriginalThumbnail());
    }

    void pictureSaveGivesANewerMovieItsTimes()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Times.mp4"))));
        auto* item = qobject_cast<VObjectMetadataMovieFrame*>(movie.metadata(kMetadataType_MovieFrame, true, true));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        item->setImage(picture);
        const QDateTime future = QDateTime::currentDateTimeUtc().addSecs(3600);
        QVERIFY(setModified(movie.path(), future));
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        const QDateTime written = QFileInfo(item->path(kMetadataPathType_Resource)).lastModified();
        QVERIFY(qAbs(QFileInfo(movie.path()).lastModified().msecsTo(written)) < 1000);

        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QVERIFY(setModified(movie.path(), past));
        QVERIFY(item->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr));
        QVERIFY(qAbs(QFileInfo(movie.path()).lastModified().msecsTo(past)) < 1000);
    }

    void saveAsMakesANewSavedMovie()
    {
        VMovie source;
        QVERIFY(source.load(copyOf("steps.mp4", QStringLiteral("Whole.mp4"))));
        source.setDescription(QStringLiteral("whole ride"));
        QScopedPointer<VMovie> part(VMovie::saveAs(&source, 2.0f, 6.0f));
        QVERIFY(part);
        QVERIFY(!part->parent());
        QVERIFY(part->uid() != source.uid());
        QVERIFY(!part->uid().contains(QLatin1Char('{')));
        QCOMPARE(part->uid().size(), 36);
        QCOMPARE(part->startTimeOffset(), 2.0f);
        QCOMPARE(part->stopTimeOffset(), 6.0f);
        QCOMPARE(part->description(), QStringLiteral("whole ride"));
        QVERIFY(!part->frame().isNull());
        QCOMPARE(source.startTimeOffset(), 0.0f);
    }

    void changedFileGetsANewThumbnail()
    {
        const QString path = copyOf("steps.mp4", QStringLiteral("Changed.mp4"));
        VMovie movie;
        QVERIFY(movie.load(path));
        QVERIFY(movie.setFrameMediaTime(1000, true));
        const int before = centreGrey(movie.frame(false));
        const QString oldMd5 = movie.md5();

        // The file is replaced by another cut: brighter at half its length.
        QVERIFY(QFile::remove(path));
        QVERIFY(MediaFixtures::ffmpeg({"-i", fixture("steps.mp4"), "-ss", "4", "-c:v", "libx264", "-preset",
                                       "ultrafast", "-bf", "0", path}));
        QVERIFY(movie.onAssetChanged());
        QVERIFY(movie.md5() != oldMd5);
        QCOMPARE(movie.fileSize(), QFileInfo(path).size());
        QVERIFY(centreGrey(movie.frame(false)) > before + 30);
        QVERIFY(QFileInfo::exists(framePath(&movie)));

        // A custom picture survives a change of the file.
        const QString png = mDir.filePath(QStringLiteral("keep.png"));
        QVERIFY(writePicture(png, 12, 10, Qt::green, "PNG"));
        QVERIFY(movie.setCustomThumbnail(png));
        QVERIFY(movie.onAssetChanged());
        QCOMPARE(movie.frame().size(), QSize(12, 10));

        QVERIFY(QFile::remove(path));
        QVERIFY(!movie.onAssetChanged());
    }

    void dataCleanupTakesThePosition()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("Clean.mp4"))));
        QScopedPointer<VGpsTrack> track(makeTrack(3, 1000, 45.25, 6.5, nullptr));
        movie.setGpsTrack(*track, false);
        movie.setLatitude(-9999.0);
        movie.setLongitude(-9999.0);
        QVERIFY(movie.dataCleanup(false));
        QVERIFY(qAbs(movie.latitude() - 45.25) < 1e-6);
        QVERIFY(qAbs(movie.longitude() - 6.5) < 1e-6);

        VMovie missing;
        missing.setPath(mDir.filePath(QStringLiteral("nowhere/Missing.mp4")), false);
        QVERIFY(!missing.dataCleanup(true));
    }

    void thmReadAsJpegWithoutFormat()
    {
        VMovie movie;
        QVERIFY(movie.load(copyOf("steps.mp4", QStringLiteral("FILE0003.MOV"))));
        auto* item = qobject_cast<VObjectMetadataCameraMovieFrame*>(
            movie.metadata(kMetadataType_CameraMovieFrame, true, true));
        const QString thm = item->buildPath(kMetadataPathType_Resource, QString(), true);
        QVERIFY(writePicture(thm, 20, 10, Qt::blue, "JPG"));
        QVERIFY(item->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, nullptr, true));
        QCOMPARE(item->image().size(), QSize(20, 10));
        QCOMPARE(item->loaded(kMetadataLocation_SideCar), kMetadataLoadedStatus_Loaded);
    }
};

MW_TEST_MAIN(TestMovieFile)
#include "tst_moviefile.moc"

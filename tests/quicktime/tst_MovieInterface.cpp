/*
 * Exercises the windowless movie interface against small movies that ffmpeg generates into a
 * temporary folder during initTestCase. Every test opens a movie and checks the sizes, length,
 * decoded frames or GPS track that come back. The helpers build movies, NMEA sentences and
 * writable copies. GPS tests copy a fixture before changing or deleting it, so the shared files
 * stay untouched for later tests. The engine must be bound first by
 * MovieInterface::initReelvane(), so initTestCase checks that before making any movie.
 */
#include <MediaFixtures.h>
#include <MovieInterface.h>
#include <MwTestSupport.h>
#include <VideoPlayer.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuickTime;

// The windowless movie interface over the engine built with the program:
// sizes, length, frames and the GPS track, on movies made by ffmpeg.
class TestMovieInterface : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Every movie and output lives in the temporary folder, which is removed with the test object.
    QString path(const QString& name) const { return mDir.filePath(name); }

    // A movie of `frames` frames at 10 frames a second made from a filter graph.
    static bool makeMovie(const QString& path, const QString& source, int frames, const QString& format)
    {
        // The "-bf 0" and "-g 10" options mean no B-frames and a key frame every ten frames, one a
        // second at this rate. The test therefore depends on how frames are laid out as well as on
        // the picture.
        return MediaFixtures::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", QString::number(frames), "-vf",
                                      QStringLiteral("format=%1").arg(format), "-c:v", "libx264", "-preset",
                                      "ultrafast", "-bf", "0", "-g", "10", path});
    }

    // NMEA text of one fix a second from 12:00:00 on, moving north.
    static QByteArray sentence(int second, double latitude)
    {
        // Each fix is one second after the base time, so sentence i and the track sample i line up
        // at i seconds.
        const QDateTime utc(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
        return MediaFixtures::rmc(utc.addSecs(second), latitude, 8.5);
    }

    // Sentences are joined with CRLF, and latitude rises by 0.001 per point; with 4 points from
    // 46.5 the last is 46.503.
    static QByteArray nmeaTrack(int points, double firstLatitude)
    {
        QByteArray text;
        for (int i = 0; i < points; ++i)
            text += sentence(i, firstLatitude + 0.001 * i) + "\r\n";
        return text;
    }

    static bool copy(const QString& from, const QString& to)
    {
        QFile::remove(to);
        // QFile::copy keeps the source permissions, so the copy is made owner-writable for the
        // save and remove calls later. An existing target is removed first because QFile::copy
        // will not overwrite.
        return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The red value of the picture's centre.
    static int centreRed(const QImage& image) { return qRed(image.pixel(image.width() / 2, image.height() / 2)); }

private slots:
    void initTestCase()
    {
        // Binding the engine must come first; every MovieInterface call below goes through it.
        QVERIFY(MovieInterface::initReelvane());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(mDir.isValid());
        QVERIFY(makeMovie(path("wide.mp4"), "color=c=gray:s=1920x1080:r=10", 3, "yuv420p"));
        // Odd sides need a picture format without chroma subsampling.
        QVERIFY(makeMovie(path("odd.mp4"), "color=c=gray:s=854x480:r=10", 3, "yuv444p,crop=853:480:0:0"));
        // The length test expects this movie to report 10000 ms.
        QVERIFY(MediaFixtures::makeVideo(path("long.mp4"), 107));
        // The brightness steps every half second: 16 + 12 per half second.
        QVERIFY(makeMovie(path("nine.mp4"), "color=c=black:s=64x48:r=10,geq=lum='16+12*floor(2*T)':cb=128:cr=128",
                          90, "yuv420p"));
        QVERIFY(MediaFixtures::makeVideo(path("plain.mp4"), 40));
        QVERIFY(MediaFixtures::makeVideo(path("plain.mov"), 40));

        // Twelve one-second samples give latitudes 47.000 to 47.011 with longitude 8.5; the gps
        // tests read these back.
        QVERIFY(MediaFixtures::makeVideo(path("gps.mp4"), 120));
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 12; ++i)
            samples.append({sentence(i, 47.0 + 0.001 * i), 1000});
        QVERIFY(MediaFixtures::addTextTrack(path("gps.mp4"), samples, 1000));
    }

    void displaySize_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QSize>("player");
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<QSize>("display");
        // 1920x1080 fitted into 640x480 scales by 640/1920, giving 640x360.
        QTest::newRow("fitted") << "wide.mp4" << QSize(640, 480) << QSize(1920, 1080) << QSize(640, 360);
        // With a zero player size the natural size is used as it is.
        QTest::newRow("no player size") << "wide.mp4" << QSize(0, 0) << QSize(1920, 1080) << QSize(1920, 1080);
        // 500 * 1080 / 1920 = 281.25, which the interface raises to the even 282.
        QTest::newRow("odd side made even") << "wide.mp4" << QSize(500, 500) << QSize(1920, 1080) << QSize(500, 282);
        // The odd natural width 853 is reported as it is, while the display width is raised to
        // 854.
        QTest::newRow("odd natural width") << "odd.mp4" << QSize(0, 0) << QSize(853, 480) << QSize(854, 480);
    }

    void displaySize()
    {
        QFETCH(QString, movie);
        QFETCH(QSize, player);
        QFETCH(QSize, natural);
        QFETCH(QSize, display);
        MovieInterface interface;
        // Before a movie is opened the device id is the placeholder text, and after opening it is
        // the engine's name.
        QCOMPARE(interface.deviceId(), QStringLiteral("No device"));
        QVERIFY(interface.openWindowLess(path(movie), player, false));
        QVERIFY(interface.movieId() > 0);
        QCOMPARE(interface.movieNaturalSize(), natural);
        QCOMPARE(interface.displaySize(), display);
        QCOMPARE(interface.deviceId(), QStringLiteral("Pexaru"));
    }

    void lengthInWholeSeconds()
    {
        MovieInterface interface;
        // With no movie open, length() reports -1. For a file the engine cannot open it reports 0
        // (see movieTheEngineCannotOpen).
        QCOMPARE(interface.length(), qint64(-1));
        QVERIFY(interface.openWindowLess(path("long.mp4"), QSize(), false));
        // length() is in milliseconds and movieDuration() in seconds, both whole.
        QCOMPARE(interface.length(), qint64(10000));
        QCOMPARE(interface.movieDuration(), 10.0f);
    }

    void frameAtHalfTheLength()
    {
        MovieInterface interface;
        QVERIFY(interface.openWindowLess(path("nine.mp4"), QSize(), false));
        // The temporary folder is listed before any frame is taken, so the check at the end can
        // show that no files were left behind.
        const QStringList tempBefore = QDir(QDir::tempPath()).entryList(QDir::Files);

        // 9 s: half is 4.5 s, and the engine takes the frame of the whole second.
        LogCapture log;
        // A time of -1 asks for the frame at half the length, and a zero size keeps the natural
        // 64x48. The log is captured so a failure can show why.
        const QImage half = interface.frame(-1, QString(), QSize(0, 0));
        QVERIFY2(!half.isNull(), qPrintable(log.lines.join('\n')));
        QCOMPARE(half.size(), QSize(64, 48));
        // At 4 s the luma is 16 + 12 * floor(8) = 112. Expanding video range (16 to 235) to full
        // range gives (112 - 16) * 255 / 219, which rounds to 112, with ±6 allowed for encoding.
        const int at4 = qRound((16 + 12 * 8 - 16) * 255.0 / 219.0);
        QVERIFY2(qAbs(centreRed(half) - at4) <= 6, qPrintable(QString::number(centreRed(half))));

        // At 6.2 s, floor(2 * 6.2) = 12, so the luma is 160 and the expected red is 144 * 255 /
        // 219, which rounds to 168. Asking for 32x24 also scales the picture.
        const QImage later = interface.frame(6200, QString(), QSize(32, 24));
        QCOMPARE(later.size(), QSize(32, 24));
        const int at6 = qRound((16 + 12 * 12 - 16) * 255.0 / 219.0);
        QVERIFY2(qAbs(centreRed(later) - at6) <= 6, qPrintable(QString::number(centreRed(later))));

        // The overload taking only a path gives a frame at the natural size.
        QCOMPARE(interface.frame(QString()).size(), QSize(64, 48));
        // Frames without a path are made in memory only.
        QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::Files), tempBefore);
    }

    void frameWrittenToPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("made");
        QTest::newRow("png") << "frame.png" << QSize(32, 24) << QSize(32, 24);
        // A request for 33x25 is raised to the even 34x26, both in the returned image and in the
        // file written.
        QTest::newRow("jpeg, odd sides") << "frame.jpg" << QSize(33, 25) << QSize(34, 26);
    }

    void frameWrittenToPath()
    {
        QFETCH(QString, name);
        QFETCH(QSize, asked);
        QFETCH(QSize, made);
        MovieInterface interface;
        QVERIFY(interface.openWindowLess(path("nine.mp4"), QSize(), false));
        const QString target = path(name);
        const QImage picture = interface.frame(3000, target, asked);
        QCOMPARE(picture.size(), made);
        QImage written(target);
        QCOMPARE(written.size(), made);
        // The written file may differ slightly from the image in memory, because of lossy JPEG
        // encoding.
        QVERIFY(qAbs(centreRed(written) - centreRed(picture)) <= 2);
    }

    void frameToUnwritablePathFails()
    {
        MovieInterface interface;
        QVERIFY(interface.openWindowLess(path("nine.mp4"), QSize(), false));
        LogCapture log;
        const QString target = path("missing-folder/frame.png");
        // A folder that does not exist makes the save fail; the call returns a null image and logs
        // the target path.
        QVERIFY(interface.frame(1000, target, QSize()).isNull());
        QVERIFY2(log.contains(QStringLiteral("Failed to save the movie thumbnail to %1").arg(target)),
                 qPrintable(log.lines.join('\n')));
    }

    void movieTheEngineCannotOpen()
    {
        MovieInterface interface;
        // The engine still hands out a handle for a file it cannot open.
        QVERIFY(interface.openWindowLess(path("absent.mp4"), QSize(640, 480), false));
        // Such a handle has no size, a length of 0 rather than -1, and gives no frames.
        QCOMPARE(interface.movieNaturalSize(), QSize(0, 0));
        QCOMPARE(interface.length(), qint64(0));
        QVERIFY(interface.frame(-1, QString(), QSize(32, 24)).isNull());
    }

    void gpsTrackIsReadOnce()
    {
        const QString movie = path("gps-cache.mp4");
        // The test deletes the movie below, so it works on a copy.
        QVERIFY(copy(path("gps.mp4"), movie));
        MovieInterface interface;
        // The third argument asks for the GPS track to be read while opening.
        QVERIFY(interface.openWindowLess(movie, QSize(), true));
        QVERIFY(interface.haveValidGpsData());

        // The track was read at opening: the file is not needed again.
        QVERIFY(QFile::remove(movie));
        VGpsTrack cached;
        // false means the cached track is returned without touching the file. Sample 11 carries
        // latitude 47.0 + 0.011.
        QVERIFY(interface.fillGpsTrack(&cached, false));
        QCOMPARE(cached.count(), 12);
        QVERIFY(qAbs(cached.at(11).latitude() - 47.011) < 1e-5);

        // A reload reads the movie again, which is gone now.
        LogCapture log;
        VGpsTrack reloaded;
        // true forces a reread. With the file gone this fails, leaves the target empty and clears
        // the valid-GPS flag.
        QVERIFY(!interface.fillGpsTrack(&reloaded, true));
        QVERIFY(reloaded.isEmpty());
        QVERIFY(log.contains(QStringLiteral("MovieInterface::fillGpsTrack(): MovieMedia::open() returned false.")));
        QVERIFY(!interface.haveValidGpsData());
    }

    void gpsTrackRoundTrip_data()
    {
        QTest::addColumn<QString>("movie");
        QTest::newRow("mp4") << "plain.mp4";
        QTest::newRow("mov") << "plain.mov";
    }

    void gpsTrackRoundTrip()
    {
        QFETCH(QString, movie);
        const QString target = path("roundtrip-" + movie);
        QVERIFY(copy(path(movie), target));

        VGpsTrack first;
        // Four points starting at latitude 46.5 at 0.001 steps, all with longitude 8.5.
        QVERIFY(first.parseNmea(nmeaTrack(4, 46.5)));
        QCOMPARE(first.count(), 4);
        QProgressBar bar;
        MovieInterface writer;
        writer.setPath(target);
        // The save sets the progress bar's range to 0 up to the number of points.
        QVERIFY(writer.saveGpsTrack(&first, &bar));
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 4);

        // A second save replaces the track.
        VGpsTrack second;
        QVERIFY(second.parseNmea(nmeaTrack(3, 10.25)));
        // The progress bar is optional and may be null.
        QVERIFY(writer.saveGpsTrack(&second, nullptr));
        // A second save leaves exactly one text track rather than adding a second one.
        QCOMPARE(MediaFixtures::textTrackCount(target), 1);

        MovieInterface reader;
        QVERIFY(reader.openWindowLess(target, QSize(), false));
        VGpsTrack read;
        // A fresh reader, opened without asking for GPS, still reads the three points of the
        // second save.
        QVERIFY(reader.fillGpsTrack(&read, false));
        QCOMPARE(read.count(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(qAbs(read.at(i).latitude() - second.at(i).latitude()) < 1e-5);
            QVERIFY(qAbs(read.at(i).longitude() - second.at(i).longitude()) < 1e-5);
        }
        QVERIFY(reader.haveValidGpsData());
    }

    void gpsTrackSaveFailures()
    {
        const QString target = path("untouched.mp4");
        QVERIFY(copy(path("plain.mp4"), target));
        const QByteArray before = MediaFixtures::fileBytes(target);
        MovieInterface writer;
        writer.setPath(target);
        VGpsTrack empty;
        // An empty track and a null track are both refused without changing the file, as the byte
        // comparison below shows.
        QVERIFY(!writer.saveGpsTrack(&empty, nullptr));
        QVERIFY(!writer.saveGpsTrack(nullptr, nullptr));
        QCOMPARE(MediaFixtures::fileBytes(target), before);

        // The outcome is reported: a movie that cannot be opened is a failure.
        LogCapture log;
        VGpsTrack track;
        QVERIFY(track.parseNmea(nmeaTrack(2, 46.5)));
        // A movie that cannot be opened makes the save fail, and the reason is logged.
        writer.setPath(path("absent.mp4"));
        QVERIFY(!writer.saveGpsTrack(&track, nullptr));
        QVERIFY(log.contains(QStringLiteral("MovieInterface::saveGpsTrack(): MovieMedia::open() returned false.")));
    }

    void unwritableTrackKeepsTheOldOne()
    {
        // Without a video track to time it by, no GPS track can be written;
        // the one the movie has stays.
        const QString target = path("sound.mp4");
        // An audio-only file, three seconds of sine tone with no video stream.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "sine=d=3", "-c:a", "aac", target}));
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 3; ++i)
            samples.append({sentence(i, 45.0 + 0.001 * i), 1000});
        QVERIFY(MediaFixtures::addTextTrack(target, samples, 1000));
        const QByteArray before = MediaFixtures::fileBytes(target);

        VGpsTrack replacement;
        QVERIFY(replacement.parseNmea(nmeaTrack(2, 10.0)));
        MovieInterface writer;
        writer.setPath(target);
        LogCapture log;
        // The old track is reported as deleted and writing the new one fails. The file on disk is
        // still byte for byte the same as before, so the deletion was not saved.
        QVERIFY(!writer.saveGpsTrack(&replacement, nullptr));
        QVERIFY(log.contains(QStringLiteral("MovieInterface::saveGpsTrack(): Successfully deleted the old GPS track.")));
        QVERIFY(log.contains(QStringLiteral("MovieInterface::saveGpsTrack(): MovieMedia::saveGpsTrack() returned false.")));
        QCOMPARE(MediaFixtures::fileBytes(target), before);
    }
};

// The test main supplied by the test-support header.
MW_TEST_MAIN(TestMovieInterface)

#include "tst_MovieInterface.moc"

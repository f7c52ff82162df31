#include "MwLogCapture.h"
#include "MwTestSupport.h"

#include <VGpsTrack.h>

#include <QsLog.h>

#include <QFile>
#include <QTemporaryDir>

namespace
{
const QDateTime kStart(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);

// A track as a movie's GPS text track gives it: a fix every stepSeconds
// over the length, each with its sample's media time in the movie's time
// scale and, where the camera wrote them, its own sentences.
void fillMovieTrack(VGpsTrack& track, qint64 timeScale, qint64 seconds, int stepSeconds, bool cameraText)
{
    for (qint64 t = 0; t <= seconds; t += stepSeconds) {
        VGpsData fix;
        fix.setDateTime(kStart.addSecs(t));
        fix.setLatitude(46.5 + double(t) * 1e-5);
        fix.setLongitude(7.25 + double(t) * 2e-5);
        fix.setSpeed(t % 600 == 0 ? 0.0 : 12.5);
        fix.setCourse(double(t % 360));
        fix.setAltitude(1500.0 + double(t % 100));
        fix.setHeightOfGeoid(47.0);
        fix.setHorizontalDilution(0.9);
        fix.setPositionDilution(1.4);
        fix.setVerticalDilution(1.1);
        fix.setFixType(3);
        fix.setFixQuality(1);
        fix.setFixMode(QChar('A'));
        fix.setStatusValid(true);
        fix.setSatellitesTrackedCount(8);
        const VMediaTime mediaTime(t * timeScale, stepSeconds * timeScale, timeScale);
        if (cameraText) {
            // Read from the camera's sentences, as a movie's track is.
            const QString text = fix.toNmeaRmcFirst(false);
            fix = VGpsData();
            fix.parseNmea(text);
        }
        fix.setMediaTime(mediaTime);
        track.append(fix);
        const int last = track.count() - 1;
        track.dataList()[last].emulateMissingData(&track, last);
    }
}

bool saveAs(const VGpsTrack& track, const QString& path, const QString& format)
{
    return track.save(path, QStringLiteral("MOV_0001"), format, true, false, false, 1.0, false, true, true, true,
                      true, QStringLiteral("png"));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The log lines at level WARN or above.
QStringList warnings(const MwTest::LogCapture& log)
{
    QStringList found;
    for (const QString& line : log.lines()) {
        if (line.startsWith(QLatin1String(" WARN")) || line.startsWith(QLatin1String("ERROR"))
            || line.startsWith(QLatin1String("FATAL")))
            found << line;
    }
    return found;
}

QByteArray withChecksum(const QByteArray& body)
{
    QString sentence = QStringLiteral("$") + QString::fromLatin1(body) + QStringLiteral("*");
    VGeoUtils::addNmeaChecksum(sentence);
    return sentence.toLatin1();
}
} // namespace

// What the program writes of a track it reads back as written, without a
// word in the log, whatever the time scale and length of the movie; and a
// track that cannot be read gives one line, not one per fix.
class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel); }

    // The time scales of movies (1 s, QuickTime's 600, milliseconds, MPEG's
    // 90 kHz, ffmpeg's microseconds) over a movie and a long recording: the
    // time values pass 2^31 and 2^32 units in the longer rows.
    void sentencesReadBack_data()
    {
        QTest::addColumn<qint64>("timeScale");
        QTest::addColumn<qint64>("seconds");
        for (const qint64 scale : {1, 600, 1000, 90000, 1000000}) {
            QTest::addRow("scale %lld, 90 min", scale) << scale << qint64(90 * 60);
            QTest::addRow("scale %lld, 8 h", scale) << scale << qint64(8 * 3600);
        }
    }

    void sentencesReadBack()
    {
        QFETCH(qint64, timeScale);
        QFETCH(qint64, seconds);
        QTemporaryDir dir;
        MwTest::LogCapture log;
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        for (const bool cameraText : {false, true}) {
            VGpsTrack track;
            fillMovieTrack(track, timeScale, seconds, 10, cameraText);
            const QString tag = cameraText ? QStringLiteral("camera text") : QStringLiteral("own sentences");

            // The sample text of each fix in a movie's GPS text track, in
            // both sentence orders.
            for (int i = 0; i < track.count(); ++i) {
                const VGpsData& fix = track.at(i);
                for (const QString& text : {fix.toString(QStringLiteral("nmea"), false, true, false),
                                            fix.toNmeaRmcFirst(true)}) {
                    VGpsData back;
                    QVERIFY2(back.parseNmea(text), qPrintable(text));
                    QVERIFY2(back.mediaTime() == fix.mediaTime(), qPrintable(text));
                }
            }

            // The track file beside the movie, read as at a library's
            // start, and held as written.
            const QString sideCar = dir.filePath(tag + QStringLiteral(".nmea"));
            QVERIFY(saveAs(track, sideCar, QStringLiteral("nmea-raw")));
            VGpsTrack read;
            QVERIFY(read.loadCompact(sideCar));
            QCOMPARE(read.count(), track.count());
            for (int i = 0; i < track.count(); ++i)
                QVERIFY2(read.at(i).mediaTime() == track.at(i).mediaTime(), qPrintable(QString::number(i)));
            if (cameraText) {
                VGpsTrack kept;
                kept = track;
                QVERIFY(kept.keepCompactAsWritten(sideCar));
                QVERIFY(kept.isCompact());
            }

            // An export in NMEA and in GPX, read back.
            const QString nmea = dir.filePath(tag + QStringLiteral(" export.nmea"));
            QVERIFY(saveAs(track, nmea, QStringLiteral("nmea")));
            VGpsTrack fromNmea;
            QVERIFY(fromNmea.load(nmea));
            QCOMPARE(fromNmea.count(), track.count());
            QVERIFY(fromNmea.at(fromNmea.count() - 1).mediaTime() == track.at(track.count() - 1).mediaTime());
            const QString gpx = dir.filePath(tag + QStringLiteral(" export.gpx"));
            QVERIFY(saveAs(track, gpx, QStringLiteral("gpx")));
            VGpsTrack fromGpx;
            QVERIFY(fromGpx.load(gpx));
            QCOMPARE(fromGpx.count(), track.count());
            for (int i = 0; i < track.count(); ++i) {
                QCOMPARE(fromGpx.at(i).mediaTime().timeValue(), track.at(i).mediaTime().timeValue());
                QCOMPARE(fromGpx.at(i).mediaTime().timeScale(), timeScale);
            }
        }
        QCOMPARE(warnings(log), QStringList());
    }

    // Track files written before, with the media-time sentence past 2^31
    // units (as ffmpeg's movies give them from 35:47 on) and below it, and a
    // GPX export of such a track, read as they were written.
    void earlierFilesRead()
    {
        QTemporaryDir dir;
        MwTest::LogCapture log;
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        const QByteArray sideCar =
            withChecksum("GPRMC,083547.40,A,4630.0000,N,00715.0000,E,24.298,90.00,010624,,,A") + "\n"
            + withChecksum("GPGGA,083547.40,4630.0000,N,00715.0000,E,1,08,0.9,1500.0,M,47.0,M,,") + "\n"
            + withChecksum("GPEMT,2147400,100,2147400000,100000,1000000") + "\n"
            + withChecksum("GPRMC,083547.50,A,4630.0001,N,00715.0000,E,24.298,90.00,010624,,,A") + "\n"
            + withChecksum("GPGGA,083547.50,4630.0001,N,00715.0000,E,1,08,0.9,1500.0,M,47.0,M,,") + "\n"
            + withChecksum("GPEMT,2147500,100,2147500000,100000,1000000") + "\n"
            + withChecksum("GPRMC,155959.90,A,4630.0002,N,00715.0000,E,24.298,90.00,010624,,,A") + "\n"
            + withChecksum("GPEMT,28799900,100,28799900000,100000,1000000") + "\n";
        QVERIFY(writeFile(dir.filePath("track.nmea"), sideCar));
        VGpsTrack track;
        QVERIFY(track.loadCompact(dir.filePath("track.nmea")));
        QCOMPARE(track.count(), 3);
        QCOMPARE(track.at(0).mediaTime(), VMediaTime(2147400000, 100000, 1000000));
        QCOMPARE(track.at(1).mediaTime(), VMediaTime(2147500000, 100000, 1000000));
        QCOMPARE(track.at(2).mediaTime(), VMediaTime(28799900000LL, 100000, 1000000));

        const QByteArray gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"Travlen Mirrowscape\" "
                               "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
                               "<trkpt lat=\"46.5\" lon=\"7.25\"><time>2024-06-01T08:35:47Z</time><extensions>"
                               "<qtmediatimescale>1000000</qtmediatimescale>"
                               "<qtmediatimevalue>2147000000</qtmediatimevalue><valid>1</valid></extensions></trkpt>"
                               "<trkpt lat=\"46.5\" lon=\"7.25\"><time>2024-06-01T16:00:00Z</time><extensions>"
                               "<qtmediatimescale>1000000</qtmediatimescale>"
                               "<qtmediatimevalue>28800000000</qtmediatimevalue><valid>1</valid></extensions></trkpt>"
                               "</trkseg></trk></gpx>\n";
        QVERIFY(writeFile(dir.filePath("track.gpx"), gpx));
        VGpsTrack fromGpx;
        QVERIFY(fromGpx.load(dir.filePath("track.gpx")));
        QCOMPARE(fromGpx.count(), 2);
        QCOMPARE(fromGpx.at(0).mediaTime().timeValue(), qint64(2147000000));
        QCOMPARE(fromGpx.at(1).mediaTime().timeValue(), qint64(28800000000LL));
        QCOMPARE(fromGpx.at(1).mediaTime().timeScale(), qint64(1000000));
        QCOMPARE(warnings(log), QStringList());
    }

    // A track whose every fix carries the same fault: one line with the
    // count and the first instance, however long the track. One fix read
    // on its own still says what is wrong with it at once.
    void faultyTrackGivesOneLine_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::addRow("NMEA, media time not a number") << "nmea" << "Error parsing the time value in NMEA sentence";
        QTest::addRow("NMEA, every checksum wrong") << "nmea-checksum" << "Checksum failed on NMEA sentence";
        QTest::addRow("GPX, every point at one time")
            << "gpx" << "Error appending GPS point #%1: it was not recorded after the previous point.";
    }

    void faultyTrackGivesOneLine()
    {
        QFETCH(QString, format);
        QFETCH(QString, message);
        constexpr int kFixes = 2000;
        QByteArray text;
        if (format == QLatin1String("gpx")) {
            text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\"><trk><trkseg>\n";
            for (int i = 0; i < kFixes; ++i)
                text += "<trkpt lat=\"46.5\" lon=\"7.25\"><time>2024-06-01T08:00:00Z</time></trkpt>\n";
            text += "</trkseg></trk></gpx>\n";
        } else {
            for (int i = 0; i < kFixes; ++i) {
                const QByteArray time = QTime(8, 0).addSecs(i).toString("hhmmss").toLatin1();
                QByteArray rmc = withChecksum("GPRMC," + time + ".00,A,4630.0000,N,00715.0000,E,1.0,90.0,010624,,,A");
                if (format == QLatin1String("nmea-checksum"))
                    rmc.replace(rmc.size() - 2, 2, rmc.endsWith("00") ? "11" : "00");
                text += rmc + "\n";
                if (format == QLatin1String("nmea"))
                    text += withChecksum("GPEMT,1000,100,x" + QByteArray::number(i) + ",100,1000") + "\n";
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(format == QLatin1String("gpx") ? "t.gpx" : "t.nmea");
        QVERIFY(writeFile(path, text));
        MwTest::LogCapture log;
        VGpsTrack track;
        track.load(path);
        const QStringList lines = log.lines().filter(message);
        QVERIFY2(lines.size() == 1, qPrintable(log.lines().join('\n').left(3000)));
        const int expected = format == QLatin1String("gpx") ? kFixes - 1 : kFixes;
        QVERIFY2(lines.first().contains(QStringLiteral("\"%1\" %2 times").arg(message, QString::number(expected))),
                 qPrintable(lines.first()));
        QVERIFY2(lines.first().size() < 2000, qPrintable(lines.first()));
        QVERIFY(warnings(log).size() <= 3);

        // The track read again from its text (held compressed) says no more.
        log.clear();
        if (format == QLatin1String("nmea")) {
            VGpsTrack again;
            QVERIFY(again.parseNmea(text));
            QCOMPARE(log.lines().filter(message).size(), 1);
            log.clear();
            VGpsData single;
            single.parseNmea(withChecksum("GPEMT,1000,100,x,100,1000"));
            QCOMPARE(log.lines().filter(message).size(), 1);
            QVERIFY(log.lines().filter(message).first().contains("GPEMT,1000,100,x,100,1000"));
        }
    }
};

MW_TEST_MAIN(TestReadBack)
#include "tst_readback.moc"

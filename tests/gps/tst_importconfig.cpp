/*
 * Tests that VGpsTrackImportConfig reads a text file of key=value lines into segments, each with a
 * path, a format, a media start and a duration. Relative paths are resolved against the config's
 * own folder. Errors come back as a return code plus an error line, a segment index and a file
 * path. initTestCase fills one temporary folder with GPX logs, a broken file, a non-GPX suffix and
 * a file outside the folder, and each test writes its own config there through config(). Loaded
 * configs are cloned, assigned and passed to VGpsTrack::load, which joins the segments' fixes into
 * one track.
 */
#include "MwTestSupport.h"

#include <VGpsTrack.h>
#include <VGpsTrackImportConfig.h>

#include <QDir>
#include <QTemporaryDir>

namespace
{
// A GPX file of points one second apart from the given UTC time.
void writeGpx(const QString& path, const QDateTime& start, int points)
{
    // Point i gets latitude 47 + i·1e-4 and time start + i seconds, so consecutive points differ
    // in place and the distance travelled grows. For example, 120 points span 0 to 119 s.
    QString text = "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>";
    for (int i = 0; i < points; ++i)
        text += QString("<trkpt lat=\"%1\" lon=\"8.5\"><time>%2</time></trkpt>")
                    .arg(47.0 + i * 1e-4)
                    .arg(start.addSecs(i).toString(Qt::ISODate));
    text += "</trkseg></trk></gpx>";
    QFile file(path);
    // QVERIFY in a helper returns only from the helper: the failure is recorded and the calling
    // test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The time is UTC, so the ISO strings written into the GPX compare equal to the UTC date-times
// that the track reads back.
const QDateTime kMorning(QDate(2012, 5, 4), QTime(8, 0, 0), Qt::UTC);
} // namespace

class TestImportConfig : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test case: the logs written by initTestCase are shared, and
    // configs written under the same name overwrite each other.
    QTemporaryDir mDir;

    QString config(const QString& name, const QString& text)
    {
        const QString path = mDir.filePath(name);
        writeText(path, text);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir(mDir.path()).mkpath("logs"));
        writeGpx(mDir.filePath("logs/first.gpx"), kMorning, 120);
        writeGpx(mDir.filePath("logs/second.gpx"), kMorning.addSecs(3600), 120);
        writeGpx(mDir.filePath("third.dat"), kMorning, 5);
        writeText(mDir.filePath("broken.gpx"), "<gpx><rte/></gpx>");
        // This lands in the parent of the temporary folder, which QTemporaryDir does not remove,
        // so cleanupTestCase deletes it itself.
        writeGpx(mDir.filePath("../elsewhere.gpx"), kMorning, 5);
    }

    void cleanupTestCase() { QFile::remove(mDir.filePath("../elsewhere.gpx")); }

    void twoSegments()
    {
        const QString path = config("two.txt",
                                    "# a journey in two parts\n"
                                    "path=logs/first.gpx   # the morning\n"
                                    "format=gpx\n"
                                    "start=0\n"
                                    "duration=60000\n"
                                    "\n"
                                    "path = logs/second.gpx\n"
                                    "  format=nmea  (an indented line is no key line)\n"
                                    "start=10000\n"
                                    "duration=60000\n");
        VGpsTrackImportConfig cfg;
        QCOMPARE(cfg.load(path), 0);
        QCOMPARE(cfg.count(), 2);
        QCOMPARE(cfg.at(0).path(), QDir::cleanPath(mDir.filePath("logs/first.gpx")));
        QCOMPARE(cfg.at(1).fileFormat(), QString("gpx")); // from the suffix
        QCOMPARE(cfg.at(1).mediaTimeStart(), qint64(10000));
        QCOMPARE(cfg.parsingErrorLine(), -1);

        QObject owner;
        // The clone is parented to owner and is deleted with it at the end of the scope.
        VGpsTrackImportConfig* copy = cfg.clone(&owner);
        VGpsTrackImportConfig assigned;
        assigned = cfg;
        QCOMPARE(copy->count(), 2);
        QCOMPARE(assigned.at(1).path(), cfg.at(1).path());

        VGpsTrack track;
        QVERIFY(track.load(*copy));
        // A duration of 60000 ms keeps points 0 to 60, that is 61 fixes per segment. A start of
        // 10000 ms skips the second log's first 10 points, so its first fix is 3600 + 10 = 3610 s
        // after kMorning.
        QCOMPARE(track.count(), 61 + 61);
        const VGpsData& lastOfFirst = track.at(60);
        const VGpsData& firstOfSecond = track.at(61);
        QCOMPARE(firstOfSecond.dateTime(), kMorning.addSecs(3610));
        // Media time runs on with the date-times, across the gap and after it.
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(0));
        QCOMPARE(lastOfFirst.mediaTime().timeInMilliSeconds(), qint64(60000));
        // 3610000 ms is the date-time distance from the track's first fix, not 60000 plus some
        // step: the hour-long gap between the logs is kept in media time.
        QCOMPARE(firstOfSecond.mediaTime().timeInMilliSeconds(), qint64(3610000));
        QCOMPARE(track.at(121).mediaTime().timeInMilliSeconds(), qint64(3670000));
        QVERIFY(!track.gpsStats().isEmpty());
        QCOMPARE(track.validDataCount(ForMap), 122);
        // The distance travelled keeps adding up across the boundary between segments instead of
        // starting again from zero.
        QVERIFY(firstOfSecond.distanceTravelled() > lastOfFirst.distanceTravelled());
    }

    void formatAfterPath()
    {
        VGpsTrackImportConfig cfg;
        // A format line that follows path, start and duration still applies to that same segment.
        QCOMPARE(cfg.load(config("late.txt", "path=third.dat\nstart=0\nduration=1000\nformat=gpx\n")), 0);
        QCOMPARE(cfg.at(0).fileFormat(), QString("gpx"));
    }

    void lineCounts()
    {
        VGpsTrackImportConfig four;
        // With no newline after the last value, load returns 5 even though no error line or
        // segment is reported. The same text ending in "\n" loads with 0 and one segment.
        QCOMPARE(four.load(config("four.txt", "path=logs/first.gpx\nformat=gpx\nstart=0\nduration=1")), 5);
        QCOMPARE(four.parsingErrorLine(), -1);
        QCOMPARE(four.parsingErrorSegmentIndex(), -1);
        VGpsTrackImportConfig five;
        QCOMPARE(five.load(config("five.txt", "path=logs/first.gpx\nformat=gpx\nstart=0\nduration=1\n")), 0);
        QCOMPARE(five.count(), 1);
    }

    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("segment");
        QTest::addColumn<QString>("file");
        const QString ok = "path=logs/first.gpx\nstart=0\nduration=1000\n";
        QTest::newRow("missing file") << ok + "path=logs/none.gpx\nstart=0\nduration=1000\n" << 1 << 3 << 1
                                      << "logs/none.gpx";
        // The comment line counts, so the path line is 1. Code 4 is expected for a path naming a
        // folder.
        QTest::newRow("folder") << "# c\npath=logs\nstart=0\nduration=1000\n" << 4 << 1 << 0 << "logs";
        QTest::newRow("no track") << ok + "path=broken.gpx\nstart=0\nduration=1000\n" << 3 << 3 << 1
                                  << "broken.gpx";
        QTest::newRow("outside the folder") << "path=../elsewhere.gpx\nstart=0\nduration=1\n\n" << 2 << 0 << 0
                                            << "../elsewhere.gpx";
        // Rows with an error file of "" expect code 5 for a bad key line or value: a non-number,
        // an empty value, a line without "=" or a too-large start.
        QTest::newRow("bad start") << "path=logs/first.gpx\nstart=soon\nduration=1000\n\n" << 5 << 1 << 0 << "";
        QTest::newRow("no value") << "path=logs/first.gpx\nstart=0\nduration=\n\n" << 5 << 2 << 0 << "";
        QTest::newRow("no equals") << "path=logs/first.gpx\nstart 0\nduration=1\n\n" << 5 << 1 << 0 << "";
        // A negative start is reported for segment 1 with line -1 rather than at its own line.
        QTest::newRow("negative start") << ok + "path=logs/second.gpx\nstart=-5\nduration=1000\n" << 5 << -1 << 1
                                        << "";
        QTest::newRow("start too big") << "path=logs/first.gpx\nstart=99999999999\nduration=1\n\n" << 5 << 1 << 0
                                       << "";
    }
    void errors()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(int, line);
        QFETCH(int, segment);
        QFETCH(QString, file);
        VGpsTrackImportConfig cfg;
        QCOMPARE(cfg.load(config("errors.txt", text)), code);
        QCOMPARE(cfg.parsingErrorLine(), line);
        QCOMPARE(cfg.parsingErrorSegmentIndex(), segment);
        // Only file errors name a file, given as the cleaned absolute path; every other error
        // gives a null QString.
        QCOMPARE(cfg.errorWithFilePath(), file.isEmpty() ? QString() : QDir::cleanPath(mDir.filePath(file)));
        // The count equals the failing segment's index: segments before it are kept and the
        // failing one is dropped.
        QCOMPARE(cfg.count(), segment);
    }

    void configFileErrors()
    {
        VGpsTrackImportConfig missing;
        // A missing or empty config file gives codes 1 and 2, naming the config path exactly as
        // passed.
        QCOMPARE(missing.load(mDir.filePath("nope.txt")), 1);
        QCOMPARE(missing.errorWithFilePath(), mDir.filePath("nope.txt"));
        VGpsTrackImportConfig empty;
        QCOMPARE(empty.load(config("empty.txt", "")), 2);
        QCOMPARE(empty.errorWithFilePath(), mDir.filePath("empty.txt"));
    }

    void segmentFileGoneWhenLoading()
    {
        writeGpx(mDir.filePath("logs/gone.gpx"), kMorning, 10);
        VGpsTrackImportConfig cfg;
        // The config loads while gone.gpx exists; its file is read only later, by track.load.
        QCOMPARE(cfg.load(config("gone.txt", "path=logs/first.gpx\nstart=0\nduration=5000\n"
                                             "path=logs/gone.gpx\nstart=0\nduration=5000\n")),
                 0);
        QVERIFY(QFile::remove(mDir.filePath("logs/gone.gpx")));
        VGpsTrack track;
        QVERIFY(!track.load(cfg));
        // The track load fails, yet it keeps the first segment's fixes: 5000 ms covers points 0 to
        // 5, which is 6 fixes.
        QCOMPARE(track.count(), 6);
    }

    void segmentValues()
    {
        // A default segment is empty and does not validate. It validates once path, format, start
        // and duration are set, and a zero duration is accepted. clear() sets the start back to -1
        // without touching the earlier copy.
        VGpsTrackImportSegment segment;
        QVERIFY(segment.isEmpty());
        QVERIFY(!segment.validate());
        segment.setPath("/a.gpx");
        segment.setFileFormat("gpx");
        segment.setMediaTimeStart(0);
        segment.setMediaTimeDuration(0);
        QVERIFY(segment.validate());
        VGpsTrackImportSegment copy = segment;
        segment.clear();
        QCOMPARE(segment.mediaTimeStart(), qint64(-1));
        QCOMPARE(copy.path(), QString("/a.gpx"));
    }
};

MW_TEST_MAIN(TestImportConfig)
#include "tst_importconfig.moc"

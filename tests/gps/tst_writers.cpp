#include "MwTestSupport.h"

#include <VGpsTrack.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// "$" + body + "*" + checksum.
QByteArray sentence(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

// Field `index` of the `occurrence`-th sentence of a type in NMEA text; a
// null text when there is no such sentence.
QByteArray nmeaField(const QByteArray& text, const QByteArray& type, int occurrence, int index)
{
    int seen = 0;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("$GP" + type + ",") && seen++ == occurrence)
            return line.split(',').value(index);
    }
    return QByteArray();
}

// The text of an element of the `occurrence`-th track point of GPX text;
// "(absent)" when the point has no such element.
QByteArray gpxElement(const QByteArray& text, const QByteArray& name, int occurrence)
{
    int from = -1;
    for (int i = 0; i <= occurrence; ++i) {
        from = text.indexOf("<trkpt ", from + 1);
        if (from < 0)
            return "(no point)";
    }
    const QByteArray point = text.mid(from, text.indexOf("</trkpt>", from) - from);
    const int open = point.indexOf("<" + name + ">");
    if (open < 0)
        return "(absent)";
    const int start = open + name.size() + 2;
    return point.mid(start, point.indexOf("</" + name + ">", start) - start);
}

// Empty elements (<ele></ele>, <ele/>), which GPX does not have.
QStringList emptyElements(const QByteArray& text)
{
    QStringList found;
    const QRegularExpression empty(QStringLiteral("<([A-Za-z]+)>\\s*</\\1>|<([A-Za-z]+)\\s*/>"));
    auto it = empty.globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        found << it.next().captured(0);
    return found;
}

// A GPX 1.1 file of one track segment holding these <trkpt> elements.
bool writeGpxFile(const QString& path, const QString& points)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
                            + points.toUtf8() + "</trkseg></trk></gpx>\n";
    return file.write(text) == text.size();
}

// The lines of gpsbabel's unicsv reading of a file (header first); empty
// when gpsbabel failed. Callers skip where gpsbabel is not installed.
QList<QByteArray> gpsbabelRows(const QString& format, const QString& path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("gpsbabel"),
                  {"-t", "-i", format, "-f", path, "-o", "unicsv", "-F", "-"});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed().split('\n');
}

// A complete fix, one without a position and one without a date-time.
void fillThreeFixes(VGpsTrack& track)
{
    VGpsData full;
    full.setDateTime(QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19, 259), Qt::UTC));
    full.setMediaTime(VMediaTime(2235300, 0, 600)); // 3725.5 s
    full.setLatitude(8.0875);
    full.setLongitude(-11.516667);
    full.setSpeed(11.52);
    full.setCourse(84.4);
    full.setVariation(3.1);
    full.setAltitude(545.4);
    full.setHeightOfGeoid(46.9);
    full.setPositionDilution(2.5);
    full.setHorizontalDilution(1.3);
    full.setVerticalDilution(2.1);
    full.setFixType(3);
    full.setFixQuality(1);
    full.setFixMode(QChar('A'));
    full.setStatusValid(true);
    full.setSatellitesTrackedCount(7);
    track.append(full);

    VGpsData noPosition;
    noPosition.setDateTime(full.dateTime().addSecs(1));
    noPosition.setAltitude(0);
    noPosition.setCourse(360);
    noPosition.setSpeed(0);
    track.append(noPosition);

    VGpsData noTime;
    noTime.setLatitude(-33.5);
    noTime.setLongitude(151.25);
    noTime.setStatusValid(true);
    noTime.setMediaTime(VMediaTime(2237100, 0, 600));
    noTime.setFixType(2);
    noTime.setFixQuality(2);
    track.append(noTime);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool saveAs(const VGpsTrack& track, const QString& path, const QString& format, bool mediaTime = true,
            bool onlyValid = false, bool metric = true, const QString& movie = QStringLiteral("MOV_0042"))
{
    return track.save(path, movie, format, mediaTime, onlyValid, metric, 1.0, false, true, true, true, true,
                      QStringLiteral("png"));
}
} // namespace

class TestWriters : public QObject
{
    Q_OBJECT

private slots:
    void goldenFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("golden");
        QTest::newRow("nmea") << "nmea" << true << "three.nmea";
        QTest::newRow("nmea-raw") << "nmea-raw" << true << "three-raw.nmea";
        QTest::newRow("gpx") << "gpx" << true << "three.gpx";
        QTest::newRow("csv") << "csv" << true << "three.csv";
        QTest::newRow("txt metric") << "txt" << true << "three-metric.txt";
        QTest::newRow("txt english") << "txt" << false << "three-english.txt";
        QTest::newRow("debug report") << "debug-report" << true << "three-report.html";
    }
    // The golden files hold no unset value any more ("-9999" satellites,
    // "9999.000000" positions, "-35996.4 km/h"): unset values are empty
    // fields; a speed of 0 is written as 0; a fix with a time starts with its
    // GGA sentence.
    void goldenFiles()
    {
        QFETCH(QString, format);
        QFETCH(bool, metric);
        QFETCH(QString, golden);
        VGpsTrack track;
        fillThreeFixes(track);
        // The raw form keeps stored NMEA text where a fix has some.
        if (format == "nmea-raw")
            track.dataList()[1].setRawData(QString("$GPRMC,123520,V,,,,,,,230311,,,N*53"));
        QTemporaryDir dir;
        const QString out = dir.filePath(golden);
        if (format == "debug-report")
            QVERIFY(track.saveDebugReport(out, "MOV_0042 <test> & co"));
        else
            QVERIFY(saveAs(track, out, format, true, false, metric));
        const QString goldenPath = MwTest::fixturePath("gps/golden/" + golden);
        if (qEnvironmentVariableIsSet("MW_UPDATE_GOLDEN")) {
            QFile::remove(goldenPath);
            QVERIFY(QFile::copy(out, goldenPath));
        }
        QCOMPARE(readAll(out), readAll(goldenPath));
    }

    void fieldTexts()
    {
        VGpsData fix;
        fix.setMediaTime(VMediaTime(59999, 0, 1000));
        QVERIFY(fix.toString("csv", true, false, false).startsWith("00:00:60.00,"));
        // An unset satellite count is an empty field (it was written as
        // "-9999", which other readers take for a count).
        fix.setSatellitesTrackedCount(-9999);
        QVERIFY(fix.toString("nmea", true, false, false).contains("$GPGGA,,,,,,,,,,M,,M,,*"));
        QVERIFY(fix.toString("csv", true, false, false).contains(",,0\n"));
        fix.setDateTime(QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19), Qt::UTC));
        QVERIFY(fix.toString("gpx", true, false, false).isEmpty()); // no position
        fix.setLatitude(0);
        fix.setLongitude(0);
        // A value the fix lacks is left out with its element (an empty
        // <sat></sat> is not GPX, and readers take it for 0).
        const QString point = fix.toString("gpx", true, false, false);
        QVERIFY2(point.contains("<time>") && !point.contains("<sat>") && !point.contains("<ele>"), qPrintable(point));
        QVERIFY(fix.toString("GPX", true, false, false).isEmpty());
        QVERIFY(fix.toString("kml", true, false, false).isEmpty());
        fix.setRawData(QString("$GPRMC,1*00\n"));
        QCOMPARE(fix.toString("nmea-raw", true, false, false), QString("$GPRMC,1*00\n"));
    }

    // No unset value reaches a written field, in any format.
    void noSentinelInAnyFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("metric");
        for (const char* format : {"nmea", "gpx", "csv", "txt", "debug-report"})
            QTest::newRow(format) << format << true;
        QTest::newRow("txt english") << "txt" << false;
    }
    void noSentinelInAnyFormat()
    {
        QFETCH(QString, format);
        QFETCH(bool, metric);
        VGpsData bare; // nothing set at all
        VGpsData gpx; // a point of a GPX file: time, position and elevation
        QVERIFY(gpx.parseNmea(QByteArray())); // nothing read
        gpx.setDateTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC));
        gpx.setLatitude(47.37);
        gpx.setLongitude(8.54);
        gpx.setAltitude(400);
        gpx.setStatusValid(true);
        for (const VGpsData& fix : {bare, gpx}) {
            const QString text = fix.toString(format, metric, true, false);
            // -9999 itself, its absolute value, and it in km/h, mph and feet.
            for (const char* sentinel : {"9999", "35996", "22367", "32805"})
                QVERIFY2(!text.contains(QLatin1String(sentinel)), qPrintable(text));
        }
    }

    // Standing still due north: 0 is a value, written as 0 and read back as 0;
    // an empty field stays empty through a read and a write.
    void zeroSpeedAndCourse()
    {
        VGpsData fix;
        fix.setDateTime(QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC));
        fix.setLatitude(47.37);
        fix.setLongitude(8.54);
        fix.setStatusValid(true);
        fix.setSpeed(0);
        fix.setCourse(0);
        const QString text = fix.toString("nmea", true, false, false);
        QVERIFY2(text.contains(",0.000,0.00,010526,"), qPrintable(text));
        QVERIFY2(text.startsWith("$GPGGA,100000.00,4722.20000,N,00832.40000,E,1,"), qPrintable(text));
        QVERIFY2(text.contains("$GPVTG,0.00,T,,M,0.000,N,0.000,K,"), qPrintable(text));
        VGpsData back;
        QVERIFY(back.parseNmea(text));
        QCOMPARE(back.speed(), 0.0);
        QCOMPARE(back.course(), 0.0);
        QCOMPARE(back.toString("nmea", true, false, false).section('\n', 1, 2), text.section('\n', 1, 2));

        fix.setSpeed(VGpsData::kUnset);
        fix.setCourse(VGpsData::kUnset);
        const QString empty = fix.toString("nmea", true, false, false);
        QVERIFY2(empty.contains("E,,,010526,"), qPrintable(empty));
        VGpsData again;
        QVERIFY(again.parseNmea(empty));
        QCOMPARE(again.toString("nmea", true, false, false).section('\n', 1, 2), empty.section('\n', 1, 2));
    }

    // A receiver's field left empty stays empty, and a measured 0 stays 0,
    // through the program's own saves: NMEA read, written (as into a movie),
    // read and written again; then GPX written, read and written again; and
    // CSV. Each row empties or zeroes one field of an otherwise full fix (the
    // second of two fixes 0.3 m apart, whose missing speed the reader
    // estimates for display).
    void emptyAndZeroFieldsThroughSaves_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("input"); // the field as the receiver wrote it
        QTest::addColumn<QByteArray>("nmea"); // the field in the program's NMEA, both saves
        QTest::addColumn<QByteArray>("gpx"); // its GPX element, both saves; "(absent)" when left out
        QTest::addColumn<QByteArray>("csv"); // its CSV column; "-" where CSV has none
        QTest::newRow("satellites empty") << "satellites" << QByteArray() << QByteArray() << QByteArray("(absent)")
                                          << QByteArray();
        QTest::newRow("satellites 0") << "satellites" << QByteArray("00") << QByteArray("00") << QByteArray("00")
                                      << QByteArray("00");
        QTest::newRow("fix quality empty, void fix") << "void quality" << QByteArray() << QByteArray()
                                                     << QByteArray("(absent)") << QByteArray("-");
        QTest::newRow("fix quality 0") << "quality" << QByteArray("0") << QByteArray("0") << QByteArray("(absent)")
                                       << QByteArray("-");
        QTest::newRow("speed empty") << "speed" << QByteArray() << QByteArray() << QByteArray("(absent)")
                                     << QByteArray();
        QTest::newRow("speed 0") << "speed" << QByteArray("0.000") << QByteArray("0.000") << QByteArray("0.0")
                                 << QByteArray("0.0");
        QTest::newRow("course empty") << "course" << QByteArray() << QByteArray() << QByteArray("(absent)")
                                      << QByteArray();
        QTest::newRow("course 0") << "course" << QByteArray("0.0") << QByteArray("0.00") << QByteArray("0.00")
                                  << QByteArray("0.00");
        QTest::newRow("HDOP empty") << "hdop" << QByteArray() << QByteArray() << QByteArray("(absent)") << QByteArray();
        QTest::newRow("HDOP 0") << "hdop" << QByteArray("0.0") << QByteArray("0.00000") << QByteArray("0.00000")
                                << QByteArray("0.00000");
        QTest::newRow("altitude empty") << "altitude" << QByteArray() << QByteArray() << QByteArray("(absent)")
                                        << QByteArray();
        QTest::newRow("altitude 0") << "altitude" << QByteArray("0.0") << QByteArray("0.0") << QByteArray("0.0")
                                    << QByteArray("0.0");
    }
    void emptyAndZeroFieldsThroughSaves()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, nmea);
        QFETCH(QByteArray, gpx);
        QFETCH(QByteArray, csv);
        // Where each field is written: sentence and field index, GPX element, CSV column.
        const QMap<QString, QPair<QByteArray, int>> inNmea = {
            {"satellites", {"GGA", 7}}, {"void quality", {"GGA", 6}}, {"quality", {"GGA", 6}},
            {"speed", {"RMC", 7}},      {"course", {"RMC", 8}},       {"hdop", {"GGA", 8}},
            {"altitude", {"GGA", 9}}};
        const QMap<QString, QByteArray> inGpx = {{"satellites", "sat"}, {"void quality", "fix"}, {"quality", "fix"},
                                                 {"speed", "speed"},    {"course", "course"}, {"hdop", "hdop"},
                                                 {"altitude", "ele"}};
        const QMap<QString, int> inCsv = {{"satellites", 12}, {"speed", 5}, {"course", 6}, {"hdop", 9}, {"altitude", 4}};

        QByteArray receiver;
        for (int i = 0; i < 2; ++i) {
            QMap<QString, QByteArray> v = {{"quality", "1"}, {"satellites", "08"}, {"hdop", "0.9"},
                                           {"altitude", "545.4"}, {"speed", "10.000"}, {"course", "84.40"}};
            v[field == "void quality" ? QStringLiteral("quality") : field] = input;
            const QByteArray time = "10000" + QByteArray::number(i) + ".00";
            // The second fix lies 0.3 m north of the first.
            const QByteArray latitude = i == 0 ? "4806.00000" : "4806.00016";
            const QByteArray status = field == "void quality" ? "V" : "A";
            receiver += sentence("GPGGA," + time + "," + latitude + ",N,00800.00000,E," + v["quality"] + ","
                                 + v["satellites"] + "," + v["hdop"] + "," + v["altitude"] + ",M,46.9,M,,");
            receiver += sentence("GPRMC," + time + "," + status + "," + latitude + ",N,00800.00000,E," + v["speed"]
                                 + "," + v["course"] + ",010612,,,A");
        }
        QTemporaryDir dir;
        VGpsTrack read;
        QVERIFY(read.parseNmea(receiver));
        QCOMPARE(read.count(), 2);
        if (field == "speed") {
            // A measured 0 is kept; a missing speed is estimated for display
            // and marked as an estimate.
            QCOMPARE(read.at(1).speedIsEstimate(), input.isEmpty());
            if (!input.isEmpty())
                QCOMPARE(read.at(1).speed(), 0.0);
        }

        // NMEA, twice.
        const QString first = dir.filePath("first.nmea");
        QVERIFY(saveAs(read, first, "nmea"));
        VGpsTrack reloaded;
        QVERIFY(reloaded.load(first, "nmea"));
        const QString second = dir.filePath("second.nmea");
        QVERIFY(saveAs(reloaded, second, "nmea"));
        const auto where = inNmea.value(field);
        for (const QString& path : {first, second})
            QCOMPARE(nmeaField(readAll(path), where.first, 1, where.second), nmea);
        QCOMPARE(readAll(second), readAll(first));

        // GPX, twice, from the reloaded track.
        const QString gpxFirst = dir.filePath("first.gpx");
        QVERIFY(saveAs(reloaded, gpxFirst, "gpx"));
        VGpsTrack fromGpx;
        QVERIFY(fromGpx.load(gpxFirst, "gpx"));
        const QString gpxSecond = dir.filePath("second.gpx");
        QVERIFY(saveAs(fromGpx, gpxSecond, "gpx"));
        for (const QString& path : {gpxFirst, gpxSecond}) {
            QCOMPARE(gpxElement(readAll(path), inGpx.value(field), 1), gpx);
            QVERIFY2(emptyElements(readAll(path)).isEmpty(), qPrintable(emptyElements(readAll(path)).join(' ')));
        }
        QCOMPARE(readAll(gpxSecond), readAll(gpxFirst));

        // CSV, from the NMEA and from the GPX round.
        if (csv != "-") {
            for (const VGpsTrack* track : {&reloaded, &fromGpx}) {
                const QString path = dir.filePath("out.csv");
                QVERIFY(saveAs(*track, path, "csv"));
                QCOMPARE(readAll(path).split('\n').value(2).split(',').value(inCsv.value(field)), csv);
            }
        }
    }

    // A GPX export is valid GPX for other readers: no empty element, and
    // gpsbabel reads each value as written and nothing that was not (it
    // takes an empty <ele></ele> or <speed></speed> for 0).
    void gpxExportForOtherReaders()
    {
        QByteArray receiver;
        receiver += sentence("GPGGA,100000.00,4806.00000,N,00800.00000,E,1,07,0.9,545.4,M,46.9,M,,");
        receiver += sentence("GPRMC,100000.00,A,4806.00000,N,00800.00000,E,10.000,84.40,010612,,,A");
        receiver += sentence("GPGSA,A,3,,,,,,,,,,,,,1.5,0.9,1.2");
        // No height, speed, course, satellites or dilution: a fix without 3D.
        receiver += sentence("GPGGA,100001.00,4806.00500,N,00800.00000,E,1,,,,M,,M,,");
        receiver += sentence("GPRMC,100001.00,A,4806.00500,N,00800.00000,E,,,010612,,,A");
        // Zeros as measured.
        receiver += sentence("GPGGA,100002.00,4806.01000,N,00800.00000,E,1,00,,0.0,M,,M,,");
        receiver += sentence("GPRMC,100002.00,A,4806.01000,N,00800.00000,E,0.000,0.0,010612,,,A");
        VGpsTrack track;
        QVERIFY(track.parseNmea(receiver));
        QCOMPARE(track.count(), 3);
        QTemporaryDir dir;
        const QString path = dir.filePath("export.gpx");
        QVERIFY(saveAs(track, path, "gpx"));
        const QByteArray written = readAll(path);
        QVERIFY2(emptyElements(written).isEmpty(), qPrintable(emptyElements(written).join(' ')));
        QDomDocument document;
        QVERIFY(document.setContent(written));

        if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
            QSKIP("gpsbabel is not installed");
        const QList<QByteArray> lines = gpsbabelRows("gpx", path);
        QCOMPARE(lines.size(), 4);
        const QList<QByteArray> header = lines.first().trimmed().split(',');
        auto value = [&](int row, const char* column) {
            const int index = header.indexOf(column);
            return index < 0 ? QByteArray("(no column)") : lines.value(row + 1).trimmed().split(',').value(index);
        };
        QCOMPARE(value(0, "Altitude"), QByteArray("545.4"));
        QCOMPARE(value(0, "Speed"), QByteArray("5.10"));
        QCOMPARE(value(0, "Course"), QByteArray("84.4"));
        QCOMPARE(value(0, "Satellites"), QByteArray("7"));
        QCOMPARE(value(0, "HDOP"), QByteArray("0.90"));
        for (const char* column : {"Altitude", "Speed", "Course", "Satellites", "HDOP", "FIX"})
            QVERIFY2(value(1, column).isEmpty(), qPrintable(QString::fromLatin1(column) + ": " + value(1, column)));
        QCOMPARE(value(2, "Altitude"), QByteArray("0.0"));
        QCOMPARE(value(2, "Speed"), QByteArray("0.00"));
        QCOMPARE(value(2, "Course"), QByteArray("0.0"));
    }

    // A GPX fix type goes back into GPX as it came, and into NMEA where the
    // sentence has a value for it: GSA's mode knows 1 (none), 2 (2D) and 3
    // (3D) only, so a DGPS or PPS fix leaves it empty and says so in the
    // GGA fix quality. gpsbabel reads the NMEA written.
    void fixTypesInGpxAndNmea_data()
    {
        QTest::addColumn<QString>("fix");
        QTest::addColumn<QByteArray>("gsaMode");
        QTest::addColumn<QByteArray>("ggaQuality");
        QTest::addColumn<QByteArray>("gpsbabelFix"); // "-": gpsbabel reads no fix
        QTest::newRow("none") << "none" << QByteArray("1") << QByteArray("0") << QByteArray("-");
        QTest::newRow("2d") << "2d" << QByteArray("2") << QByteArray("1") << QByteArray("\"2d\"");
        QTest::newRow("3d") << "3d" << QByteArray("3") << QByteArray("1") << QByteArray("\"3d\"");
        QTest::newRow("dgps") << "dgps" << QByteArray() << QByteArray("2") << QByteArray("\"dgps\"");
        QTest::newRow("pps") << "pps" << QByteArray() << QByteArray("3") << QByteArray("\"pps\"");
    }
    void fixTypesInGpxAndNmea()
    {
        QFETCH(QString, fix);
        QFETCH(QByteArray, gsaMode);
        QFETCH(QByteArray, ggaQuality);
        QFETCH(QByteArray, gpsbabelFix);
        QTemporaryDir dir;
        const QString input = dir.filePath("in.gpx");
        QString points;
        for (int i = 0; i < 2; ++i)
            points += QStringLiteral("<trkpt lat=\"47.%1\" lon=\"8.5\"><ele>400</ele>"
                                     "<time>2026-05-01T10:00:0%1Z</time><fix>%2</fix></trkpt>\n")
                          .arg(i)
                          .arg(fix);
        QVERIFY(writeGpxFile(input, points));
        VGpsTrack track;
        QVERIFY(track.load(input, "gpx"));
        QCOMPARE(track.count(), 2);

        const QString gpx = dir.filePath("out.gpx");
        QVERIFY(saveAs(track, gpx, "gpx"));
        QCOMPARE(gpxElement(readAll(gpx), "fix", 1), fix.toUtf8());

        const QString nmea = dir.filePath("out.nmea");
        QVERIFY(saveAs(track, nmea, "nmea"));
        const QByteArray written = readAll(nmea);
        QCOMPARE(nmeaField(written, "GSA", 1, 2), gsaMode);
        QCOMPARE(nmeaField(written, "GGA", 1, 6), ggaQuality);

        if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
            QSKIP("gpsbabel is not installed");
        const QList<QByteArray> lines = gpsbabelRows("nmea", nmea);
        QVERIFY(!lines.isEmpty());
        if (gpsbabelFix == "-") {
            QCOMPARE(lines.size(), 1);
            return;
        }
        QCOMPARE(lines.size(), 3);
        const int column = lines.first().trimmed().split(',').indexOf("FIX");
        QVERIFY(column >= 0);
        for (int row = 1; row <= 2; ++row)
            QCOMPARE(lines.value(row).trimmed().split(',').value(column), gpsbabelFix);
    }

    // A GPX track of times, positions and heights, written as NMEA (as it is
    // saved into a movie): other programs read every fix from it, at its place
    // and time, and so does the program.
    void gpxTrackAsNmeaForOtherReaders()
    {
        QTemporaryDir dir;
        const QString gpxPath = dir.filePath("walk.gpx");
        const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        QString points;
        for (int i = 0; i < 20; ++i)
            points += QStringLiteral("<trkpt lat=\"%1\" lon=\"%2\"><ele>%3</ele><time>%4</time></trkpt>\n")
                          .arg(47.37 + i * 0.0001, 0, 'f', 6)
                          .arg(8.54 + i * 0.0002, 0, 'f', 6)
                          .arg(400 + i)
                          .arg(start.addSecs(i).toString(Qt::ISODate));
        QVERIFY(writeGpxFile(gpxPath, points));
        VGpsTrack track;
        QVERIFY(track.load(gpxPath, "gpx"));
        QCOMPARE(track.count(), 20);
        const QString nmeaPath = dir.filePath("walk.nmea");
        QVERIFY(saveAs(track, nmeaPath, "nmea"));
        const QByteArray written = readAll(nmeaPath);
        QVERIFY2(!written.contains("-9999"), written.constData());
        // Every GGA sentence says it is a fix.
        for (const QByteArray& line : written.split('\n')) {
            if (line.startsWith("$GPGGA"))
                QCOMPARE(line.split(',').value(6), QByteArray("1"));
        }

        VGpsTrack back;
        QVERIFY(back.load(nmeaPath));
        QCOMPARE(back.count(), 20);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(back.at(i).dateTime(), start.addSecs(i));
            QVERIFY(qAbs(back.at(i).latitude() - track.at(i).latitude()) < 1e-6);
            QVERIFY(qAbs(back.at(i).longitude() - track.at(i).longitude()) < 1e-6);
            QCOMPARE(back.at(i).altitude(), 400.0 + i);
        }

        const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        const QString converted = dir.filePath("converted.gpx");
        QProcess process;
        process.start(gpsbabel, {"-i", "nmea", "-f", nmeaPath, "-o", "gpx", "-F", converted});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        VGpsTrack other;
        QVERIFY(other.load(converted, "gpx"));
        QCOMPARE(other.count(), 20);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(other.at(i).dateTime(), start.addSecs(i));
            QVERIFY(qAbs(other.at(i).latitude() - track.at(i).latitude()) < 1e-6);
            QVERIFY(qAbs(other.at(i).longitude() - track.at(i).longitude()) < 1e-6);
            QCOMPARE(other.at(i).altitude(), 400.0 + i);
        }
    }

    // A camera's track read and written again: the program's NMEA of it
    // reads back into the very same bytes.
    void cameraTrackWrittenAgainIsUnchanged()
    {
        VGpsTrack camera;
        QVERIFY(camera.load(MwTest::fixturePath("gps/camera.nmea"), "nmea"));
        QVERIFY(camera.count() > 1);
        QTemporaryDir dir;
        const QString first = dir.filePath("first.nmea");
        QVERIFY(saveAs(camera, first, "nmea"));
        VGpsTrack back;
        QVERIFY(back.load(first, "nmea"));
        QCOMPARE(back.count(), camera.count());
        const QString second = dir.filePath("second.nmea");
        QVERIFY(saveAs(back, second, "nmea"));
        QCOMPARE(readAll(second), readAll(first));
    }

    void emptyTrackAndOddFormats()
    {
        QTemporaryDir dir;
        VGpsTrack empty;
        QVERIFY(saveAs(empty, dir.filePath("e.gpx"), "gpx"));
        const QByteArray gpx = readAll(dir.filePath("e.gpx"));
        QVERIFY(gpx.endsWith("    <trkseg>\n    </trkseg>\n  </trk>\n</gpx>"));
        QVERIFY(saveAs(empty, dir.filePath("e.csv"), "csv"));
        QCOMPARE(readAll(dir.filePath("e.csv")).count('\n'), 1);
        VGpsTrack track;
        fillThreeFixes(track);
        QVERIFY(saveAs(track, dir.filePath("x.csv"), "Csv"));
        QCOMPARE(readAll(dir.filePath("x.csv")), QByteArray());
        QVERIFY(empty.saveDebugReport(dir.filePath("r.html"), "t"));
        const QByteArray report = readAll(dir.filePath("r.html"));
        QVERIFY(report.contains("<p>No GPS track found.</p>"));
        QVERIFY(!report.contains("<table>"));
    }

    void onlyValidSkipsUnusable()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        track.dataList()[0].setLatitude(0);
        QTemporaryDir dir;
        QVERIFY(saveAs(track, dir.filePath("v.csv"), "csv", false, true));
        QCOMPARE(readAll(dir.filePath("v.csv")).count('\n'), 2); // header and the third fix
    }

    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        VGpsTrack track;
        fillThreeFixes(track);
        QVERIFY(!saveAs(track, dir.filePath("missing/folder/t.nmea"), "nmea"));
        const QString path = dir.filePath("t.csv");
        QVERIFY(saveAs(track, path, "csv"));
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(!saveAs(track, dir.filePath("folder"), "gpx"));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
        QVERIFY(!track.saveDebugReport(dir.filePath("folder"), "t"));
        QVERIFY(readAll(path).startsWith("media time,"));
    }

    // A disk that fills up while the track is written (a file-size limit in a
    // child process): the save reports failure and the old file stays whole.
    void fullDiskKeepsOldFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("gpx") << "gpx";
        QTest::newRow("csv") << "csv";
        QTest::newRow("nmea") << "nmea";
    }
    void fullDiskKeepsOldFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = dir.filePath("t." + format);
        const QByteArray old(100, 'o');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        VGpsTrack track;
        for (int i = 0; i < 400; ++i)
            fillThreeFixes(track);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit bound = {4096, 4096};
            if (setrlimit(RLIMIT_FSIZE, &bound) != 0)
                _exit(2);
            _exit(saveAs(track, path, format) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t." + format});
    }

    void nmeaRoundTrip()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        QTemporaryDir dir;
        const QString path = dir.filePath("r.nmea");
        QVERIFY(saveAs(track, path, "nmea"));
        VGpsTrack back;
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 3);
        const VGpsData& a = back.at(0);
        QCOMPARE(a.latitude(), 8.0875);
        QVERIFY(qAbs(a.longitude() + 11.516667) < 1e-6);
        QVERIFY(qAbs(a.speed() - 11.52) < 1e-3);
        QCOMPARE(a.course(), 84.4);
        QCOMPARE(a.altitude(), 545.4);
        QCOMPARE(a.heightOfGeoid(), 46.9);
        QCOMPARE(a.fixQuality(), 1);
        QCOMPARE(a.fixType(), 3);
        QCOMPARE(a.satellitesTrackedCount(), 7);
        QCOMPARE(a.fixMode(), QChar('A'));
        QVERIFY(a.statusValid());
        QCOMPARE(a.dateTime(), QDateTime(QDate(2011, 3, 23), QTime(12, 35, 19, 250), Qt::UTC));
        QCOMPARE(a.mediaTime(), track.at(0).mediaTime());
        const VGpsData& b = back.at(1);
        QCOMPARE(b.latitude(), -9999.0);
        QCOMPARE(b.longitude(), -9999.0);
        QVERIFY(!b.statusValid());
        QCOMPARE(b.altitude(), 0.0);
        QCOMPARE(b.mediaTime().timeValue(), track.at(1).mediaTime().timeValue());
        QCOMPARE(back.at(2).latitude(), -33.5);
        QCOMPARE(back.at(2).longitude(), 151.25);
        QCOMPARE(back.at(2).altitude(), VGpsData::kUnset);
    }

    // A track without heights (a GPX without elevations, a receiver without a
    // 3D fix) stays without heights through an NMEA save and reload; a height
    // of 0 and any other height read back as written, also in gpsbabel.
    void altitudeThroughNmea_data()
    {
        QTest::addColumn<double>("altitude");
        QTest::addColumn<QByteArray>("field"); // the GGA altitude field written
        // gpsbabel's GPX ele element; it reads every GGA altitude, an empty
        // one as 0, so an unset height is not compared there.
        QTest::addColumn<QString>("babelEle");
        QTest::newRow("unset") << VGpsData::kUnset << QByteArray() << QString();
        QTest::newRow("zero") << 0.0 << QByteArray("0.0") << QStringLiteral("0.000");
        QTest::newRow("height") << 545.4 << QByteArray("545.4") << QStringLiteral("545.400");
    }

    void altitudeThroughNmea()
    {
        QFETCH(double, altitude);
        QFETCH(QByteArray, field);
        QFETCH(QString, babelEle);
        const QDateTime start(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        VGpsTrack track;
        for (int i = 0; i < 3; ++i) {
            VGpsData fix;
            fix.setDateTime(start.addSecs(i));
            fix.setLatitude(47.37 + i * 0.0001);
            fix.setLongitude(8.54);
            fix.setStatusValid(true);
            fix.setAltitude(altitude);
            track.append(fix);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("heights.nmea");
        QVERIFY(saveAs(track, path, "nmea"));
        int ggaLines = 0;
        for (const QByteArray& line : readAll(path).split('\n')) {
            if (line.startsWith("$GPGGA")) {
                QCOMPARE(line.split(',').value(9), field);
                ++ggaLines;
            }
        }
        QCOMPARE(ggaLines, 3);

        VGpsTrack back;
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(back.at(i).altitude(), altitude);
        // Written again, the altitude field stays as it was.
        const QString again = dir.filePath("again.nmea");
        QVERIFY(saveAs(back, again, "nmea"));
        for (const QByteArray& line : readAll(again).split('\n')) {
            if (line.startsWith("$GPGGA"))
                QCOMPARE(line.split(',').value(9), field);
        }

        const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        const QString converted = dir.filePath("converted.gpx");
        QProcess process;
        process.start(gpsbabel, {"-i", "nmea", "-f", path, "-o", "gpx", "-F", converted});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QDomDocument gpx;
        QVERIFY(gpx.setContent(readAll(converted)));
        const QDomNodeList points = gpx.elementsByTagName("trkpt");
        QCOMPARE(points.count(), 3);
        for (int i = 0; i < points.count(); ++i) {
            const QDomElement point = points.at(i).toElement();
            QCOMPARE(point.firstChildElement("time").text(), start.addSecs(i).toString(Qt::ISODate));
            QVERIFY(qAbs(point.attribute("lat").toDouble() - track.at(i).latitude()) < 1e-6);
            if (!babelEle.isEmpty())
                QCOMPARE(point.firstChildElement("ele").text(), babelEle);
        }
    }

    void gpxRoundTrip()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        QTemporaryDir dir;
        const QString path = dir.filePath("r.gpx");
        QVERIFY(saveAs(track, path, "gpx", true, false, true, "Tom & Jerry <1>"));
        QDomDocument doc;
        QVERIFY(doc.setContent(readAll(path)));
        QCOMPARE(doc.documentElement().firstChildElement("trk").firstChildElement("name").text(),
                 QString("Track exported from Travlen camera movie: Tom & Jerry <1>.mov"));
        VGpsTrack back;
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 1); // the fixes without a time or a position are left out
        QCOMPARE(back.at(0).latitude(), 8.0875);
        QCOMPARE(back.at(0).dateTime(), track.at(0).dateTime());
        QCOMPARE(back.at(0).mediaTime().timeValue(), track.at(0).mediaTime().timeValue());
        QCOMPARE(back.at(0).satellitesTrackedCount(), 7);
        QVERIFY(back.at(0).statusValid());
        QVERIFY(!readAll(path).contains("lat=\"\""));
    }

    // A 10 Hz track keeps every fix and its milliseconds through GPX, for
    // us and for other readers; whole seconds are written as before.
    void tenHertzGpx()
    {
        VGpsTrack track;
        const QDateTime start(QDate(2012, 7, 14), QTime(9, 30), Qt::UTC);
        for (int i = 0; i < 25; ++i) {
            VGpsData fix;
            fix.setDateTime(start.addMSecs(i * 100));
            fix.setLatitude(47.0 + i * 1e-5);
            fix.setLongitude(8.5);
            fix.setStatusValid(true);
            track.dataList().append(fix);
        }
        QCOMPARE(track.at(0).toString("csv", true, false, false).section(',', 1, 1), QString("2012-07-14T09:30:00Z"));
        QCOMPARE(track.at(3).toString("csv", true, false, false).section(',', 1, 1),
                 QString("2012-07-14T09:30:00.300Z"));
        QVERIFY(track.at(0).toString("gpx", true, false, false).contains("<time>2012-07-14T09:30:00Z</time>"));
        QVERIFY(track.at(12).toString("gpx", true, false, false).contains("<time>2012-07-14T09:30:01.200Z</time>"));
        QTemporaryDir dir;
        const QString path = dir.filePath("tenhz.gpx");
        QVERIFY(saveAs(track, path, "gpx"));
        VGpsTrack back;
        QVERIFY(back.load(path));
        QCOMPARE(back.count(), 25);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(back.at(i).dateTime(), start.addMSecs(i * 100));

        const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        const QString converted = dir.filePath("converted.gpx");
        QProcess process;
        process.start(gpsbabel, {"-i", "gpx", "-f", path, "-o", "gpx", "-F", converted});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        VGpsTrack other;
        QVERIFY(other.load(converted));
        QCOMPARE(other.count(), 25);
        for (int i = 0; i < 25; ++i)
            QCOMPARE(other.at(i).dateTime().toMSecsSinceEpoch(), start.addMSecs(i * 100).toMSecsSinceEpoch());
    }

    // Minutes that round to 60 carry into the degrees.
    void nmeaMinutesCarry_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("fields");
        QTest::newRow("just below 47") << 46.99999999 << 8.5 << "4700.00000,N,00830.00000,E";
        QTest::newRow("just below 9 east") << 47.5 << 8.999999999 << "4730.00000,N,00900.00000,E";
        QTest::newRow("south and west") << -46.99999999 << -179.999999999 << "4700.00000,S,18000.00000,W";
        QTest::newRow("no carry") << 46.9999 << 8.5 << "4659.99400,N,00830.00000,E";
    }
    void nmeaMinutesCarry()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, fields);
        VGpsData fix;
        fix.setLatitude(latitude);
        fix.setLongitude(longitude);
        const QString text = fix.toString("nmea", true, false, false);
        QVERIFY2(text.startsWith("$GPRMC,,V," + fields + ","), qPrintable(text));
        QVERIFY(text.contains("$GPGLL," + fields + ","));
        VGpsData back;
        QVERIFY(back.parseNmea(text));
        QVERIFY(qAbs(back.latitude() - latitude) < 1e-6);
        QVERIFY(qAbs(back.longitude() - longitude) < 1e-6);
    }

    void insetPictures()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        QTemporaryDir dir;
        const QString folder = dir.filePath("insets/deeper");
        QVERIFY(saveAs(track, folder, "svg"));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files,
                 QStringList({"insetImage000000.png", "insetImage000000.svg", "insetImage000001.png",
                              "insetImage000001.svg", "insetImage000002.png", "insetImage000002.svg"}));
        QVERIFY(readAll(folder + "/insetImage000001.svg").contains("<svg"));
        QImage image(folder + "/insetImage000000.png");
        // The track with its read-out band below it.
        QCOMPARE(image.size(), QSize(430, 340));

        // A folder that cannot be created, and a track with nothing to draw.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!saveAs(track, dir.filePath("file/sub"), "svg"));
        VGpsTrack empty;
        QVERIFY(!saveAs(empty, dir.filePath("none"), "svg"));
    }
};

MW_TEST_MAIN(TestWriters)
#include "tst_writers.moc"

/*
 * Tests how VGpsTrack reads whole GPX documents and how VGpsData reads a single trkpt element,
 * using Qt Test slots. Helpers in the anonymous namespace build GPX text from point, segment and
 * root pieces. Each slot passes that text either to VGpsTrack::parseGpx or load, or through a
 * QDomDocument to VGpsData::parseGpxTrackpointElement. Data-driven slots pair a _data method,
 * which adds columns and rows, with a method of the same name that fetches them. timeZones and
 * pointsPerSegmentLimit change process-wide state (the TZ variable and the remote settings) and
 * put it back as their last steps.
 */
#include "MwTestSupport.h"

#include <VAppSettings.h>
#include <VGpsTrack.h>

#include <QDomDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{
// Builds one trkpt element. The extra text goes after the time element, so callers can add fix,
// ele, extensions or other children.
QString point(const QString& time, double lat = 47.1, double lon = 8.5, const QString& extra = QString())
{
    // The two-argument arg fills %3 and %4 in one pass, so a time text that contains a % marker is
    // not substituted a second time.
    return QString("<trkpt lat=\"%1\" lon=\"%2\"><time>%3</time>%4</trkpt>").arg(lat).arg(lon).arg(time, extra);
}

QString segment(const QStringList& points)
{
    return "<trkseg>" + points.join("") + "</trkseg>";
}

QString gpx(const QString& body, const QString& root = "gpx")
{
    return QString("<?xml version=\"1.0\"?>\n<%1 version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">%2</%1>")
        .arg(root, body);
}

// Builds three points one second apart within minute 12:47, with latitude rising by 1e-4. For
// example, threePoints(10) gives 12:47:10, :11 and :12 at 47.1, 47.1001 and 47.1002.
QStringList threePoints(int firstSecond)
{
    QStringList points;
    for (int i = 0; i < 3; ++i)
        points << point(QString("2010-12-12T12:47:%1Z").arg(firstSecond + i, 2, 10, QChar('0')), 47.1 + i * 1e-4);
    return points;
}
} // namespace

class TestGpx : public QObject
{
    Q_OBJECT

private slots:
    // The two segments are joined into one track of six points. Index 5 is the last point of the
    // second segment, at 12:47:22.
    void twoSegments()
    {
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx("<trk>" + segment(threePoints(10)) + segment(threePoints(20)) + "</trk>")));
        QCOMPARE(track.count(), 6);
        QCOMPARE(track.at(5).dateTime(), QDateTime(QDate(2010, 12, 12), QTime(12, 47, 22), Qt::UTC));
        // Index 3 is at 12:47:20, and the track's first point is at 12:47:10. The expected 10000
        // ms is that 10 s gap, measured across the segment boundary.
        QCOMPARE(track.at(3).mediaTime().timeInMilliSeconds(), qint64(10000));
    }

    void equalTimeDropsPoint()
    {
        QStringList points = threePoints(10);
        // The second point gets the same time as the first (12:47:10) and a different latitude.
        // The test expects it to be dropped, leaving the first point and the third point at
        // 47.1002.
        points[1] = point("2010-12-12T12:47:10Z", 47.2);
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx("<trk>" + segment(points) + "</trk>")));
        QCOMPARE(track.count(), 2);
        QCOMPARE(track.at(1).latitude(), 47.1002);
    }

    // Each row is a document that parseGpx must reject. The row also gives the point count
    // expected afterwards and the exact latestError text.
    void failures_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("kml root") << gpx("<trk/>", "kml") << 0
                                  << "GPX parsing failed. Reason: Incorrect document element name. Expected: gpx, found: kml";
        QTest::newRow("nothing") << gpx("<rte/>") << 0
                                 << "GPX parsing failed. Reason: could not find any tracks or waypoints.";
        QTest::newRow("missing lon") << gpx("<trk><trkseg><trkpt lat=\"1\"><time>2010-12-12T12:47:52</time>"
                                            "</trkpt></trkseg></trk>")
                                     << 0 << "GPX parsing failed. Reason: Missing attribute \"lat\" or \"lon\"";
        // Removing the whole time element leaves a trkpt with no time child at all. This differs
        // from the "empty time" row, which keeps an empty element.
        QTest::newRow("missing time") << gpx("<trk>" + segment({point("x").replace("<time>x</time>", "")}) + "</trk>")
                                      << 0 << "GPX parsing failed. Reason: Missing \"time\" tag";
        QTest::newRow("empty time") << gpx("<trk>" + segment({point("")}) + "</trk>") << 0
                                    << "GPX parsing failed. Reason: Found empty \"time\" tag.";
        QTest::newRow("bad time")
            << gpx("<trk>" + segment({point("yesterday")}) + "</trk>") << 0
            << "GPX parsing failed. Reason: Failed to parse the \"time\" tag - must be of format: '2010-12-12T12:47:52'";
        QTest::newRow("only empty segments") << gpx("<trk><trkseg/></trk><trk><name>a</name></trk>") << 0
                                             << "GPX parsing failed. Reason: the tracks hold no points.";
        // February 30 and 31 do not exist, so no point in the document can be read. The whole
        // parse fails with the time-format message. Compare skippedParts, where such a point among
        // readable ones is only passed over.
        QTest::newRow("only unreadable points")
            << gpx("<trk>" + segment({point("2012-02-30T10:00:00Z"), point("2012-02-31T10:00:00Z")}) + "</trk>") << 0
            << "GPX parsing failed. Reason: Failed to parse the \"time\" tag - must be of format: '2010-12-12T12:47:52'";
    }
    void failures()
    {
        QFETCH(QString, document);
        QFETCH(int, count);
        QFETCH(QString, error);
        VGpsTrack track;
        // The expected count of 0 checks that a failed parse leaves no points from a partial read.
        QVERIFY(!track.parseGpx(document));
        QCOMPARE(track.count(), count);
        QCOMPARE(track.latestError(), error);
    }

    // Without our validity extension a point is as valid as its fix type
    // says, and without either as valid as its position.
    void validity_data()
    {
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("valid");
        QTest::newRow("3d") << "47.1" << "<fix>3d</fix>" << true;
        QTest::newRow("2d") << "47.1" << "<fix>2d</fix>" << true;
        QTest::newRow("dgps") << "47.1" << "<fix>dgps</fix>" << true;
        QTest::newRow("pps") << "47.1" << "<fix>pps</fix>" << true;
        QTest::newRow("none") << "47.1" << "<fix>none</fix>" << false;
        QTest::newRow("position only") << "47.1" << "" << true;
        QTest::newRow("empty position") << "" << "" << false;
        // An empty fix element falls back to the position rule, unlike "none", which makes the
        // point invalid.
        QTest::newRow("empty fix, position") << "47.1" << "<fix></fix>" << true;
        QTest::newRow("3d, extension says void") << "47.1" << "<fix>3d</fix><extensions><valid>0</valid></extensions>"
                                                 << false;
        QTest::newRow("none, extension says valid")
            << "47.1" << "<fix>none</fix><extensions><valid>1</valid></extensions>" << true;
        QTest::newRow("other extensions, none")
            << "47.1" << "<fix>none</fix><extensions><hr>80</hr></extensions>" << false;
        QTest::newRow("other extensions, 3d") << "47.1" << "<fix>3d</fix><extensions><hr>80</hr></extensions>" << true;
    }
    // Reads the same point both through the whole-track parser and through
    // parseGpxTrackpointElement, and expects both to agree. calculateValidDataCount(ForMap) must
    // count the single point only when it is valid.
    void validity()
    {
        QFETCH(QString, lat);
        QFETCH(QString, extra);
        QFETCH(bool, valid);
        // The element is built by hand rather than with point(), because lat is a string here and
        // may be empty.
        const QString text = QString("<trkpt lat=\"%1\" lon=\"8.5\"><time>2012-07-14T09:30:00Z</time>%2</trkpt>")
                                 .arg(lat, extra);
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx("<trk>" + segment({text}) + "</trk>")));
        QCOMPARE(track.at(0).statusValid(), valid);
        QCOMPARE(track.calculateValidDataCount(ForMap), valid ? 1 : 0);
        QDomDocument doc;
        QVERIFY(doc.setContent(text));
        VGpsData fix;
        QVERIFY(fix.parseGpxTrackpointElement(doc.documentElement()));
        QCOMPARE(fix.statusValid(), valid);
    }

    // XML Schema allows white space around dates, numbers and tokens.
    void whiteSpaceAroundTexts()
    {
        // The two media-time extensions give 600 over a scale of 600, which is 1 s, so the
        // expected media time is 1000 ms. The sat text "\n07\n" must read as 7.
        const QString text = "<trkpt lat=\" 47.25 \" lon=\"\t8.5\n\"><time>\n  2012-07-14T09:30:00Z  \n</time>"
                             "<ele> 512.5 </ele><fix> 3d </fix><sat>\n07\n</sat>"
                             "<extensions><qtmediatimevalue> 600 </qtmediatimevalue>"
                             "<qtmediatimescale> 600 </qtmediatimescale><valid> 1 </valid></extensions></trkpt>";
        VGpsTrack track;
        QVERIFY2(track.parseGpx(gpx("<trk>" + segment({text}) + "</trk>")), qPrintable(track.latestError()));
        const VGpsData& fix = track.at(0);
        QCOMPARE(fix.dateTime(), QDateTime(QDate(2012, 7, 14), QTime(9, 30), Qt::UTC));
        QCOMPARE(fix.latitude(), 47.25);
        QCOMPARE(fix.longitude(), 8.5);
        QCOMPARE(fix.altitude(), 512.5);
        QCOMPARE(fix.fixType(), 3);
        QCOMPARE(fix.satellitesTrackedCount(), 7);
        QCOMPARE(fix.mediaTime().timeInMilliSeconds(), qint64(1000));
        QVERIFY(fix.statusValid());
    }

    // Empty segments, tracks without segments and single unreadable points
    // are passed over; the rest of the document is read.
    void skippedParts_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QList<int>>("seconds");
        QTest::newRow("empty segment")
            << gpx("<trk>" + segment(threePoints(10)) + "<trkseg/><trkseg></trkseg>" + segment(threePoints(20))
                   + "</trk>")
            << QList<int>{10, 11, 12, 20, 21, 22};
        QTest::newRow("track without segments first")
            << gpx("<trk><name>a</name></trk><trk>" + segment(threePoints(10)) + "</trk>") << QList<int>{10, 11, 12};
        QStringList points = threePoints(10);
        // The inserts build the list [10, Feb 30, 11, leap second 23:59:60, time with a child
        // element, 12]. Only 10, 11 and 12 are expected to survive.
        points.insert(1, point("2012-02-30T12:47:10Z"));
        points.insert(3, point("2010-12-12T23:59:60Z"));
        // The time element now starts with a child element before its text. The point is expected
        // to be skipped, not read as 12:47:11.5.
        points.insert(4, point("2010-12-12T12:47:11.5Z").replace("<time>", "<time><b>x</b>"));
        QTest::newRow("unreadable points") << gpx("<trk>" + segment(points) + "</trk>") << QList<int>{10, 11, 12};
        // Removes lat from the middle point only. The "missing lon" failure row fails because its
        // one point is the only point; here the bad point sits between two good ones and is
        // skipped.
        QTest::newRow("point without lat")
            << gpx("<trk>" + segment({threePoints(10).at(0), point("2010-12-12T12:47:11Z").remove("lat=\"47.1\""),
                                      threePoints(10).at(2)})
                   + "</trk>")
            << QList<int>{10, 12};
    }
    void skippedParts()
    {
        QFETCH(QString, document);
        QFETCH(QList<int>, seconds);
        VGpsTrack track;
        QVERIFY2(track.parseGpx(document), qPrintable(track.latestError()));
        // Passing over parts must not leave an error message behind.
        QVERIFY(track.latestError().isEmpty());
        QCOMPARE(track.count(), seconds.size());
        // All points share one date, so the test compares only the time of day.
        for (int i = 0; i < seconds.size(); ++i)
            QCOMPARE(track.at(i).dateTime().time(), QTime(12, 47, seconds.at(i)));
    }

    // Text handed over already decoded is read as it stands; bytes follow
    // the encoding their declaration names.
    void encodings()
    {
        // The name contains a non-ASCII character, so the encoding matters. The declaration names
        // ISO-8859-1, and the root carries no namespace.
        const QString body = "<trk><name>Z\u00fcrich</name>" + segment(threePoints(10)) + "</trk>";
        const QString latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<gpx version=\"1.1\">" + body
            + "</gpx>";
        VGpsTrack track;
        QVERIFY2(track.parseGpx(latin1), qPrintable(track.latestError()));
        QCOMPARE(track.count(), 3);
        // The same track object is reused, and the count stays 3. A new parse replaces the earlier
        // points instead of adding to them.
        QVERIFY2(track.parseGpx(latin1.toLatin1()), qPrintable(track.latestError()));
        QCOMPARE(track.count(), 3);
    }

    void malformedDocument()
    {
        VGpsTrack track;
        QVERIFY(!track.parseGpx(gpx("<trk>" + segment(threePoints(10)) + "</trk>").replace("</gpx>", "</gpxx>")));
        QCOMPARE(track.count(), 0);
        QVERIFY(track.latestError().startsWith("Error parsing the GPX file: "));
        QVERIFY(track.latestError().contains(", line: 2, column: "));
    }

    void waypoints()
    {
        const QString wpts = "<wpt lat=\"47.1\" lon=\"8.5\"><time>2010-12-12T12:47:52Z</time><ele>400</ele>"
                             "<fix>3d</fix><speed>9</speed></wpt>"
                             "<wpt lat=\"47.2\" lon=\"8.6\"><time>2010-12-12T12:48:52Z</time></wpt>";
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx(wpts)));
        QCOMPARE(track.count(), 2);
        QCOMPARE(track.at(0).altitude(), 400.0);
        QCOMPARE(track.at(0).fixType(), 3);
        // A trkpt with a 3d fix gets quality 1 (see validityAndOddNumbers). A waypoint with the
        // same fix is expected to keep -1.
        QCOMPARE(track.at(0).fixQuality(), -1);
        QCOMPARE(track.at(0).speed(), -9999.0); // waypoints carry no speed
        QVERIFY(track.at(0).statusValid()); // a 3d fix and no valid flag
        // The second waypoint has no fix element, so its position alone makes it valid.
        QVERIFY(track.at(1).statusValid());
        // With a track as well, only the track is read.
        QVERIFY(track.parseGpx(gpx(wpts + "<trk>" + segment(threePoints(10)) + "</trk>")));
        // The result is 3 rather than 5: the two waypoints are ignored once a track is present.
        QCOMPARE(track.count(), 3);
    }

    // The extra text holds both a mediatime text (00:00:01.00, that is 1 s) and a qtmediatime pair
    // (1200 over 600, that is 2 s). The expected 1200 and 600 show that the pair is the one used.
    void pointValues()
    {
        const QString extra = "<ele>512.5</ele><speed>3.5</speed><course>270</course><magvar>2</magvar>"
                              "<fix>3d</fix><sat>07</sat><hdop>1.1</hdop><vdop>1.2</vdop><pdop>1.3</pdop>"
                              "<geoidheight>47</geoidheight><extensions><mediatime>00:00:01.00</mediatime>"
                              "<qtmediatimescale>600</qtmediatimescale><qtmediatimevalue>1200</qtmediatimevalue>"
                              "<valid>1</valid></extensions>";
        QDomDocument doc;
        QVERIFY(doc.setContent(point("2010-12-12T12:47:52Z", 47.1, 8.5, extra)));
        VGpsData fix;
        QVERIFY(fix.parseGpxTrackpointElement(doc.documentElement()));
        QCOMPARE(fix.altitude(), 512.5);
        QCOMPARE(fix.speed(), 3.5);
        QCOMPARE(fix.course(), 270.0);
        QCOMPARE(fix.variation(), 2.0);
        QCOMPARE(fix.fixType(), 3);
        QCOMPARE(fix.fixQuality(), 1);
        QCOMPARE(fix.satellitesTrackedCount(), 7);
        QCOMPARE(fix.horizontalDilution(), 1.1);
        QCOMPARE(fix.verticalDilution(), 1.2);
        QCOMPARE(fix.positionDilution(), 1.3);
        QCOMPARE(fix.heightOfGeoid(), 47.0);
        QCOMPARE(fix.mediaTime().timeValue(), qint64(1200));
        QCOMPARE(fix.mediaTime().timeScale(), qint64(600));
        QVERIFY(fix.statusValid());

        // The same through the stream reader.
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx("<trk>" + segment({point("2010-12-12T12:47:52Z", 47.1, 8.5, extra)}) + "</trk>")));
        QCOMPARE(track.at(0).mediaTime().timeValue(), qint64(1200));
        QCOMPARE(track.at(0).satellitesTrackedCount(), 7);
        QVERIFY(track.at(0).statusValid());
    }

    void validityAndOddNumbers()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QString("<trkpt lat=\"\" lon=\"abc\"><time>2010-12-12T12:47:52Z</time>"
                                       "<ele></ele><sat>x</sat></trkpt>")));
        VGpsData fix;
        QVERIFY(fix.parseGpxTrackpointElement(doc.documentElement()));
        // Texts that are not numbers are no values (they were read as 0).
        QCOMPARE(fix.latitude(), -9999.0);
        QCOMPARE(fix.longitude(), -9999.0);
        QCOMPARE(fix.altitude(), -9999.0);
        QCOMPARE(fix.satellitesTrackedCount(), -9999);
        // With no usable position and no fix or valid flag, the point is invalid.
        QVERIFY(!fix.statusValid());

        QVERIFY(doc.setContent(point("2010-12-12T12:47:52Z", 47.1, 8.5, "<fix>3d</fix>")));
        VGpsData withFix;
        QVERIFY(withFix.parseGpxTrackpointElement(doc.documentElement()));
        QVERIFY(withFix.statusValid()); // a receiver's 3d fix
        QCOMPARE(withFix.fixQuality(), 1);

        QVERIFY(doc.setContent(point("2010-12-12T12:47:52Z")));
        VGpsData plain;
        QVERIFY(plain.parseGpxTrackpointElement(doc.documentElement()));
        QVERIFY(plain.statusValid());
        // A point with no fix element gets the same type 0 and quality -1 as the "empty" row in
        // fixQualities.
        QCOMPARE(plain.fixType(), 0);
        QCOMPARE(plain.fixQuality(), -1);
    }

    // Maps each fix text to the expected type and quality. A text the reader does not know gives
    // -1 for both. "3d" is covered in validityAndOddNumbers and pointValues (type 3, quality 1).
    void fixQualities_data()
    {
        QTest::addColumn<QString>("fix");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("quality");
        QTest::newRow("none") << "none" << 1 << 0;
        QTest::newRow("2d") << "2d" << 2 << 1;
        QTest::newRow("dgps") << "dgps" << 4 << 2;
        QTest::newRow("pps") << "pps" << 5 << 3;
        QTest::newRow("other") << "rtk" << -1 << -1;
        QTest::newRow("empty") << "" << 0 << -1;
    }
    void fixQualities()
    {
        QFETCH(QString, fix);
        QFETCH(int, type);
        QFETCH(int, quality);
        QDomDocument doc;
        QVERIFY(doc.setContent(point("2010-12-12T12:47:52Z", 47.1, 8.5, "<fix>" + fix + "</fix>")));
        VGpsData data;
        QVERIFY(data.parseGpxTrackpointElement(doc.documentElement()));
        QCOMPARE(data.fixType(), type);
        QCOMPARE(data.fixQuality(), quality);
    }

    // A time without a zone designator is read as UTC, whatever the local zone.
    void timeZones_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("New York") << QByteArray("America/New_York");
        QTest::newRow("Zurich") << QByteArray("Europe/Zurich");
    }
    void timeZones()
    {
        QFETCH(QByteArray, zone);
        const QByteArray saved = qgetenv("TZ");
        // tzset makes the C library's local-time functions pick up the new TZ value before any
        // parse runs.
        qputenv("TZ", zone);
        tzset();
        const QDateTime expected(QDate(2010, 12, 12), QTime(12, 47, 52), Qt::UTC);
        const QStringList texts = {"2010-12-12T12:47:52", "2010-12-12T12:47:52Z", "2010-12-12T12:47:52.000Z",
                                   "2010-12-12T13:47:52+01:00"};
        for (const QString& text : texts) {
            QDomDocument doc;
            QVERIFY(doc.setContent(point(text)));
            VGpsData fix;
            QVERIFY2(fix.parseGpxTrackpointElement(doc.documentElement()), qPrintable(text));
            // Comparing milliseconds since the epoch checks the instant itself, whatever time spec
            // the parsed value carries.
            QCOMPARE(fix.dateTime().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        }
        QDomDocument doc;
        QVERIFY(doc.setContent(point("2010-12-12T12:47:52.25")));
        VGpsData fraction;
        QVERIFY(fraction.parseGpxTrackpointElement(doc.documentElement()));
        // The .25 fraction must add 250 ms to 12:47:52 even though the text has no zone.
        QCOMPARE(fraction.dateTime(), expected.addMSecs(250));
        qputenv("TZ", saved);
        tzset();
    }

    void loadFiles()
    {
        QTemporaryDir dir;
        const QString text = gpx("<trk>" + segment(threePoints(10)) + "</trk>");
        // The QFile is destroyed when the lambda returns, which closes the file, so the bytes are
        // on disk before load reads them.
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return file.fileName();
        };
        VGpsTrack track;
        // An upper-case .GPX extension is accepted. All three points have a position and no fix,
        // so all three count as valid for the map.
        QVERIFY(track.load(write("a.GPX", text.toUtf8())));
        QCOMPARE(track.count(), 3);
        QCOMPARE(track.validDataCount(ForMap), 3);
        QVERIFY(!track.load(write("a.csv", text.toUtf8())));
        QVERIFY(!track.load(write("a.txt", text.toUtf8())));
        QVERIFY(!track.load(write("empty.gpx", QByteArray())));
        QVERIFY(!track.load(dir.filePath("missing.gpx")));
        QVERIFY(!track.load(write("a.kml", text.toUtf8())));
        // A .dat name is accepted when the format "gpx" is given explicitly.
        QVERIFY(track.load(write("a.dat", text.toUtf8()), "gpx"));
        QVERIFY(!track.load(write("nothing.nmea", "no sentences here\n"), "nmea") || track.count() == 1);
    }

    void pointsPerSegmentLimit()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("remote.ini");
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Limits each segment to 100 points through the remote settings that VAppSettings reads
        // from this ini file.
        file.write("MaxGpsPointsInTrack=100\n");
        file.close();
        VAppSettings::remoteSettingsDownloadComplete(ini);
        QStringList many;
        for (int i = 0; i < 120; ++i)
            many << point(QDateTime(QDate(2010, 12, 12), QTime(12, 0), Qt::UTC).addSecs(i).toString(Qt::ISODate));
        VGpsTrack track;
        QVERIFY(track.parseGpx(gpx("<trk>" + segment(many) + segment(threePoints(10)) + "</trk>")));
        // 103 is 100 points kept from the first segment plus all 3 from the second, so the limit
        // applies to each segment separately.
        QCOMPARE(track.count(), 103);
        // Resets the settings so that later tests are not bound by the 100-point limit.
        VAppSettings::resetForTesting();
    }

    void readsConverterOutput()
    {
        const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
        // The test is skipped when gpsbabel cannot be found on the PATH.
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        QTemporaryDir dir;
        const QString nmea = MwTest::fixturePath("gps/babel.nmea");
        const QString out = dir.filePath("converted.gpx");
        QProcess process;
        // Converts the NMEA fixture to GPX in the temporary directory. The wait allows up to 30 s
        // before failing.
        process.start(gpsbabel, {"-i", "nmea", "-f", nmea, "-o", "gpx", "-F", out});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);

        VGpsTrack fromNmea, fromGpx;
        QVERIFY(fromNmea.load(nmea));
        QVERIFY(fromGpx.load(out));
        // Both loads must yield the same 40 points, in the same order. Each pair must match within
        // 1e-6 degrees and to the millisecond.
        QCOMPARE(fromNmea.count(), 40);
        QCOMPARE(fromGpx.count(), fromNmea.count());
        for (int i = 0; i < fromGpx.count(); ++i) {
            // On failure, the message prints the index and both latitudes with nine decimals.
            QVERIFY2(qAbs(fromGpx.at(i).latitude() - fromNmea.at(i).latitude()) < 1e-6,
                     qPrintable(QString("%1: %2 %3").arg(i).arg(fromGpx.at(i).latitude(), 0, 'f', 9)
                                    .arg(fromNmea.at(i).latitude(), 0, 'f', 9)));
            QVERIFY(qAbs(fromGpx.at(i).longitude() - fromNmea.at(i).longitude()) < 1e-6);
            QCOMPARE(fromGpx.at(i).dateTime().toMSecsSinceEpoch(), fromNmea.at(i).dateTime().toMSecsSinceEpoch());
        }
    }
};

MW_TEST_MAIN(TestGpx)
#include "tst_gpx.moc"

/*
 * Tests ExportSvg, which turns one fix of a VGpsTrack into an SVG picture of the track with
 * optional speed, elevation and distance read-outs, plus a PNG of it, or writes such a pair for
 * every fix into a folder. Helpers build fixes that differ only in position and read-out values.
 * readable() swaps the embedded digit pictures for short bracketed names so that golden files stay
 * legible, and compareWithGolden() compares against those files or rewrites them. The cases pin
 * which slots, labels and layers each read-out choice fills, the digit places, the MaxSvgScale
 * limit, picture sizes, point-list order, sequence names, clean-up after failed writes, and the
 * default folder's permissions. initTestCase points the application settings at a private file
 * first, so the settings cases never touch real ones.
 */
#include "MwTestSupport.h"

#include <ExportSvg.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VStringUtils.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
VGpsData fixAt(double latitude, double longitude, double speed, double altitude, double distance)
{
    // Every fix gets the same date and time and is marked valid, so only latitude, longitude and
    // the three read-out values tell fixes apart.
    VGpsData fix;
    fix.setDateTime(QDateTime(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC));
    fix.setLatitude(latitude);
    fix.setLongitude(longitude);
    fix.setSpeed(speed);
    fix.setAltitude(altitude);
    fix.setDistanceTravelled(distance);
    fix.setStatusValid(true);
    return fix;
}

// Three fixes some 60 m apart, heading north-east.
void fillThreeFixes(VGpsTrack& track)
{
    track.append(fixAt(47.0, 8.0, 5.5, 432.1, 0));
    track.append(fixAt(47.0005, 8.0007, 12.34, 440.56, 1260.2));
    track.append(fixAt(47.001, 8.0015, 27.8, 451.0, 2125.7));
}

// The embedded pictures replaced by short names, so that differences read well.
QString readable(QString svg)
{
    // Built once and then reused: each of the ten digit pictures, the blank, the minus and the
    // point is read from the resources and mapped to "[d]", "[ ]", "[-]" or "[.]".
    static QHash<QString, QString> names;
    if (names.isEmpty()) {
        for (int d = 0; d <= 9; ++d)
            names.insert(VStringUtils::readStringFromFile(QStringLiteral(":/svgDigits/embedded0%1.txt").arg(d)),
                         QStringLiteral("[%1]").arg(d));
        names.insert(VStringUtils::readStringFromFile(":/svgDigits/embeddedBlank.txt"), "[ ]");
        names.insert(VStringUtils::readStringFromFile(":/svgDigits/embeddedMinus.txt"), "[-]");
        names.insert(VStringUtils::readStringFromFile(":/svgDigits/embeddedPoint.txt"), "[.]");
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        svg.replace(it.key(), it.value());
    // Any PNG data left after the swaps is cut to a fixed marker, so golden files hold no image
    // bytes that would change with every render.
    svg.replace(QRegularExpression("data:image/png;base64,[^\"]*"), "data:image/png;base64,...");
    return svg;
}

// The picture of one digit place back as a character ('?' for anything else).
QChar placeChar(const QString& picture)
{
    // A picture maps to a character only when readable() turns it into exactly one bracketed name:
    // the minus picture gives "[-]" and so '-'. An unknown picture stays long and gives '?'.
    const QString name = readable(picture);
    if (name.size() == 3 && name.startsWith('[') && name.endsWith(']'))
        return name.at(1);
    return '?';
}

QString readAll(const QString& path)
{
    return VStringUtils::readStringFromFile(path);
}

void compareWithGolden(const QString& actual, const QString& name)
{
    const QString goldenPath = MwTest::fixturePath("gpsview/golden/" + name);
    // With MW_UPDATE_GOLDEN set, the golden file and its folder are written from the actual text
    // first, so the comparison then matches and the run regenerates the fixtures.
    if (qEnvironmentVariableIsSet("MW_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(goldenPath).path());
        VStringUtils::writeStringToFile(goldenPath, actual);
    }
    QCOMPARE(actual, readAll(goldenPath));
}

int gWrites = 0;
// Write gate that counts its calls and refuses only the fourth. Each picture is written as SVG
// then PNG, so the fourth write is the second picture's PNG (writes 1 and 2 are picture 0, 3 is
// picture 1's SVG).
bool fourthWriteFails(const QString&)
{
    return ++gWrites != 4;
}
} // namespace

class TestExportSvg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A settings file of our own, so "MaxSvgScale" can be set per case.
        QVERIFY(mSettingsDir.isValid());
        // The ini holds only an empty General group, so MaxSvgScale starts unset; each maxSvgScale
        // row then sets or removes the key in this private file.
        const QString ini = mSettingsDir.filePath("appSettings.ini");
        QVERIFY(VStringUtils::writeStringToFile(ini, "[General]\n"));
        VAppSettings::initApplicationSettings(QString(), ini, nullptr);
        QVERIFY(VAppSettings::applicationSettings()->fileName() == ini);
    }

    void slotRows_data()
    {
        QTest::addColumn<bool>("speed");
        QTest::addColumn<bool>("elevation");
        QTest::addColumn<bool>("distance");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<QString>("golden");
        // Expected unit words per slot, DATA1 first, with an empty string where a slot shows
        // nothing.
        QTest::addColumn<QStringList>("labels"); // DATA1, DATA2, DATA3
        QTest::addColumn<QStringList>("hiddenGroups");
        QTest::addColumn<bool>("leadingPlacesHidden");

        // With all three read-outs, distance takes DATA1, elevation DATA2 and speed DATA3. With
        // fewer, the chosen ones fill from DATA1 in that order: elevation with speed gives
        // {METERS, KPH, ""}.
        const QStringList metric = {"KPH", "METERS", "KM"};
        const QStringList imperial = {"MPH", "FEET", "MILES"};
        for (bool m : {true, false}) {
            const QStringList& u = m ? metric : imperial;
            const QString units = m ? "metric" : "imperial";
            QTest::addRow("speed elevation distance %s", qPrintable(units))
                << true << true << true << m << "inset_sed_" + units + ".svg" << QStringList{u[2], u[1], u[0]}
                << QStringList{} << false;
            QTest::addRow("speed elevation %s", qPrintable(units))
                << true << true << false << m << "inset_se_" + units + ".svg" << QStringList{u[1], u[0], ""}
                << QStringList{} << false;
            QTest::addRow("speed distance %s", qPrintable(units))
                << true << false << true << m << "inset_sd_" + units + ".svg" << QStringList{u[2], u[0], ""}
                << QStringList{"data3Layer"} << true;
            QTest::addRow("speed %s", qPrintable(units))
                << true << false << false << m << "inset_s_" + units + ".svg" << QStringList{u[0], "", ""}
                << QStringList{"data3Layer", "data2Layer"} << false;
            QTest::addRow("elevation distance %s", qPrintable(units))
                << false << true << true << m << "inset_ed_" + units + ".svg" << QStringList{u[2], u[1], ""}
                << QStringList{"data3Layer"} << false;
            QTest::addRow("elevation %s", qPrintable(units))
                << false << true << false << m << "inset_e_" + units + ".svg" << QStringList{u[1], "", ""}
                << QStringList{"data2Layer"} << false;
            QTest::addRow("distance %s", qPrintable(units))
                << false << false << true << m << "inset_d_" + units + ".svg" << QStringList{u[2], "", ""}
                << QStringList{"data3Layer", "data2Layer"} << false;
        }
    }

    // The SVG of the middle fix for each choice of read-outs.
    void slotRows()
    {
        QFETCH(bool, speed);
        QFETCH(bool, elevation);
        QFETCH(bool, distance);
        QFETCH(bool, metric);
        QFETCH(QString, golden);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, hiddenGroups);
        QFETCH(bool, leadingPlacesHidden);

        VGpsTrack track;
        fillThreeFixes(track);
        ExportSvg renderer(&track, metric, 418, 260, 430, 272);
        QTemporaryDir dir;
        // Index 1 is the middle of the three fixes. The PNG path is returned, and an SVG of the
        // same base name is left beside it.
        const QString png = renderer.renderSvgTrackAsImage(1, speed, elevation, distance, true, 1.0, "inset",
                                                           dir.path() + "/", "png");
        QCOMPARE(png, dir.path() + "/inset.png");
        const QString svg = readAll(dir.path() + "/inset.svg");

        // Elevation without distance is the only choice whose SVG holds a distanceLayer group;
        // every other choice must lack it.
        const bool template2 = elevation && !distance;
        QCOMPARE(svg.contains("id=\"distanceLayer\""), template2);
        for (int slot = 1; slot <= 3; ++slot) {
            const QString tag = QString("__DATA%1_UNITS___").arg(slot);
            QVERIFY(!svg.contains(tag));
        }
        QRegularExpression label(">([A-Z]*)</tspan>");
        QStringList shown;
        for (auto it = label.globalMatch(svg); it.hasNext();)
            shown.prepend(it.next().captured(1)); // the templates list DATA3 first
        while (shown.size() < 3)
            shown.append(QString());
        QCOMPARE(shown, labels);
        QStringList hidden;
        QRegularExpression hiddenGroup("<g id=\"(\\w+)\" display=\"none\" >");
        for (auto it = hiddenGroup.globalMatch(svg); it.hasNext();)
            hidden.prepend(it.next().captured(1));
        std::sort(hidden.begin(), hidden.end());
        std::sort(hiddenGroups.begin(), hiddenGroups.end());
        QCOMPARE(hidden, hiddenGroups);
        // Hidden leading places appear as self-closing elements with display none; only the
        // speed-and-distance rows expect two.
        QCOMPARE(svg.count("display=\"none\" />"), leadingPlacesHidden ? 2 : 0);
        // No "__" left means every placeholder in the template was filled.
        QVERIFY(!svg.contains("__"));
        // Track plus read-outs at scale 1 renders 430 by 340, the same as the matching
        // pictureSizes row.
        QCOMPARE(QImage(png).size(), QSize(430, 340));
        compareWithGolden(readable(svg), golden);
    }

    void stationaryTrack()
    {
        VGpsTrack track;
        // Four identical fixes with no speed or distance give a track of no extent; the strings
        // checked below pin how the renderer draws that degenerate case.
        for (int i = 0; i < 4; ++i)
            track.append(fixAt(47.0, 8.0, 0, 400, 0));
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        // trackAsSvg takes the same leading arguments as renderSvgTrackAsImage (index, the three
        // read-outs, track shown) and returns the SVG text.
        const QString svg = renderer.trackAsSvg(2, false, false, false, true);
        QVERIFY(svg.contains("d=\"M0, 0\""));
        QVERIFY(svg.contains("cx=\"-400\" cy=\"-400\""));
        QCOMPARE(svg.count("\"-400\""), 4);
        QVERIFY(svg.contains("x=\"0\" y=\"-29\""));
        compareWithGolden(readable(svg), "inset_stationary.svg");
    }

    // Each fix is projected in its own zone, so the easting jumps at 6 degrees east.
    void zoneCrossing()
    {
        VGpsTrack track;
        // Longitude steps of 0.0008 put the boundary at 6 degrees east between the second and
        // third fixes; the golden file pins the resulting jump in easting.
        track.append(fixAt(47.0, 5.9990, 10, 400, 0));
        track.append(fixAt(47.0, 5.9998, 10, 400, 60));
        track.append(fixAt(47.0, 6.0006, 10, 400, 120));
        track.append(fixAt(47.0, 6.0014, 10, 400, 180));
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        const QString svg = renderer.trackAsSvg(0, false, false, false, true);
        compareWithGolden(readable(svg), "inset_zone_crossing.svg");
    }

    // The list runs from the last kept point back to the first, each point after a blank.
    void pointListOrder()
    {
        VGpsTrack track;
        for (int i = 0; i < 5; ++i)
            track.append(fixAt(47.0 + 0.0002 * i, 8.0, 1, 400, 0)); // due north, 22 m apart
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        // The SVG text is thrown away; the call is made so that the kept points are there for
        // coordinatesToString and coordinateToString.
        renderer.trackAsSvg(0, false, false, false, true);
        const QString list = renderer.coordinatesToString();
        // Five kept points give " c4 c3 c2 c1 c0", with a blank before each point.
        QCOMPARE(list, " " + renderer.coordinateToString(4) + " " + renderer.coordinateToString(3) + " "
                           + renderer.coordinateToString(2) + " " + renderer.coordinateToString(1) + " "
                           + renderer.coordinateToString(0));
        // An index past the last kept point, or below zero, gives an empty string rather than a
        // point.
        QVERIFY(renderer.coordinateToString(5).isEmpty());
        QVERIFY(renderer.coordinateToString(-1).isEmpty());
    }

    void digits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        // One character per integer place, highest first, then the tenths digit; a blank place
        // shows as a space.
        QTest::addColumn<QString>("expected"); // integer places, then the tenths

        QTest::newRow("2.96 no carry") << 2.96 << 3 << "  29";
        QTest::newRow("2.94") << 2.94 << 3 << "  29";
        QTest::newRow("3.06") << 3.06 << 3 << "  31";
        QTest::newRow("-3.46") << -3.46 << 3 << " -30";
        QTest::newRow("-0.5") << -0.5 << 3 << "  00";
        QTest::newRow("1234.5 in three places") << 1234.5 << 3 << "2345";
        QTest::newRow("1234.5 in five places") << 1234.5 << 5 << " 12345";
        // In five places, 100000 and -10000 both come out as all nines, while in three places
        // 1234.5 simply loses its thousands digit.
        QTest::newRow("100000") << 100000.0 << 5 << "999999";
        QTest::newRow("-10000") << -10000.0 << 5 << "999999";
        QTest::newRow("-9999 unset") << -9999.0 << 5 << "-99990";
        QTest::newRow("zero") << 0.0 << 5 << "    00";
    }

    void digits()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        ExportSvg renderer(nullptr, true, 418, 260, 430, 272);
        QString shown;
        // Three places read hundreds down to ones, five places ten-thousands down to ones. Place
        // -1 is the tenths digit and place 0 the decimal point.
        const QList<int> placeList = places == 3 ? QList<int>{100, 10, 1} : QList<int>{10000, 1000, 100, 10, 1};
        for (int place : placeList)
            shown += placeChar(renderer.embeddedDigitTextAt(place, value));
        shown += placeChar(renderer.embeddedDigitTextAt(-1, value));
        QCOMPARE(shown, expected);
        // Place 0 gives the point picture for every row, whatever the value.
        QCOMPARE(placeChar(renderer.embeddedDigitTextAt(0, value)), QChar('.'));
    }

    void maxSvgScale_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("limit");
        // The setting is clamped to 1..20 and cut to an integer, with 8 when unset: 0 and -3 give
        // 1, 50 gives 20, 8.9 gives 8.
        QTest::newRow("0") << QVariant("0") << 1;
        QTest::newRow("-3") << QVariant("-3") << 1;
        QTest::newRow("50") << QVariant("50") << 20;
        QTest::newRow("8.9") << QVariant("8.9") << 8;
        QTest::newRow("default") << QVariant() << 8;
    }

    void maxSvgScale()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, limit);
        QSettings* settings = VAppSettings::applicationSettings();
        // An invalid QVariant row removes the key, so the default limit is exercised.
        if (setting.isValid())
            settings->setValue("MaxSvgScale", setting);
        else
            settings->remove("MaxSvgScale");
        QCOMPARE(ExportSvg::maxSvgScaleLimit(), limit);

        // A track 10 m from west to east, drawn at the limit.
        VGpsTrack track;
        // About 10 m apart near the zone's central meridian. At limit L the drawn width should be
        // close to 10·L, within L; for L = 8 that is 72 to 88.
        track.append(fixAt(1.0, 2.99995, 1, 0, 0)); // near the central meridian of zone 31
        track.append(fixAt(1.0, 3.00004, 1, 0, 10));
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        const QString svg = renderer.trackAsSvg(0, false, false, false, true);
        // The key is removed before any check that could fail and return early, so a failing row
        // does not leave its value for the next one.
        settings->remove("MaxSvgScale");
        // The first two circles with this radius are taken as the track's start and end markers;
        // their x values give the drawn width.
        QRegularExpression start("cx=\"(-?\\d+)\" cy=\"(-?\\d+)\" r=\"5.896\"");
        auto it = start.globalMatch(svg);
        QVERIFY(it.hasNext());
        const int startX = it.next().captured(1).toInt();
        QVERIFY(it.hasNext());
        const int endX = it.next().captured(1).toInt();
        const int width = endX - startX;
        QVERIFY2(qAbs(width - 10 * limit) <= limit, qPrintable(QString::number(width)));
    }

    void pictureSizes_data()
    {
        QTest::addColumn<bool>("path");
        QTest::addColumn<bool>("values");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        // At scale 1 the track alone is 272 rows high, read-outs add 68 (340), read-outs alone
        // take 80 and nothing 12. Scale 0.5 halves both sides, so 340 becomes 170.
        QTest::newRow("track") << true << false << 1.0 << QSize(430, 272);
        QTest::newRow("track and read-outs") << true << true << 1.0 << QSize(430, 340);
        QTest::newRow("read-outs") << false << true << 1.0 << QSize(430, 80);
        QTest::newRow("nothing") << false << false << 1.0 << QSize(430, 12);
        QTest::newRow("track, half") << true << false << 0.5 << QSize(215, 136);
        QTest::newRow("track and read-outs, half") << true << true << 0.5 << QSize(215, 170);
        QTest::newRow("read-outs, half") << false << true << 0.5 << QSize(215, 40);
    }

    void pictureSizes()
    {
        QFETCH(bool, path);
        QFETCH(bool, values);
        QFETCH(double, scale);
        QFETCH(QSize, size);
        VGpsTrack track;
        fillThreeFixes(track);
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        QTemporaryDir dir;
        // An empty base name falls back to gpsDataImage for both the PNG and the SVG.
        const QString png = renderer.renderSvgTrackAsImage(1, values, values, values, path, scale, QString(),
                                                           dir.path() + "/", "png");
        QCOMPARE(png, dir.path() + "/gpsDataImage.png");
        QCOMPARE(QImage(png).size(), size);
        QVERIFY(QFileInfo(dir.path() + "/gpsDataImage.svg").isFile());
    }

    // The inner track line shows at the midpoint of the first segment.
    void strokeAtProjectedPoints()
    {
        VGpsTrack track;
        track.append(fixAt(47.0, 8.0, 1, 400, 0));
        track.append(fixAt(47.0, 8.002, 1, 400, 150));
        track.append(fixAt(47.001, 8.002, 1, 400, 260));
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        QTemporaryDir dir;
        // Index -1 draws no marker, so only the track line can colour the sampled pixel.
        const QString png = renderer.renderSvgTrackAsImage(-1, false, false, false, true, 1.0, "line",
                                                           dir.path() + "/", "png");
        const QImage image(png);
        const QString svg = readAll(dir.path() + "/line.svg");
        QVERIFY(!svg.contains("CURRENT_POINT"));
        // The translate after the scale(1,-1) flip is the offset of the track group, so adding it
        // to a point's coordinates places the point in the picture.
        const QRegularExpressionMatch inset = QRegularExpression("translate\\((\\d+),(\\d+)\\)").match(svg,
                                                                                                   svg.indexOf("scale(1,-1)"));
        QVERIFY(inset.hasMatch());
        const QString first = renderer.coordinateToString(0), second = renderer.coordinateToString(1);
        // Point text is read with x before the comma and y after the first space; averaging the
        // first two points gives the midpoint of the first segment.
        const double x = inset.captured(1).toInt() + (first.section(',', 0, 0).toInt() + second.section(',', 0, 0).toInt()) / 2.0;
        const double y = inset.captured(2).toInt() + (first.section(' ', 1).toInt() + second.section(' ', 1).toInt()) / 2.0;
        // The group is flipped vertically, so the pixel row is 260 minus y.
        const QColor colour = image.pixelColor(int(x), int(260 - y));
        QVERIFY2(colour.green() > 170 && colour.red() > 130 && colour.blue() < 110,
                 qPrintable(QString("%1 at %2,%3").arg(colour.name()).arg(x).arg(260 - y)));
        // Away from the line the background is dark.
        const QColor dark = image.pixelColor(int(x), int(260 - y) - 40);
        // Forty rows up, away from the line, green must stay low, so the colour check above really
        // hit the stroke.
        QVERIFY2(dark.green() < 100, qPrintable(dark.name()));
    }

    void sequence()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        QTemporaryDir dir;
        // The missing folders a/b are created, and the folder comes back with a trailing slash.
        // Each fix i writes base name plus index, as SVG and PNG.
        const QString folder = renderer.renderTrackAsImages(dir.filePath("a/b"), true, true, true, true, 1.0, "png",
                                                            "insetImage");
        QCOMPARE(folder, dir.filePath("a/b") + "/");
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 QStringList({"insetImage000000.png", "insetImage000000.svg", "insetImage000001.png",
                              "insetImage000001.svg", "insetImage000002.png", "insetImage000002.svg"}));
        QCOMPARE(QImage(folder + "insetImage000002.png").size(), QSize(430, 340));
        // Indices are zero-padded to six digits, and longer ones are written whole: 42 gives
        // p000042, 1234567 gives insetImage1234567.
        QCOMPARE(ExportSvg::sequenceName("insetImage", 1234567), QString("insetImage1234567"));
        QCOMPARE(ExportSvg::sequenceName("p", 42), QString("p000042"));
    }

    void sequenceFailures()
    {
        VGpsTrack track;
        fillThreeFixes(track);
        QTemporaryDir dir;
        // A plain file named file makes file/sub impossible to create, so the sequence must fail
        // and return an empty string.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            ExportSvg renderer(&track, true, 418, 260, 430, 272);
            QVERIFY(renderer.renderTrackAsImages(dir.filePath("file/sub"), true, true, true, true, 1.0, "png", "i")
                        .isEmpty());
        }
        {
            // The second picture's PNG cannot be written.
            gWrites = 0;
            // With the fourth write (picture 1's PNG) refused, the count of exactly 4 shows no
            // write was tried after it, and the out folder must be removed entirely.
            ExportSvg::setWriteGateForTests(fourthWriteFails);
            ExportSvg renderer(&track, true, 418, 260, 430, 272);
            const QString result = renderer.renderTrackAsImages(dir.filePath("out"), true, true, true, true, 1.0,
                                                                "png", "i");
            // The gate is a static hook, so it is cleared right after each use to keep it out of
            // later cases.
            ExportSvg::setWriteGateForTests(nullptr);
            QVERIFY(result.isEmpty());
            QCOMPARE(gWrites, 4);
            QVERIFY(!QFileInfo::exists(dir.filePath("out")));
        }
        {
            // A single picture whose SVG cannot be written gives no path.
            ExportSvg::setWriteGateForTests([](const QString&) { return false; });
            ExportSvg renderer(&track, true, 418, 260, 430, 272);
            const QString png = renderer.renderSvgTrackAsImage(0, true, false, false, true, 1.0, "one",
                                                               dir.path() + "/", "png");
            ExportSvg::setWriteGateForTests(nullptr);
            QVERIFY(png.isEmpty());
        }
        // Only the blocker remains: neither failed run left folders or partial pictures behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"file"});
    }

    // An index outside the track draws no marker and no read-outs, and an empty
    // track the background only.
    void indexOutsideTrack_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("index");
        QTest::newRow("past the end") << 3 << 3;
        QTest::newRow("minus one") << 3 << -1;
        QTest::newRow("far below") << 3 << -7;
        QTest::newRow("empty track") << 0 << 0;
    }

    void indexOutsideTrack()
    {
        QFETCH(int, fixes);
        QFETCH(int, index);
        VGpsTrack track;
        fillThreeFixes(track);
        // Fixes are dropped from the end until the count matches; zero leaves an empty track.
        while (track.count() > fixes)
            track.dataList().removeLast();
        ExportSvg renderer(&track, true, 418, 260, 430, 272);
        QTemporaryDir dir;
        const QString png = renderer.renderSvgTrackAsImage(index, true, true, true, true, 1.0, "x", dir.path() + "/",
                                                           "png");
        QVERIFY(!png.isEmpty());
        const QString svg = readAll(dir.path() + "/x.svg");
        QVERIFY(!svg.contains("CURRENT_POINT"));
        QVERIFY(!svg.contains("__"));
        QVERIFY(!svg.contains("data1Layer"));
        // With no read-outs drawn, the picture has the track-only size of 430 by 272.
        QCOMPARE(QImage(png).size(), QSize(430, 272));
        if (fixes == 0)
            QCOMPARE(svg.count("\"-400\""), 4);
    }

    void defaultFolderIsPrivate()
    {
        const QString folder = ExportSvg::defaultFolder();
        // The folder must be neither readable nor writable by group or others, and must not lie
        // under the shared temporary folder.
        QVERIFY(folder.endsWith("/Travlen/"));
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup
                                                    | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(!folder.startsWith(QDir::tempPath() + "/Travlen"));
    }

private:
    // Holds the settings file for the whole run; it lives as long as the test object, which the
    // application settings keep pointing at.
    QTemporaryDir mSettingsDir;
};

MW_TEST_MAIN(TestExportSvg)
#include "tst_exportsvg.moc"

/*
 * Checks the geographic helpers in VGeoUtils and the UTM functions with Qt Test. Each *_data slot
 * adds rows of inputs and expected results, and its paired slot fetches one row per run and calls
 * the function once. The helpers covered are range checks per GPS field, unit conversion, distance
 * between two points, position text in eight formats, fix-type and file-format names, and UTM zone
 * letters. The slots share no state. Throughout, -9999 is passed as the unset coordinate that the
 * helpers turn down.
 */
#include "MwTestSupport.h"

#include <VGeoUtils.h>
#include <VUtm.h>

class TestGeoUtils : public QObject
{
    Q_OBJECT

private slots:
    // The field is a plain int cast to GpsField_t, and the row names say which field each number
    // is. Zero fails unless zeroAllowed is set, and 0.000005 is also treated as zero. The unset
    // -9999, or a value within 0.000005 of it, fails even when zero is allowed. The same number
    // meets different limits per field: 360 passes for field 8 but not 19, and -500 passes for
    // field 10 but not 18.
    void validateGpsValue_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("zeroAllowed");
        QTest::addColumn<bool>("expected");
        QTest::newRow("lat 0 no zero") << 4 << 0.0 << false << false;
        QTest::newRow("lat 0 zero ok") << 4 << 0.0 << true << true;
        QTest::newRow("lat tiny no zero") << 4 << 0.000005 << false << false;
        QTest::newRow("lat 90") << 4 << 90.0 << false << true;
        QTest::newRow("lat 90.1") << 4 << 90.1 << false << false;
        QTest::newRow("lon -180") << 5 << -180.0 << false << true;
        QTest::newRow("lon unset") << 5 << -9999.0 << true << false;
        QTest::newRow("lon near unset") << 5 << -9999.000005 << true << false;
        QTest::newRow("alt unset zero ok") << 10 << -9999.0 << true << false;
        QTest::newRow("speed 99999") << 6 << 99999.0 << false << true;
        QTest::newRow("speed 100000") << 6 << 100000.0 << false << false;
        QTest::newRow("distance 0 ok") << 7 << 0.0 << true << true;
        QTest::newRow("distance limit") << 7 << 8046722.0 << true << false;
        QTest::newRow("course 360 field 8") << 8 << 360.0 << false << true;
        QTest::newRow("course 360 field 19") << 19 << 360.0 << false << false;
        QTest::newRow("variation -360") << 9 << -360.0 << false << false;
        QTest::newRow("variation -359") << 9 << -359.0 << false << true;
        QTest::newRow("altitude -500") << 10 << -500.0 << false << true;
        QTest::newRow("geoid -500") << 18 << -500.0 << false << false;
        QTest::newRow("hdop 999") << 12 << 999.0 << false << true;
        QTest::newRow("sats in view 200") << 16 << 200.0 << false << false;
        QTest::newRow("sats tracked 99") << 17 << 99.0 << false << true;
        // Fields 0 and 1 fail here even with a plain value of 5 and zero allowed.
        QTest::newRow("media time field") << 0 << 5.0 << true << false;
        QTest::newRow("date field") << 1 << 5.0 << true << false;
        // NaN must fail even though zeroAllowed is true.
        QTest::newRow("lat nan") << 4 << std::nan("") << true << false;
    }
    void validateGpsValue()
    {
        QFETCH(int, field);
        QFETCH(double, value);
        QFETCH(bool, zeroAllowed);
        QFETCH(bool, expected);
        QCOMPARE(VGeoUtils::validateGpsValue(GpsField_t(field), value, zeroAllowed), expected);
    }

    // Units are ints cast to Unit_t. Several pairs are checked in both directions, such as knots
    // and m/s or m and ft, so a factor and its inverse must agree to 1e-9. Example: 10 m/s × 3.6 =
    // 36 km/h. When from and to are the same unit, the value comes back unchanged.
    void convert_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("expected");
        QTest::newRow("m/s to km/h") << 10.0 << 5 << 8 << 36.0;
        QTest::newRow("knots to m/s") << 1.0 << 6 << 5 << 0.51444444444;
        QTest::newRow("m/s to knots") << 0.51444444444 << 5 << 6 << 1.0;
        QTest::newRow("m to ft") << 1.0 << 0 << 1 << 3.2808399;
        QTest::newRow("ft to m") << 3.2808399 << 1 << 0 << 1.0;
        QTest::newRow("m to mi") << 1000.0 << 0 << 2 << 0.62137119224;
        QTest::newRow("m to km") << 1500.0 << 0 << 4 << 1.5;
        QTest::newRow("m/s to mph") << 1.0 << 5 << 7 << 2.2369362921;
        QTest::newRow("m/s to ft/min") << 1.0 << 5 << 9 << 196.8503937;
        QTest::newRow("knots to mph") << 1.0 << 6 << 7 << 1.15077945;
        QTest::newRow("knots to km/h") << 1.0 << 6 << 8 << 1.852;
        QTest::newRow("same unit") << 7.5 << 8 << 8 << 7.5;
    }
    void convert()
    {
        QFETCH(double, value);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, expected);
        // The absolute tolerance is 1e-9, so factors such as 0.51444444444 must match to about ten
        // decimal places.
        QVERIFY(qAbs(VGeoUtils::convert(value, Unit_t(from), Unit_t(to)) - expected) < 1e-9);
    }

    void distance()
    {
        // Two identical points must give exactly 0.0, not a tiny rounding residue.
        QCOMPARE(VGeoUtils::trigonometricGeoDistance(47, 8, 47, 8, UnitMeters), 0.0);
        const double d = VGeoUtils::trigonometricGeoDistance(0, 0, 0, 1, UnitMeters);
        // One degree of longitude on the equator must come to 111189.6 m within 0.1 m. On failure
        // the message prints the actual value to three decimals.
        QVERIFY2(qAbs(d - 111189.6) < 0.1, qPrintable(QString::number(d, 'f', 3)));
        // The mile and nautical-mile results must equal 60 × 1.1515 and 60 × 1.1515 × 0.8684 to
        // within 1e-9, not merely match the meter result converted.
        QVERIFY(qAbs(VGeoUtils::trigonometricGeoDistance(0, 0, 0, 1, UnitMiles) - 60 * 1.1515) < 1e-9);
        QVERIFY(qAbs(VGeoUtils::trigonometricGeoDistance(0, 0, 0, 1, UnitNauticalMiles) - 60 * 1.1515 * 0.8684)
                < 1e-9);
        // Identical positions whose cosine sum rounds above 1 are clamped, never NaN.
        for (double lat : {12.3456789, 47.123456, -33.86, 89.999})
            QCOMPARE(VGeoUtils::trigonometricGeoDistance(lat, 8.5417, lat, 8.5417, UnitMeters), 0.0);
    }

    // Formats are ints 0..7 cast to GeoPositionFormat_t. Rows 0 and 1 use decimal degrees, signed
    // or with a hemisphere letter. Rows 2 and 3 use degrees with decimal minutes. Rows 4 and 5 use
    // degrees, minutes and seconds. Row 6 uses ddmm.mmmmm fields, and row 7 uses HTML table cells.
    // Worked example: 0.5125° × 60 = 30.75', which prints as 30' and 0.75 × 60 = 45.0".
    void formatGeoPosition_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        // deg is the degree sign U+00B0, substituted for every %1 below.
        const QString deg = QString(QChar(0x00B0));
        QTest::newRow("0") << -33.5 << 151.25 << 0 << QString("-33.500000%1, 151.250000%1").arg(deg);
        QTest::newRow("1") << -33.5 << 151.25 << 1 << QString("33.500000%1 S, 151.250000%1 E").arg(deg);
        QTest::newRow("2") << -33.5 << 151.25 << 2 << QString("-33%1 30.000', 151%1 15.000'").arg(deg);
        QTest::newRow("3") << 33.5 << -151.25 << 3 << QString("33%1 30.000' N, 151%1 15.000' W").arg(deg);
        QTest::newRow("4") << -33.5125 << 151.25 << 4 << QString("-33%1 30' 45.0\", 151%1 15' 0.0\"").arg(deg);
        QTest::newRow("5") << 33.5125 << -8.5 << 5 << QString("33%1 30' 45.0\" N, 8%1 30' 0.0\" W").arg(deg);
        // Format 6 drops the sign and the degree sign. It pads latitude degrees to two digits and
        // longitude to three, with commas between the value and hemisphere fields.
        QTest::newRow("6") << -33.5 << 151.25 << 6 << QString("3330.00000,S,15115.00000,E");
        // 0.0875 × 60 = 5.25 gives 0805.25000. Longitude 1.5 gives 001 degrees and 30 minutes,
        // which prints as 00130.00000.
        QTest::newRow("6 padded degrees") << 8.0875 << 1.5 << 6 << QString("0805.25000,N,00130.00000,E");
        // 0.1173 × 60 = 7.038 gives 4807.03800. 0.516667 × 60 = 31.00002 gives 01131.00002, so
        // five decimals of minutes are kept.
        QTest::newRow("6 two-digit lon") << 48.1173 << 11.516667 << 6 << QString("4807.03800,N,01131.00002,E");
        QTest::newRow("7") << -33.5 << 151.25 << 7
                           << QString("<td>33%1 30.000' S</td><td>151%1 15.000' E</td>").arg(deg);
    }
    void formatGeoPosition()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(VGeoUtils::formatGeoPosition(lat, lon, GeoPositionFormat_t(format)), expected);
    }

    // For every format 0..7, a latitude of 0, the unset -9999 or a longitude of 0.000001 must give
    // a null QString, not just an empty one, so callers can test isNull().
    void formatGeoPositionWithoutText()
    {
        for (int format = 0; format < 8; ++format) {
            QVERIFY(VGeoUtils::formatGeoPosition(0, 10, GeoPositionFormat_t(format)).isNull());
            QVERIFY(VGeoUtils::formatGeoPosition(-9999, 10, GeoPositionFormat_t(format)).isNull());
            QVERIFY(VGeoUtils::formatGeoPosition(47, 0.000001, GeoPositionFormat_t(format)).isNull());
        }
    }

    // gpsFixTypeToString maps 0 and 1 to "none" and 6 to "n/a". gpsFixTypeToInt reads names
    // without regard to case and also accepts some digits.
    void fixNames()
    {
        const QStringList types = {"none", "none", "2d", "3d", "dgps", "pps", "n/a"};
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(VGeoUtils::gpsFixTypeToString(i), types.at(i));
        // A negative type gives "n/a", the same text as 6.
        QCOMPARE(VGeoUtils::gpsFixTypeToString(-1), QString("n/a"));
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("NONE"), 1);
        // The digit "0" maps to 1, the same as "1" and "NONE".
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("0"), 1);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("1"), 1);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("2D"), 2);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("2"), 2);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("3D"), 3);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("DGPS"), 4);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("Pps"), 5);
        // The digit "4" is not accepted and gives -1, as does an empty string.
        QCOMPARE(VGeoUtils::gpsFixTypeToInt("4"), -1);
        QCOMPARE(VGeoUtils::gpsFixTypeToInt(""), -1);
        // Qualities 0..8 come back as their own digits.
        for (int q = 0; q <= 8; ++q)
            QCOMPARE(VGeoUtils::gpsFixQualityToString(q), QString::number(q));
        // Qualities outside 0..8 give an empty string.
        QVERIFY(VGeoUtils::gpsFixQualityToString(9).isEmpty());
        QVERIFY(VGeoUtils::gpsFixQualityToString(-1).isEmpty());
    }

    // fileExtensionForGpsFormat matches names without regard to case ("NMEA-RAW" gives "nmea").
    // "svg" gives an empty but non-null string, while the unknown "kml" gives null, so callers can
    // tell a known format with no extension from an unknown one. gpsFormatFromPath lower-cases the
    // file suffix. A dot in a directory name, as in /a.b/track, does not count as a suffix.
    void formatNames()
    {
        QCOMPARE(VGeoUtils::fileExtensionForGpsFormat("NMEA-RAW"), QString("nmea"));
        QCOMPARE(VGeoUtils::fileExtensionForGpsFormat("gpx"), QString("gpx"));
        const QString svg = VGeoUtils::fileExtensionForGpsFormat("svg");
        QVERIFY(svg.isEmpty() && !svg.isNull());
        QVERIFY(VGeoUtils::fileExtensionForGpsFormat("kml").isNull());
        QCOMPARE(VGeoUtils::gpsFormatFromPath("/a/b/track.GPX"), QString("gpx"));
        QCOMPARE(VGeoUtils::gpsFormatFromPath("/a.b/track.Nmea"), QString("nmea"));
        QVERIFY(VGeoUtils::gpsFormatFromPath("/a.b/track").isNull());
        QVERIFY(VGeoUtils::gpsFormatFromPath("/a/track.kml").isNull());
    }

    // Each row gives the expected zone number and latitude band letter. At 60N, 5E falls in 32V,
    // not 31V, while 2.9E stays in 31V. At 78N only the odd zones 31, 33, 35 and 37 occur.
    // Longitudes wrap first: -190 becomes 170, and (170 + 180) / 6 = 58.3 gives zone 59. 370
    // becomes 10, and (10 + 180) / 6 = 31.7 gives zone 32. Both 180 and -180 land in zone 1.
    void utm_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("zone");
        QTest::newRow("Zurich") << 47.3769 << 8.5417 << "32T";
        QTest::newRow("Norway exception") << 60.0 << 5.0 << "32V";
        QTest::newRow("west of Norway") << 60.0 << 2.9 << "31V";
        QTest::newRow("Svalbard 31") << 78.0 << 5.0 << "31X";
        QTest::newRow("Svalbard 33") << 78.0 << 15.0 << "33X";
        QTest::newRow("Svalbard 35") << 78.0 << 25.0 << "35X";
        QTest::newRow("Svalbard 37") << 78.0 << 40.0 << "37X";
        QTest::newRow("lon 180") << 10.0 << 180.0 << "1P";
        QTest::newRow("lon -180") << 10.0 << -180.0 << "1P";
        QTest::newRow("lon 179.9") << 10.0 << 179.9 << "60P";
        QTest::newRow("lon -190 wraps") << 10.0 << -190.0 << "59P";
        QTest::newRow("lon 370 wraps") << 10.0 << 370.0 << "32P";
        QTest::newRow("Sydney") << -33.86 << 151.2 << "56H";
    }
    // Besides the zone, the slot checks that easting falls in 100000..900000 and that southern
    // points get a northing above 6000000, as the UTM false northing of 10000000 m gives. Sydney
    // comes to about 6.25 million.
    void utm()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, zone);
        double northing = 0, easting = 0;
        QCOMPARE(LLtoUTM(kEllipsoidWgs84, lat, lon, northing, easting), zone);
        QVERIFY(easting > 100000 && easting < 900000);
        if (lat < 0)
            QVERIFY(northing > 6000000);
    }

    void utmZurichCoordinates()
    {
        double northing = 0, easting = 0;
        // The ellipsoid is passed as the number 23 here. For the same point as the Zurich row, it
        // must give the same zone.
        QCOMPARE(LLtoUTM(23, 47.3769, 8.5417, northing, easting), QString("32T"));
        // Coordinates are rounded to the metre: 465403 E and 5247151 N.
        QCOMPARE(qRound64(easting), qint64(465403));
        QCOMPARE(qRound64(northing), qint64(5247151));
    }

    // Each refused input gives a null zone text: an unset -9999 in either coordinate, infinity,
    // NaN, or ellipsoid number 0 or 24.
    void utmRefusesUnusableInput()
    {
        // Northing and easting start at 1 and 2, so any write by a refused call would show in the
        // checks below.
        double northing = 1, easting = 2;
        QVERIFY(LLtoUTM(23, 47.0, -9999.0, northing, easting).isNull());
        QVERIFY(LLtoUTM(23, -9999.0, 8.0, northing, easting).isNull());
        QVERIFY(LLtoUTM(23, 47.0, std::numeric_limits<double>::infinity(), northing, easting).isNull());
        QVERIFY(LLtoUTM(23, std::nan(""), 8.0, northing, easting).isNull());
        QVERIFY(LLtoUTM(0, 47.0, 8.0, northing, easting).isNull());
        QVERIFY(LLtoUTM(24, 47.0, 8.0, northing, easting).isNull());
        QCOMPARE(northing, 1.0);
        QCOMPARE(easting, 2.0);
        // Large finite longitudes wrap into a real zone and never make a long zone text.
        QVERIFY(LLtoUTM(23, 47.0, -1e9, northing, easting).size() <= 3);
    }

    void letterDesignator()
    {
        // Band X covers 72 through 84 inclusive at both ends, and 71.9 drops to W.
        QCOMPARE(UTMLetterDesignator(84), 'X');
        // Outside -80..84 the designator returns 'Z', as the 84.5 and -80.1 cases show.
        QCOMPARE(UTMLetterDesignator(84.5), 'Z');
        QCOMPARE(UTMLetterDesignator(72), 'X');
        QCOMPARE(UTMLetterDesignator(71.9), 'W');
        // 0 is N and -0.1 is M, so the equator belongs to the northern band.
        QCOMPARE(UTMLetterDesignator(0), 'N');
        QCOMPARE(UTMLetterDesignator(-0.1), 'M');
        QCOMPARE(UTMLetterDesignator(-80), 'C');
        QCOMPARE(UTMLetterDesignator(-80.1), 'Z');
        // The name in kEllipsoids entry 4 is compared with its trailing space included, so the
        // table text is kept exactly as stored.
        QCOMPARE(QString(kEllipsoids[4].name), QString("Bessel 1841 (Nambia) "));
    }
};

// TestGeoUtils has Q_OBJECT and is declared in this .cpp, so the moc output is included after the
// main.
MW_TEST_MAIN(TestGeoUtils)
#include "tst_geoutils.moc"
